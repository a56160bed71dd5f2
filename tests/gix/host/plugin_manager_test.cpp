// The manager's keep-loaded set, its rescan of the plug-in folders, and the
// decoder kind's tag reading and converting decoder, over test-decoder copies.
#include "gix/host/plugin_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/zr_path.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/plugin_record.h"
#include "gix/files/memory_file.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/gix/host/plugin_tree.h"
#include "tests/gix/host/recording_tags.h"

namespace {

IGixFile* MemoryFile(const wchar_t* name) {
    static const char bytes[4] = {};
    return new ZrGixMemoryFile(bytes, sizeof(bytes), name);
}

std::wstring Relative(const wchar_t* name) {
    return std::wstring(L"..\\x64\\Plugins\\") + name;
}

TEST_F(PluginTree, TheKeepLoadedSetHoldsTheMostRecentlyUsedPlugins) {
    const wchar_t* names[] = {L"a.gix", L"b.gix", L"c.gix", L"d.gix", L"e.gix", L"f.gix"};
    for (const wchar_t* name : names)
        Add(name, "exts=.t" + std::string(1, static_cast<char>(name[0])));
    ZrDecGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    auto record = [&](int i) { return manager.FindByPath(Relative(names[i]).c_str()); };
    auto use = [&](int i) {
        record(i)->Load();
        manager.Touch(record(i));
        Sleep(2);  // distinct last-used times
    };

    manager.SetKeepLoaded(8);  // at most 5
    for (int i = 0; i < 5; ++i)
        use(i);
    manager.UnloadIdle(60000);  // none idle that long
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(record(i)->IsLoaded()) << i;
    use(0);  // a again: b is now the least recently used
    use(5);
    EXPECT_TRUE(record(0)->IsLoaded());
    EXPECT_FALSE(record(1)->IsLoaded());
    EXPECT_TRUE(record(5)->IsLoaded());

    // A plug-in in use stays loaded when it leaves the set.
    IGixDecoderWrapper* live = record(2)->CreateWrapper();
    ASSERT_NE(live, nullptr);
    manager.SetKeepLoaded(1);  // the slots after the first are emptied
    EXPECT_TRUE(record(0)->IsLoaded());
    EXPECT_TRUE(record(2)->IsLoaded());
    EXPECT_FALSE(record(3)->IsLoaded());
    EXPECT_FALSE(record(5)->IsLoaded());
    live->Release();

    manager.Touch(nullptr);  // empties the set
    EXPECT_FALSE(record(0)->IsLoaded());
    EXPECT_TRUE(record(2)->IsLoaded());  // never in the set: only an idle unload frees it
    manager.UnloadIdle(0);
    EXPECT_FALSE(record(2)->IsLoaded());

    // A set of size 0 keeps nothing.
    manager.SetKeepLoaded(0);
    use(3);
    use(4);
    EXPECT_TRUE(record(4)->IsLoaded());
    manager.Touch(nullptr);
    EXPECT_TRUE(record(4)->IsLoaded());
    manager.UnloadIdle(0);
}

TEST_F(PluginTree, ARescanFindsNewPluginsAndDropsMissingOnes) {
    Add(L"keep.gix", "exts=.tdk");
    const std::wstring gone = Add(L"gone.gix", "exts=.tdg");
    Add(L"broken.gix", "exts=.tdb\ninterface=150");
    ZrCreateFolders((folders.settings() + L"cache").c_str(), true);
    ZrDecGixManager* manager = new ZrDecGixManager;
    manager->Load(CachePath().c_str(), nullptr, nullptr);
    EXPECT_EQ(manager->GetCount(), 3);
    EXPECT_EQ(manager->FindByPath(Relative(L"broken.gix").c_str())->LoadSuccess, 0);
    ASSERT_TRUE(manager->SaveCache(CachePath().c_str()));

    ASSERT_TRUE(DeleteFileW(gone.c_str()));
    Add(L"new\\added.gix", "exts=.tda");
    Add(L"broken.gix", "exts=.tdb");  // mended; the copy keeps the file time
    const int loadsBefore = Loads();
    EXPECT_EQ(manager->Rescan(nullptr, nullptr), 1);
    EXPECT_EQ(manager->GetCount(), 3);
    EXPECT_EQ(manager->FindByPath(Relative(L"gone.gix").c_str()), nullptr);
    EXPECT_EQ(manager->FindForFile(L".tdg"), nullptr);
    EXPECT_NE(manager->FindForFile(L".tda"), nullptr);
    EXPECT_EQ(manager->FindByPath(Relative(L"broken.gix").c_str())->LoadSuccess, 1);
    EXPECT_NE(manager->FindForFile(L".tdb"), nullptr);
    EXPECT_EQ(Loads() - loadsBefore, 3);  // every plug-in is examined again

    // After a rescan the cache holds only what the folders hold.
    ASSERT_TRUE(manager->SaveCache(CachePath().c_str()));
    const std::wstring cache = ReadUtf16(CachePath());
    EXPECT_EQ(cache.find(L"gone.gix"), std::wstring::npos);
    EXPECT_NE(cache.find(L"added.gix"), std::wstring::npos);
    delete manager;
}

TEST_F(PluginTree, ReadTagsCountsOnlyTheSongTheDecoderSelected) {
    struct Case {
        const wchar_t* file;
        const char* recipe;
        uint32_t result;
        const wchar_t* title;  // null: no tag written
    };
    const Case cases[] = {
        {L"a.tg0", "exts=.tg0\ntags=0", 1, nullptr},                    // reads no tags
        {L"a.tg1", "exts=.tg1", 1, L"Song 1"},                          // single song
        {L"a.tg2", "exts=.tg2\nmulti=.tg2\nsongs=3", 1, L"Song 0"},     // song 0 of several
        {L"a.tg3", "exts=.tg3\nopenfail=1", 0, nullptr},                // Open refuses
        {L"a.tg4", "exts=.tg4\nselectfail=1", 0, nullptr},              // Select refuses song 1
        {L"a.tg5", "exts=.tg5\nmulti=.tg5\nselectfail=1", 0, nullptr},  // ... and song 0
    };
    for (const Case& c : cases)
        Add(std::wstring(c.file + 2) + L".gix", c.recipe);
    ZrDecGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        ZrDecGix* record = manager.FindForFile(c.file + 1);
        ASSERT_NE(record, nullptr) << c.file;
        RecordingTags* tags = new RecordingTags;
        IGixFile* file = MemoryFile(c.file);
        EXPECT_EQ(record->ReadTags(file, nullptr, tags, GixTagTitle | GixTagOthers), c.result)
            << c.file;
        if (c.title) {
            ASSERT_EQ(tags->values.size(), 1u) << c.file;
            EXPECT_EQ(tags->values[0].second, c.title) << c.file;
        } else {
            EXPECT_TRUE(tags->values.empty()) << c.file;
        }
        EXPECT_EQ(record->GetLiveCount(), 0) << c.file;
        file->Release();
        tags->Release();
    }
}

