// Plug-in records, the decoder manager and the decoder service over a tree
// of test-decoder copies with recipes of their own.
#include "gix/host/decoder_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/files/zr_path.h"
#include "base/settings/ini_file.h"
#include "gix/host/config_enumerator.h"
#include "gix/host/plugin_wrapper.h"
#include "gix/abi/gix_file.h"
#include "gix/files/memory_file.h"
#include "tests/gix/host/host_test_support.h"
#include "playback/play_status.h"
#include "tests/gix/host/plugin_tree.h"
#include "tests/playback/looping_midi_song.h"

namespace {

IGixFile* MemoryFile(const wchar_t* name) {
    static const char bytes[4] = {};
    return new ZrGixMemoryFile(bytes, sizeof(bytes), name);
}

TEST_F(PluginTree, TheCacheSparesLibrariesThatDidNotChange) {
    Add(L"a.gix", "exts=.tda\nversion=1");
    Add(L"deep\\1\\2\\3\\4\\b.gix", "exts=.tdb\nversion=1");
    Add(L"deep\\1\\2\\3\\4\\5\\too_deep.gix", "exts=.tdc\nversion=1");
    ZrCreateFolders((folders.settings() + L"cache").c_str(), true);

    ZrDecGixManager* manager = new ZrDecGixManager;
    ASSERT_TRUE(manager->Load(CachePath().c_str(), nullptr, nullptr));
    EXPECT_EQ(manager->GetCount(), 2);
    EXPECT_EQ(Loads(), 2);
    ASSERT_NE(manager->FindForFile(L".tdb::0003"), nullptr);
    EXPECT_STREQ(manager->FindForFile(L".TDB")->GetRelativePath(),
                 L"..\\x64\\Plugins\\deep\\1\\2\\3\\4\\b.gix");
    EXPECT_TRUE(manager->IsSupported(L".mid"));  // played by the program itself
    EXPECT_EQ(manager->FindForFile(L".mid"), nullptr);
    ASSERT_TRUE(manager->SaveCache(CachePath().c_str()));
    delete manager;

    manager = new ZrDecGixManager;
    manager->Load(CachePath().c_str(), nullptr, nullptr);
    EXPECT_EQ(manager->GetCount(), 2);
    EXPECT_EQ(Loads(), 2);  // nothing loaded
    EXPECT_NE(manager->FindForFile(L".tda"), nullptr);
    delete manager;

    // A newer file time reloads that plug-in only.
    std::wstring a = folders.root() + L"x64\\Plugins\\a.gix";
    HANDLE file =
        CreateFileW(a.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    manager = new ZrDecGixManager;
    manager->Load(CachePath().c_str(), nullptr, nullptr);
    EXPECT_EQ(Loads(), 3);
    delete manager;
}

TEST_F(PluginTree, ChoiceByExtensionFollowsThePluginOrder) {
    Add(L"old.gix", "exts=.tdx/.tdy\nversion=1");
    Add(L"new.gix", "exts=.tdx\nversion=2");
    Add(L"same_b.gix", "exts=.tdy\nversion=1");
    Add(L"broken.gix", "exts=.tdz\ninterface=150");
    ZrDecGixManager* manager = new ZrDecGixManager;
    manager->Load(nullptr, nullptr, nullptr);
    auto chosen = [&](const wchar_t* ext) {
        ZrGix* record = manager->FindForFile(ext);
        return record ? std::wstring(ZrGetFileName(record->GetRelativePath())) : L"-";
    };
    EXPECT_EQ(chosen(L".tdx"), L"new.gix");  // higher version
    EXPECT_EQ(chosen(L".tdy"), L"old.gix");  // same version: file name order
    EXPECT_EQ(chosen(L".tdz"), L"-");        // refused interface version
    EXPECT_EQ(manager->FindByPath(L"..\\x64\\Plugins\\broken.gix")->LoadSuccess, 0);
    manager->FindByPath(L"..\\x64\\Plugins\\new.gix")->Enabled = 0;
    EXPECT_EQ(chosen(L".tdx"), L"old.gix");
    manager->FindByPath(L"..\\x64\\Plugins\\old.gix")
        ->SetDisableExts(ZrGixHostSection, L"DisableExts", L".TDY");
    EXPECT_EQ(chosen(L".tdy"), L"same_b.gix");
    EXPECT_EQ(chosen(L".tdx"), L"old.gix");
    wchar_t* list = nullptr;
    manager->GetSupportedExts(&list);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, L".CDA;.CUE;.MDS;.MID;.RMI;.TDX;.TDY");
    free(list);
    delete manager;
}

TEST_F(PluginTree, InstanceLimitsAndLiveWrappersKeepTheLibraryLoaded) {
    Add(L"three.gix", "exts=.td3\nlimit=3");
    Add(L"single.gix", "exts=.td1\nlimit=-1");
    Add(L"runner.gix", "exts=.tdr\nlimit=1");
    ZrDecGixManager* manager = new ZrDecGixManager;
    manager->Load(nullptr, nullptr, nullptr);
    ZrDecGix* three = manager->FindForFile(L".td3");
    ASSERT_NE(three, nullptr);
    IGixDecoderWrapper* first = three->CreateWrapper();
    IGixDecoderWrapper* second = three->CreateWrapper();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(three->GetLiveCount(), 2);
    // The third goes to the runner, as does every instance of a plug-in with limit 1.
    IGixDecoderWrapper* third = three->CreateWrapper();
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->IsViaRunner());
    EXPECT_EQ(three->GetLiveCount(), 2);
    third->Release();
    IGixDecoderWrapper* limitOne = manager->FindForFile(L".tdr")->CreateWrapper();
    ASSERT_NE(limitOne, nullptr);
    EXPECT_TRUE(limitOne->IsViaRunner());
    limitOne->Release();

    ZrDecGix* single = manager->FindForFile(L".td1");
    single->AlwaysViaExe = 1;
    IGixDecoderWrapper* only = single->CreateWrapper();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(single->CreateWrapper(), nullptr);
    only->Release();

    IGixFile* file = MemoryFile(L"x.td3");
    ASSERT_EQ(first->Open(nullptr, file, nullptr), 1u);
    file->Release();
    second->Release();
    manager->UnloadIdle(0);
    EXPECT_TRUE(three->IsLoaded());
    EXPECT_NE(three->GetLibrary(), nullptr);
    const GixSoundInfo* info = nullptr;
    EXPECT_EQ(first->GetDecoder()->Select(1, &info, nullptr, 0), 1u);
    first->Release();
    EXPECT_EQ(three->GetLiveCount(), 0);
    manager->UnloadIdle(0);
    EXPECT_FALSE(three->IsLoaded());
    EXPECT_EQ(three->GetLibrary(), nullptr);
    delete manager;
}

// A wrapper whose destructor takes a while, as one releasing its plug-in's
// decoder does. Its memory is kept until the test ends, so a wrapper handed
// out during or after its destruction can be looked at without harm.
class SlowWrapper : public IZrGixWrapper {
public:
    explicit SlowWrapper(ZrGix* record) : IZrGixWrapper(record, false) {}
    ~SlowWrapper() override {
        dying = true;
        Sleep(1);
    }
    // Not inlined: what it allocates with is no business of the delete.
    [[gnu::noinline]] static void* operator new(size_t size) {
        void* memory = std::malloc(size);
        if (!memory)
            throw std::bad_alloc();
        return memory;
    }
    static void operator delete(void* memory) {
        std::lock_guard<std::mutex> hold(keptLock);
        kept.push_back(memory);
    }
    static void FreeKept() {
        for (void* memory : kept)
            std::free(memory);
        kept.clear();
    }

    std::atomic<bool> dying{false};
    static std::mutex keptLock;
    static std::vector<void*> kept;
};
std::mutex SlowWrapper::keptLock;
std::vector<void*> SlowWrapper::kept;