// The left sample of frame f as the test decoder writes it, and one step of
// the coarser of two formats.
double Left(uint64_t frame) {
    return static_cast<double>(frame) / 1048576.0;
}
double Step(int32_t a, int32_t b) {
    auto step = [](int32_t format) {
        return format < 0 ? 1e-6 : std::ldexp(1.0, 1 - (format == 8 ? 8 : format));
    };
    return std::max(step(a), step(b)) * 2.01;
}
double Sample(const unsigned char* at, int32_t format) {
    switch (format) {
    case -64: {
        double d;
        memcpy(&d, at, 8);
        return d;
    }
    case -32: {
        float f;
        memcpy(&f, at, 4);
        return f;
    }
    case 32: {
        int32_t s;
        memcpy(&s, at, 4);
        return s / 2147483648.0;
    }
    case 24: {
        const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(at[0]) << 8 |
                                               static_cast<uint32_t>(at[1]) << 16 |
                                               static_cast<uint32_t>(at[2]) << 24) >>
                          8;
        return s / 8388608.0;
    }
    case 16: {
        int16_t s;
        memcpy(&s, at, 2);
        return s / 32768.0;
    }
    default: return (at[0] - 128) / 128.0;
    }
}

TEST_F(PluginTree, TheServicesDecoderConvertsFormatsAndCutsTheLength) {
    struct Case {
        int32_t from;
        int32_t to;
        int64_t cut;  // 100 ns, -1 none
        uint64_t frames;
    };
    const Case cases[] = {
        {-64, 16, -1, 3000},      // from doubles
        {24, 16, -1, 3000},       // through doubles
        {16, -64, -1, 3000},      // into doubles
        {-32, 24, -1, 3000},      //
        {32, 8, -1, 3000},        //
        {16, 16, -1, 3000},       // no conversion
        {16, 0, 500000, 2205},    // 50 ms of 44100 Hz, the decoder's own format
        {24, -32, 500000, 2205},  // cut and converted
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        Add(L"f" + std::to_wstring(n) + L".gix", "exts=.tf" + std::to_string(n) + "\nformat=" +
                                                     std::to_string(c.from) + "\nframes=3000");
    }
    ZrDecGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    n = 0;
    for (const Case& c : cases) {
        const std::wstring name = L"x.tf" + std::to_wstring(++n);
        ZrDecGix* record = manager.FindForFile(ZrGetExt(name.c_str()));
        ASSERT_NE(record, nullptr) << n;
        IGixDecoderWrapper* wrapper = record->CreateWrapper();
        IGixFile* file = MemoryFile(name.c_str());
        ASSERT_EQ(wrapper->Open(nullptr, file, nullptr), 1u) << n;
        file->Release();
        ZrGixDec* dec = new ZrGixDec(wrapper, c.to, c.cut);
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(dec->Select(1, &info, nullptr, 0), 1u) << n;
        const int32_t to = c.to ? c.to : c.from;
        EXPECT_EQ(info->sampleFormat, to) << n;
        EXPECT_EQ(info->length,
                  c.cut >= 0 ? static_cast<uint64_t>(c.cut) : 3000 * 10000000ull / 44100)
            << n;
        const int width = (to < 0 ? -to : to) / 8;
        std::vector<unsigned char> buffer(2 * width * 1000);
        uint64_t frames = 0;
        bool matches = true;
        for (uint32_t got; (got = dec->Render(buffer.data(), 1000)) > 0; frames += got) {
            for (uint32_t f = 0; f < got; ++f) {
                const unsigned char* at = buffer.data() + 2 * width * f;
                matches = matches &&
                          std::fabs(Sample(at, to) - Left(frames + f)) <= Step(c.from, to) &&
                          std::fabs(Sample(at + width, to) - 0.5) <= Step(c.from, to);
            }
        }
        EXPECT_EQ(frames, c.frames) << n;
        EXPECT_TRUE(matches) << n;
        // A seek starts the count again from the frame reached.
        EXPECT_EQ(dec->Seek(2000, 1), 2000u) << n;
        EXPECT_EQ(dec->Render(buffer.data(), 1000),
                  c.frames > 2000 ? static_cast<uint32_t>(std::min<uint64_t>(c.frames - 2000, 1000))
                                  : 0u)
            << n;
        dec->Release();
    }
}