// The play thread ends its songs (each wrapper's last release) while settings
// are applied, which asks the record for its newest wrapper: a wrapper whose
// last reference went is never handed out again, so none is destroyed twice
// or used once freed. The rounds are few here; set ORVAN_WRAPPER_ROUNDS for a
// longer run.
TEST_F(PluginTree, TheNewestWrapperIsNeverOneWhoseLastReferenceWent) {
    Add(L"a.gix", "exts=.tda");
    ZrDecGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    ZrGix* record = manager.FindForFile(L".tda");
    ASSERT_NE(record, nullptr);

    int rounds = 300;
    if (const char* text = std::getenv("ORVAN_WRAPPER_ROUNDS"))
        rounds = std::max(1, atoi(text));
    std::atomic<bool> stop{false};
    std::atomic<int> taken{0};
    std::atomic<int> dead{0};
    std::thread settings([&] {
        while (!stop) {
            IZrGixWrapper* newest = record->GetLastLiveWrapper();
            if (!newest) {
                Sleep(0);
                continue;
            }
            ++taken;
            // Held, it cannot be destroyed meanwhile.
            Sleep(1);
            if (static_cast<SlowWrapper*>(newest)->dying)
                ++dead;  // released again, it would be destroyed twice
            else
                newest->Release();
        }
    });
    for (int round = 0; round < rounds; ++round) {
        SlowWrapper* playing = new SlowWrapper(record);
        Sleep(round % 2);
        playing->Release();
    }
    stop = true;
    settings.join();
    EXPECT_GT(taken.load(), 0);
    EXPECT_EQ(dead.load(), 0);
    EXPECT_EQ(record->GetLiveWrapperCount(), 0);
    EXPECT_EQ(record->GetLiveCount(), 0);
    SlowWrapper::FreeKept();
}

TEST_F(PluginTree, TheDecoderServiceOpensAnotherPluginsFilesAndStopsLoops) {
    Add(L"outer.gix", "exts=.tdo\ndelegate=.tdi");
    Add(L"inner.gix", "exts=.tdi\nformat=-32\nframes=300");
    Add(L"self.gix", "exts=.tds\ndelegate=.tds");
    Add(L"ping.gix", "exts=.tdp\ndelegate=.tdq");
    Add(L"pong.gix", "exts=.tdq\ndelegate=.tdp");
    ZrDecGixManager* manager = new ZrDecGixManager;
    manager->Load(nullptr, nullptr, nullptr);

    // Through the provider's raw slot 3, as the plug-in calls it.
    ZrDecGix* outer = manager->FindForFile(L".tdo");
    ASSERT_TRUE(outer->Load());
    GixOpenRequest request = {};
    request.size = sizeof(request);
    request.sampleFormat = GixSampleFloat64;
    IGixFile* file = MemoryFile(L"song.tdi");
    void* decoder = nullptr;
    EXPECT_EQ((CallSlot<uint32_t, const GUID*, void*, void*, void*, void*, void**>(
                  outer, 3, &IID_IGixDecoder, &request, file, nullptr, nullptr, &decoder)),
              1u);
    file->Release();
    ASSERT_NE(decoder, nullptr);
    IGixDecoder* dec = static_cast<IGixDecoder*>(decoder);
    const GixSoundInfo* info = nullptr;
    ASSERT_EQ(dec->Select(1, &info, nullptr, 0), 1u);
    EXPECT_EQ(info->sampleFormat, GixSampleFloat64);
    double samples[2 * 400];
    EXPECT_EQ(dec->Render(samples, 400), 300u);
    for (int frame : {0, 150, 299}) {  // every frame found again, in order
        EXPECT_EQ(samples[2 * frame], frame / 1048576.0);
        EXPECT_EQ(samples[2 * frame + 1], 0.5);
    }
    dec->Release();

    // A decoder that opens its own extension, and two that open each other.
    for (const wchar_t* name : {L"x.tds", L"x.tdp"}) {
        IGixDecoderWrapper* wrapper = manager->FindForFile(ZrGetExt(name))->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        IGixFile* source = MemoryFile(name);
        EXPECT_EQ(wrapper->Open(nullptr, source, nullptr), 0u) << name;
        source->Release();
        wrapper->Release();
    }
    delete manager;
}