// A record of a kind whose module information never comes: the load prepares
// the plug-in (in the runner for a 32-bit path, in process for a 64-bit one)
// and must then let go of what it prepared.
class UnansweringRecord : public ZrGix {
public:
    using ZrGix::ZrGix;
    bool OnLoad(HMODULE, GixCreateInstanceProc) override { return ++prepared > 0; }
    bool PrepareViaExe() override { return ++prepared > 0; }
    void ReleaseModule() override { prepared = 0; }
    uint32_t EnumKindConfig(IGixConfigEnumerator*) override { return 0; }
    int32_t ApplyKindConfig(const wchar_t*, const wchar_t*, int64_t, double,
                            const wchar_t*) override {
        return 0;
    }
    bool QueryModuleInfo() override { return false; }

    int prepared = 0;
};

TEST_F(PluginTree, AFailedLoadReleasesWhatItPrepared) {
    Add(L"a.gix", "exts=.ta");
    ZrDecGixManager manager;
    for (const wchar_t* relative : {L"..\\x86\\Plugins\\a.gix", L"..\\x64\\Plugins\\a.gix"}) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(relative)));
        UnansweringRecord* record =
            new UnansweringRecord(&manager, relative, (folders.root() + L"x64\\").c_str());
        EXPECT_FALSE(record->Load());
        EXPECT_EQ(record->prepared, 0);
        EXPECT_EQ(record->GetLibrary(), nullptr);
        EXPECT_FALSE(record->IsLoaded());
        record->Release();
    }
}

}  // namespace