// A format-0 Standard MIDI File of one second: 96 ticks a quarter note at
// the default 120 beats a minute, a note on at 0 and its note off 192 ticks on.
std::string OneSecondSmf() {
    const unsigned char bytes[] = {'M',  'T',  'h',  'd', 0, 0, 0, 6,  0, 0, 0, 1, 0, 96,  // header
                                   'M',  'T',  'r',  'k', 0, 0, 0, 13,                     // track
                                   0x00, 0x90, 60,   100,     // note on
                                   0x81, 0x40, 0x80, 60,  0,  // 192 ticks: off
                                   0x00, 0xFF, 0x2F, 0x00};   // end of track
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

// Note ons (with a velocity) of a flat file, and its volume changes.
void CountFlatSmf(const std::string& bytes, int* noteOns, int* volumes) {
    *noteOns = 0;
    *volumes = 0;
    // Every channel message is written with its status byte.
    for (size_t at = 0; at + 2 < bytes.size(); ++at) {
        const uint8_t status = static_cast<uint8_t>(bytes[at]);
        if ((status & 0xF0) == 0x90 && bytes[at + 1] >= 0 && bytes[at + 2] > 0)
            ++*noteOns;
        if ((status & 0xF0) == 0xB0 && bytes[at + 1] == 7)
            ++*volumes;
    }
}

// The song is played through the plug-in as the file holds it: no fade, the
// loop the loop count's times, decoded up to the end of the song's data.
TEST_F(PluginTree, MidiFilesReachPluginsAsAFlatSmfThatStopsAtTheSongsEnd) {
    ZrPlayLimits limits;
    limits.DefaultFadeOut = 5000;
    limits.DefaultLoopCount = 2;
    ZrSetPlayLimits(limits);
    struct Restore {
        ~Restore() { ZrSetPlayLimits(ZrPlayLimits()); }
    } restore;
    const std::wstring flatPath = folders.root() + L"flat.mid";
    const std::string copyTo = "\ncopyto=" + std::string(flatPath.begin(), flatPath.end());
    Add(L"asker.gix", "exts=.tda");
    Add(L"bymid.gix", "exts=.mid\nrate=1000\nframes=100000" + copyTo);
    Add(L"port.gix", "exts=.tdp\nrate=2000\nframes=100000" + copyTo);
    ZrDecGixManager* manager = new ZrDecGixManager;
    manager->Load(nullptr, nullptr, nullptr);
    ZrDecGix* asker = manager->FindForFile(L".tda");
    ASSERT_TRUE(asker->Load());

    struct Case {
        const char* name;
        std::string bytes;
        const wchar_t* portA;
        uint32_t songs;
        uint32_t rate;
        int noteOns;  // in the flat file
    };
    const std::string looping(reinterpret_cast<const char*>(LoopingSong), sizeof(LoopingSong));
    const Case cases[] = {
        {"by extension", OneSecondSmf(), L"", 1, 1000, 1},
        {"port A's plug-in", OneSecondSmf(), manager->FindForFile(L".tdp")->GetRelativePath(), 1,
         2000, 1},
        // A note, the loop point at 500 ms, a note: the second note twice.
        {"a loop", looping, L"", 1, 1000, 3},
        {"not a MIDI file", "MThd but nothing else", L"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZrMidiOutSettings ports;
        ports.SetPort(0, c.portA);
        manager->SetMidiSettings(nullptr, &ports);
        GixOpenRequest request = {};
        request.size = sizeof(request);
        request.sampleFormat = GixSampleFloat64;
        IGixFile* song = new ZrGixMemoryFile(c.bytes.data(), c.bytes.size(), L"song.mid");
        void* decoder = nullptr;
        EXPECT_EQ((CallSlot<uint32_t, const GUID*, void*, void*, void*, void*, void**>(
                      asker, 3, &IID_IGixDecoder, &request, song, nullptr, nullptr, &decoder)),
                  c.songs);
        song->Release();
        if (!c.songs) {
            EXPECT_EQ(decoder, nullptr);
            continue;
        }
        ASSERT_NE(decoder, nullptr);
        int noteOns = 0, volumes = 0;
        CountFlatSmf(ReadBytes(flatPath), &noteOns, &volumes);
        EXPECT_EQ(noteOns, c.noteOns);
        EXPECT_EQ(volumes, 0);  // no fade
        IGixDecoder* dec = static_cast<IGixDecoder*>(decoder);
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(dec->Select(1, &info, nullptr, 0), 1u);
        EXPECT_EQ(info->sampleRate, c.rate);
        EXPECT_EQ(info->length, 10000000u);  // the song's one second
        std::vector<double> samples(2 * 1024);
        uint32_t frames = 0;
        for (uint32_t got; (got = dec->Render(samples.data(), 1024)) > 0;)
            frames += got;
        EXPECT_EQ(frames, c.rate);  // one second, not the plug-in's 100000 frames
        dec->Release();
    }
    delete manager;
}

TEST_F(PluginTree, TheProviderHandsOutStoresAndFilesThroughItsSlot) {
    std::wstring path = Add(L"guid.gix", "exts=.tdg\nguid=5");
    ZrDecGixManager* manager = new ZrDecGixManager;
    manager->Load(nullptr, nullptr, nullptr);
    ZrDecGix* record = manager->FindForFile(L".tdg");
    ASSERT_TRUE(record->Load());
    auto create = [record](const GUID* iid, void* p1, void* p2, void* p3, void* p4) {
        void* out = reinterpret_cast<void*>(1);
        uint32_t ok = CallSlot<uint32_t, const GUID*, void*, void*, void*, void*, void**>(
            record, 3, iid, p1, p2, p3, p4, &out);
        return std::make_pair(ok, out);
    };
    int32_t flag = 7;
    auto store = create(&IID_IGixConfig, nullptr, &flag, nullptr, nullptr);
    ASSERT_EQ(store.first, 1u);
    EXPECT_EQ(flag, 0);
    auto again = create(&IID_IGixConfig, nullptr, nullptr, nullptr, nullptr);
    static_cast<IGixConfig*>(store.second)->SetInt(L"S", L"K", 11);
    EXPECT_EQ(static_cast<IGixConfig*>(again.second)->GetInt(L"S", L"K", 0), 11);
    static_cast<IGixConfig*>(store.second)->Release();
    static_cast<IGixConfig*>(again.second)->Release();

    auto local = create(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixLocalFile),
                        const_cast<wchar_t*>(path.c_str()), nullptr, nullptr);
    ASSERT_EQ(local.first, 1u);
    EXPECT_GT(static_cast<IGixFile*>(local.second)->GetSize(), 0);
    static_cast<IGixFile*>(local.second)->Release();
    EXPECT_EQ(create(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixLocalFile),
                     const_cast<wchar_t*>(L"C:\\no\\such.file"), nullptr, nullptr)
                  .first,
              0u);

    // The memory file's size comes by value.
    char bytes[10] = "abcdefghi";
    void* const size = reinterpret_cast<void*>(uintptr_t{9});
    auto memory = create(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixMemoryFile), bytes, size,
                         const_cast<wchar_t*>(L"dir\\m.bin"));
    ASSERT_EQ(memory.first, 1u);
    IGixFile* file = static_cast<IGixFile*>(memory.second);
    EXPECT_EQ(file->GetSize(), 9);
    char read[16] = {};
    EXPECT_EQ(file->Read(read, sizeof(read)), 9u);
    EXPECT_STREQ(read, "abcdefghi");
    file->Release();
    auto unnamed =
        create(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixMemoryFile), bytes, size, nullptr);
    EXPECT_EQ(unnamed.first, 0u);
    EXPECT_EQ(unnamed.second, nullptr);
    EXPECT_EQ(create(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixMemoryFile), bytes, nullptr,
                     const_cast<wchar_t*>(L"empty.bin"))
                  .first,
              0u);

    // Settings items: the host's first, then the plug-in's eight types.
    ZrGixConfigEnumerator* items = new ZrGixConfigEnumerator;
    EXPECT_EQ(record->EnumConfig(items), 1u);
    ASSERT_EQ(items->GetSectionCount(), 2);
    EXPECT_STREQ(items->GetSection(0)->name, ZrGixHostSection);
    EXPECT_EQ(items->GetSection(0)->itemCount, 4);
    EXPECT_EQ(items->GetSection(1)->itemCount, 8);
    // The help of "DisableExts" ends with a line break and the plug-in's list.
    const ZrGixConfigEntry& disable = items->GetSection(0)->items[1];
    ASSERT_STREQ(disable.key, L"DisableExts");
    const std::wstring help = disable.description;
    EXPECT_EQ(help.substr(help.size() - 14), L"となります。\r\n\r\n.tdg");
    items->Release();
    EXPECT_EQ(record->ApplyConfig(ZrGixHostSection, L"Volume", -1, 0, nullptr), 0);
    EXPECT_EQ(record->GetVolume(), 400u);
    EXPECT_EQ(record->ApplyConfig(ZrGixHostSection, L"SampleRate", -1, 0, nullptr), 2);
    EXPECT_EQ(record->GetSampleRate(), 192000u);
    EXPECT_EQ(record->ApplyConfig(L"Test", L"Reload", 1, 0, nullptr), 3);
    EXPECT_EQ(record->LoadSuccess, -1);
    delete manager;
}

// The settings files under config\0001\ by name, with the count a key holds.
std::vector<std::pair<std::wstring, int>> StoreFiles(const std::wstring& settings,
                                                     const wchar_t* section, const wchar_t* key) {
    std::vector<std::pair<std::wstring, int>> files;
    const std::wstring folder = settings + L"config\\0001\\";
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*.ini").c_str(), &found);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &found)) {
        ZrIniFile ini;
        ini.Load((folder + found.cFileName).c_str());
        files.emplace_back(found.cFileName, ini.GetInt(section, key, 0));
    }
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
    std::sort(files.begin(), files.end());
    return files;
}

// What a plug-in writes in a store it names by another GUID, or in its own
// store while it loads for the first time (before its GUID is known), is in
// the files that later loads read.
TEST_F(PluginTree, StoresNamedByAnotherGuidOrMadeInTheFirstLoadAreSaved) {
    const std::wstring log = LogPath();
    Add(L"counting.gix", "exts=.tdk\nguid=6\nearlystore=1\nnamedstore=9\nmodulelog=" +
                             std::string(log.begin(), log.end()));
    ZrCreateFolders((folders.settings() + L"cache").c_str(), true);
    const std::wstring own = L"{7E570006-1234-5678-0102-030405060708}.ini";
    const std::wstring named = L"{5E000009-1234-5678-0102-030405060708}.ini";
    for (int run = 1; run <= 2; ++run) {
        // The first run has no cache: the scan loads the library first.
        ZrDecGixManager* manager = new ZrDecGixManager;
        manager->Load(CachePath().c_str(), nullptr, nullptr);
        ZrDecGix* record = manager->FindForFile(L".tdk");
        ASSERT_NE(record, nullptr);
        for (int open = 0; open < 2; ++open) {
            IGixDecoderWrapper* wrapper = record->CreateWrapper();
            ASSERT_NE(wrapper, nullptr);
            IGixFile* file = MemoryFile(L"x.tdk");
            EXPECT_EQ(wrapper->Open(nullptr, file, nullptr), 1u);
            file->Release();
            wrapper->Release();
        }
        manager->SaveCache(CachePath().c_str());
        delete manager;
        // Every module made counted itself in the store its GUID names.
        const std::string lines = ReadBytes(log);
        int modules = 0;
        for (size_t at = 0; (at = lines.find("module gone", at)) != std::string::npos; ++at)
            ++modules;
        ASSERT_GT(modules, 0);
        const std::vector<std::pair<std::wstring, int>> early =
            StoreFiles(folders.settings(), L"Early", L"Modules");
        const std::vector<std::pair<std::wstring, int>> opens =
            StoreFiles(folders.settings(), L"Named", L"Opens");
        ASSERT_EQ(early.size(), 2u) << "run " << run;
        EXPECT_EQ(early[0].first, named);
        EXPECT_EQ(early[1].first, own);
        EXPECT_EQ(early[1].second, modules) << "run " << run;
        EXPECT_EQ(opens[0].second, 2 * run);
    }
}

TEST(ZrGix, BitnessComesFromTheLastPlatformFolderOfThePath) {
    ZrDecGixManager manager(L"C:\\p\\x64\\");
    struct Case {
        const wchar_t* path;
        uint32_t bits;
    };
    const Case cases[] = {{L"x64\\Plugins\\x86\\a.gix", 32},
                          {L"x86\\Plugins\\x64\\a.gix", 64},
                          {L"Plugins\\a.gix", 64},
                          {L"..\\X86\\Plugins\\a.gix", 32}};
    for (const Case& c : cases) {
        ZrGix* record = manager.CreateRecord(c.path, manager.GetBaseFolder());
        EXPECT_EQ(record->GetBits(), c.bits) << c.path;
        record->Release();
    }
}

}  // namespace
