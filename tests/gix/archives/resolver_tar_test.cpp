// The media path resolver over real archives: the test ustar plug-in in a
// plug-in tree of the test's own, nested .tar fixtures made by
// tests/fixtures/make_resolver_fixtures.py, Musepack members decoded by the
// installed zrmpc, and names in Japanese and outside the ANSI code page.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/files/zr_path.h"
#include "gix/files/arc_node.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/decoder_record.h"
#include "gix/files/folder.h"
#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"
#include "tests/gix/archives/archive_test_support.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/gixhost/gix_render.h"

namespace {

std::wstring Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

std::wstring Fixture(const std::wstring& name) {
    return Environment("ORVAN_BINARY_DIR") + L"\\fixtures\\" + name;
}

// n.t>n.t>...>song.tdec with last archives named n.t.
std::wstring ChainMember(int last) {
    std::wstring member;
    for (int level = 1; level <= last; ++level)
        member += L"n.t>";
    return member + L"song.tdec";
}

std::string ReadAll(IGixFile* file) {
    std::string bytes;
    char buffer[4096];
    for (uint32_t got; (got = file->Read(buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, got);
    return bytes;
}

class TarResolverTest : public WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        folders = std::make_unique<HostFolders>();
        UseArchivePlugin("");
    }
    void TearDown() override {
        ZrArchiveManager = savedManager;
        delete archives;
        folders.reset();
        WorkFolderTest::TearDown();
    }
    // The test archive plug-in for ".tar" with the recipe lines; the
    // process-wide archive manager is a new one over it.
    void UseArchivePlugin(const std::string& recipe) {
        ZrArchiveManager = savedManager;
        delete archives;
        const std::wstring target = folders->program() + L"UnArc\\tar\\tar.gix";
        ZrCreateFolders((folders->program() + L"UnArc\\tar").c_str(), true);
        CopyFileW((Environment("ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix").c_str(),
                  target.c_str(), FALSE);
        WriteBytes(target + L".recipe", "exts=.tar/.t\n" + recipe + "\n");
        archives = new ZrArcGixManager;
        archives->Load(nullptr, nullptr, nullptr);
        ZrArchiveManager = archives;
    }

    std::unique_ptr<HostFolders> folders;
    ZrArcGixManager* archives = nullptr;
    ZrArcGixManager* savedManager = ZrArchiveManager;
};

struct Item {
    std::wstring container;
    std::wstring member;
    bool opens;
    const wchar_t* fileName;
    const wchar_t* folderName;
    uint64_t size;
    const char* head;
};

TEST_F(TarResolverTest, PlayItemsGiveTheirFileAndFolder) {
    const std::wstring fixtures = Fixture(L"");
    const uint64_t songSize = ReadBytes(Fixture(L"song.mpc")).size();
    const Item items[] = {
        {Fixture(L"song.mpc"), L"", true, L"song.mpc", L"fixtures", songSize, "MPCK"},
        {fixtures, L"song.mpc", true, L"song.mpc", L"fixtures", songSize, "MPCK"},
        {Fixture(L"nest3.tar"), L"dir/song.mpc", true, L"song.mpc", L"dir", songSize, "MPCK"},
        {Fixture(L"nest3.tar"), L"top.tdec", true, L"top.tdec", L"nest3", 24, "TDEC"},
        {Fixture(L"nest3.tar"), L"dir/inner.tar>deep/inner2.tar>x.tdec", true, L"x.tdec", L"inner2",
         24, "TDEC"},
        {Fixture(L"nest3.tar"), L"DIR/INNER.TAR>deep/inner2.tar>x.tdec::0002", true, L"x.tdec",
         L"inner2", 24, "TDEC"},
        {Fixture(L"chain32.tar"), ChainMember(31), true, L"song.tdec", L"n", 24, "TDEC"},
        {Fixture(L"chain33.tar"), ChainMember(32), false, L"", L"", 0, ""},
        {Fixture(L"s.t"), L"s.t>s.t>song.tdec", false, L"", L"", 0, ""},
        {Fixture(L"\u65E5\u672C\u8A9E.tar"), L"\u66F2/\u6B4C.mpc", true, L"\u6B4C.mpc", L"\u66F2",
         songSize, "MPCK"},
        {Fixture(L"\u65E5\u672C\u8A9E.tar"), L"\u0101\u4E2D\u00E9.tdec", true,
         L"\u0101\u4E2D\u00E9.tdec", L"\u65E5\u672C\u8A9E", 24, "TDEC"},
        {L"E:\\::AudioCD::03", L"", true, L"Track03.cda", L"", 0, ""},
        {Fixture(L"nest3.tar"), L"dir/none.mpc", false, L"", L"", 0, ""},
        {Fixture(L"nest3.tar"), L"dir/inner.tar>none.tdec", false, L"", L"", 0, ""},
        {Fixture(L".dot.mpc"), L"", false, L"", L"", 0, ""},
        {L"http://host/a.tar", L"x.tdec", false, L"", L"", 0, ""},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(testing::Message() << item.container << " > " << item.member);
        ZrArcNode* node = new ZrArcNode;
        const bool opened = node->OpenMember(item.container.c_str(), item.member.c_str());
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        const bool resolved =
            opened && node->OpenFileAndFolder(&file, &folder, node->GetMemberSize());
        EXPECT_EQ(resolved, item.opens);
        if (resolved) {
            wchar_t name[MAX_PATH];
            file->GetFileName(name, sizeof(name));
            EXPECT_STREQ(name, item.fileName);
            folder->GetName(name, sizeof(name));
            EXPECT_STREQ(name, item.folderName);
            EXPECT_EQ(uint64_t(file->GetSize()), item.size);
            EXPECT_EQ(node->GetMemberSize(), item.size);
            const std::string bytes = ReadAll(file);
            EXPECT_EQ(bytes.size(), item.size);
            EXPECT_EQ(bytes.substr(0, strlen(item.head)), item.head);
            file->Release();
            folder->Release();

            // The same through the small source (a CD track has no bytes).
            ZrGixSource source;
            if (source.Open(item.container.c_str(), item.member.c_str())) {
                EXPECT_EQ(source.GetSize(), item.size);
                char head[4] = {};
                EXPECT_EQ(source.ReadHead(head, 4), strlen(item.head));
                EXPECT_EQ(std::string(head, strlen(item.head)), item.head);
            } else {
                // A CD track has no bytes; a folder is no file.
                EXPECT_TRUE(item.size == 0 || !item.member.empty()) << item.size;
            }
        }
        node->Release();
    }
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
    ExpectNothingOutsideWork();
}

// Every selection of a walk in archive order, with a bound so that a walk
// that never ends fails instead of hanging.
std::vector<std::wstring> Walk(ZrArcNode* node, int bound = 2000) {
    std::vector<std::wstring> seen;
    wchar_t path[2 * MAX_PATH];
    do {
        seen.push_back(node->GetMemberPath(path, sizeof(path)));
    } while (int(seen.size()) < bound && node->SelectNext());
    return seen;
}

TEST_F(TarResolverTest, MembersDecodeAsTheLooseFiles) {
    const std::wstring plugins = folders->program() + L"Plugins\\";
    ZrCreateFolders((plugins + L"zrmpc").c_str(), true);
    ZrCreateFolders((plugins + L"tdec").c_str(), true);
    CopyFileW((Environment("ORVAN_DIST_DIR") + L"\\Plugins\\zrmpc\\zrmpc.gix").c_str(),
              (plugins + L"zrmpc\\zrmpc.gix").c_str(), FALSE);
    CopyFileW((Environment("ORVAN_TEST_PLUGINS") + L"\\gix_test_decoder.gix").c_str(),
              (plugins + L"tdec\\tdec.gix").c_str(), FALSE);
    WriteBytes(plugins + L"tdec\\tdec.gix.recipe", "exts=.tdec\nframes=777\n");
    ZrDecGixManager decoders;
    decoders.Load(nullptr, nullptr, nullptr);

    // Samples of the item's song 1, decoded with its file and folder.
    auto decode = [&](const std::wstring& container, const std::wstring& member) {
        std::vector<double> samples;
        ZrArcNode* node = new ZrArcNode;
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        if (node->OpenMember(container.c_str(), member.c_str()) &&
            node->OpenFileAndFolder(&file, &folder, node->GetMemberSize())) {
            wchar_t name[MAX_PATH];
            file->GetFileName(name, sizeof(name));
            ZrDecGix* record = decoders.FindForFile(ZrGetExt(name));
            IGixDecoderWrapper* wrapper = record ? record->CreateWrapper() : nullptr;
            GixOpenRequest request = {};
            request.size = sizeof(request);
            const GixSoundInfo* info = nullptr;
            if (wrapper && wrapper->Open(&request, file, folder) &&
                wrapper->GetDecoder()->Select(1, &info, nullptr, 0) == 1 && info)
                ZrRenderRest(wrapper->GetDecoder(), info->channels, 4096, &samples, 10000000);
            if (wrapper)
                wrapper->Release();
            file->Release();
            folder->Release();
        }
        node->Release();
        return samples;
    };

    const std::vector<double> loose = decode(Fixture(L"song.mpc"), L"");
    ASSERT_GT(loose.size(), 1000u);
    EXPECT_EQ(decode(Fixture(L"nest3.tar"), L"dir/song.mpc"), loose);
    EXPECT_EQ(decode(Fixture(L"\u65E5\u672C\u8A9E.tar"), L"\u66F2/\u6B4C.mpc"), loose);
    EXPECT_EQ(decode(Fixture(L"nest3.tar"), L"dir/inner.tar>deep/inner2.tar>x.tdec").size(),
              777u * 2);
    EXPECT_EQ(decode(Fixture(L"chain32.tar"), ChainMember(31)).size(), 777u * 2);
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
    ExpectNothingOutsideWork();
}

TEST_F(TarResolverTest, ClonesOfAMemberReadIndependentlyOverOneExtraction) {
    const std::string song = ReadBytes(Fixture(L"song.mpc"));
    for (const char* recipe : {"", "forward=1"}) {
        SCOPED_TRACE(recipe);
        UseArchivePlugin(recipe);
        ZrArcNode* node = new ZrArcNode;
        ASSERT_TRUE(node->OpenMember(Fixture(L"nest3.tar").c_str(), L"dir/song.mpc"));
        IGixFile* first = nullptr;
        ASSERT_TRUE(node->OpenFile(&first, node->GetMemberSize()));
        const wchar_t* real = nullptr;
        ASSERT_EQ(first->GetRealFileW(&real), 1u);
        const std::wstring extracted = real;
        EXPECT_EQ(ReadBytes(extracted), song);
        IGixFile* second = nullptr;
        ASSERT_EQ(first->Clone(&second), 1u);
        ASSERT_EQ(second->Seek(1000, GixSeekBegin), 1000);
        std::string a, b;
        char chunk[300];
        for (int round = 0; round < 4; ++round) {
            a.append(chunk, first->Read(chunk, 300));
            b.append(chunk, second->Read(chunk, 300));
        }
        EXPECT_EQ(a, song.substr(0, 1200));
        EXPECT_EQ(b, song.substr(1000, 1200));
        // Another file over the same member shares the extracted file.
        IGixFile* again = nullptr;
        ASSERT_TRUE(node->OpenFile(&again, node->GetMemberSize()));
        ASSERT_EQ(again->GetRealFileW(&real), 1u);
        EXPECT_EQ(std::wstring(real), extracted);
        EXPECT_EQ(WorkFiles().size(), 1u);
        first->Release();
        second->Release();
        EXPECT_EQ(ReadBytes(extracted), song);  // again still uses it
        again->Release();
        node->Release();
        EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
        ExpectNothingOutsideWork();
    }
}

// Crafted archives: names that try to leave the extraction folder, members
// shorter than their headers say, empty members, a planted file, nesting past
// 32 levels and an archive that holds itself. Nothing is written or deleted
// outside the work folder, and every temporary file goes with its last user.
// Members that read forward only are extracted from a fresh stream of their
// entry: after they were read once, and when an archive inside one must be
// extracted while a member of it is (which once waited on its own lock for
// good). Bounded in time: a hang ends the test program.
TEST_F(TarResolverTest, ForwardOnlyMembersAreExtractedAfterReadingAndWhenNested) {
    UseArchivePlugin("forward=1");
    struct Case {
        const wchar_t* member;
        bool readFirst;
    };
    const Case cases[] = {
        {L"top.tdec", true},
        {L"dir/inner.tar>deep/inner2.tar>x.tdec", false},
        {L"dir/inner.tar>deep/inner2.tar>x.tdec", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.member << (c.readFirst ? ", read first" : ""));
        struct Run {
            const Case* c;
            std::wstring container;
            std::string bytes;
            std::string extracted;
            bool found = false;
        } run{&c, Fixture(L"nest3.tar")};
        auto body = [](void* argument) -> DWORD {
            Run* run = static_cast<Run*>(argument);
            ZrArcNode* node = new ZrArcNode;
            IGixFile* file = nullptr;
            if (node->OpenMember(run->container.c_str(), run->c->member) &&
                node->OpenFile(&file, node->GetMemberSize())) {
                if (run->c->readFirst)
                    run->bytes = ReadAll(file);
                const wchar_t* real = nullptr;
                run->found = file->GetRealFileW(&real) == 1 && real;
                if (run->found)
                    run->extracted = ReadBytes(real);
                file->Release();
            }
            node->Release();
            return 0;
        };
        RunBoundedExtraction(body, &run);
        EXPECT_TRUE(run.found);
        EXPECT_EQ(run.extracted, "TDEC test decoder input\n");
        if (c.readFirst)
            EXPECT_EQ(run.bytes, "TDEC test decoder input\n");
        // Every copy, also of the archives between, went with its last user.
        EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
    }
    ExpectNothingOutsideWork();
}

TEST_F(TarResolverTest, CraftedArchivesStayInsideTheWorkFolder) {
    for (const char* recipe : {"forward=1", ""}) {
        UseArchivePlugin(recipe);
        // One archive per hostile name (evilN.tar, as the fixture script
        // lists them): whether its member opens, and the name its real file
        // takes in a folder of its own right inside the work folder (the
        // plug-in's or the host's); null: no real file.
        const struct {
            const wchar_t* name;
            bool opens;
            const wchar_t* landsAs;
        } cases[] = {
            {L"a\\..\\..\\..\\Users\\x\\song.mp3", true, L"song.mp3"},
            {L"..\\x.mp3", false, nullptr},
            {L"C:\\x.mp3", false, nullptr},
            {L"\\\\server\\share\\x.mp3", true, L"x.mp3"},
            {L"CON.mp3", true, nullptr},
            {L"x\\..\\..\\y/song.mp3", true, L"song.mp3"},
            {L"/abs.mp3", true, L"abs.mp3"},
            {L"dir/../../x.mp3", false, nullptr},
            {L"ok.tdec", true, L"ok.tdec"},
            {L"COM1.tdec", true, nullptr},
            {L"aux.tdec", true, nullptr},
            {L"./ok.tdec", true, L"ok.tdec"},
        };
        int number = 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << recipe << " " << c.name);
            ZrArcNode* node = new ZrArcNode;
            const std::wstring archive = Fixture(L"evil" + std::to_wstring(++number) + L".tar");
            ASSERT_TRUE(node->Open(archive.c_str()));
            int opened = 0;
            do {
                IGixFile* file = nullptr;
                if (!node->OpenFile(&file, node->GetMemberSize()))
                    continue;
                ++opened;
                const wchar_t* real = nullptr;
                const bool found = file->GetRealFileW(&real) == 1 && real;
                EXPECT_EQ(found, c.landsAs != nullptr);
                if (found && c.landsAs) {
                    const std::wstring path = real;
                    ASSERT_EQ(path.rfind(work, 0), 0u) << path;
                    const std::wstring inside = path.substr(work.size());
                    EXPECT_EQ(inside.find(L'\\'), 8u) << inside;
                    EXPECT_EQ(inside.substr(9), c.landsAs) << inside;
                    EXPECT_EQ(ReadBytes(path), "TDEC test decoder input\n");
                }
                ExpectNothingOutsideWork();
                file->Release();
            } while (node->SelectNext());
            EXPECT_EQ(opened, c.opens ? 1 : 0);
            node->Release();
            EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
        }
    }

    UseArchivePlugin("forward=1");
    // Short and empty members are never handed out as real files or buffers.
    ZrArcNode* node = new ZrArcNode;
    ASSERT_TRUE(node->Open(Fixture(L"short.tar").c_str()));
    for (const wchar_t* name : {L"whole.tdec", L"empty.tdec", L"cut.tdec"}) {
        if (!node->SelectMember(name))
            continue;  // the plug-in may leave a cut member out
        IGixFile* file = nullptr;
        if (!node->OpenFile(&file, node->GetMemberSize()))
            continue;
        const wchar_t* real = nullptr;
        const void* data = nullptr;
        uint64_t size = 0;
        const bool whole = std::wstring(name) == L"whole.tdec";
        EXPECT_EQ(file->GetRealFileW(&real), whole ? 1u : 0u) << name;
        if (std::wstring(name) == L"cut.tdec") {
            EXPECT_EQ(file->GetBuffer(&data, &size), 0u);
        }
        file->Release();
    }
    node->Release();

    // A planted file with the name an extraction would take is neither read
    // nor deleted.
    node = new ZrArcNode;
    ASSERT_TRUE(node->OpenMember(Fixture(L"nest3.tar").c_str(), L"top.tdec"));
    IGixFile* file = nullptr;
    ASSERT_TRUE(node->OpenFile(&file, node->GetMemberSize()));
    const wchar_t* real = nullptr;
    ASSERT_EQ(file->GetRealFileW(&real), 1u);
    const std::wstring path = real;
    file->Release();
    EXPECT_FALSE(FileExists(path));
    ZrCreateFolders(path.substr(0, path.rfind(L'\\')).c_str(), true);
    WriteBytes(path, "PLANTED");
    ASSERT_TRUE(node->OpenFile(&file, node->GetMemberSize()));
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    EXPECT_EQ(ReadAll(file), "TDEC test decoder input\n");
    file->Release();
    EXPECT_EQ(ReadBytes(path), "PLANTED");
    // (The archive's own extraction folder, with what lies in it, goes with
    // the archive.)
    node->Release();

    // Depth: 32 archive levels open, the 33rd never; an archive that holds
    // itself ends at the same depth, also when walked.
    UseArchivePlugin("");
    node = new ZrArcNode;
    EXPECT_FALSE(node->OpenMember(Fixture(L"chain33.tar").c_str(), ChainMember(32).c_str()));
    std::wstring level32 = ChainMember(32);
    level32 = level32.substr(0, level32.rfind(L'>'));  // the 33rd archive, as a member
    EXPECT_TRUE(node->OpenMember(Fixture(L"chain33.tar").c_str(), level32.c_str()));
    EXPECT_FALSE(node->SelectMember((level32 + L">song.tdec").c_str()));
    node->Release();
    node = new ZrArcNode;
    ASSERT_TRUE(node->Open(Fixture(L"s.t").c_str()));
    const std::vector<std::wstring> walked = Walk(node);
    ASSERT_LT(walked.size(), 2000u);
    size_t deepest = 0;
    for (const std::wstring& member : walked)
        deepest = std::max<size_t>(deepest, std::count(member.begin(), member.end(), L'>'));
    EXPECT_EQ(deepest, 32u);  // the nested slot "s.t>" of the archive at depth 31
    node->Release();
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
    ExpectNothingOutsideWork();
}

TEST_F(TarResolverTest, FoldersReachAcrossArchiveLevels) {
    ZrArcNode* node = new ZrArcNode;
    ASSERT_TRUE(
        node->OpenMember(Fixture(L"nest3.tar").c_str(), L"dir/inner.tar>deep/inner2.tar>x.tdec"));
    wchar_t text[MAX_PATH];
    EXPECT_EQ(std::wstring(node->GetFullPath(text, sizeof(text))),
              Fixture(L"nest3.tar") + L">dir/inner.tar>deep/inner2.tar>x.tdec");
    EXPECT_TRUE(node->HasMember(L"dir/inner.tar>deep/inner2.tar>X.TDEC"));
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    ASSERT_TRUE(node->OpenFileAndFolder(&file, &folder, node->GetMemberSize()));
    file->Release();
    EXPECT_EQ(folder->EnumEntries(0, text, sizeof(text), 0), 14u);
    EXPECT_STREQ(text, L"x.tdec");
    // Up and out of the nested archives, into the outer archive's folder.
    ASSERT_EQ(folder->OpenFile(L"../../../song.mpc", &file), 1u);
    EXPECT_EQ(file->GetSize(), int64_t(ReadBytes(Fixture(L"song.mpc")).size()));
    file->Release();
    IGixFolder* up = nullptr;
    ASSERT_EQ(folder->OpenFolder(L"../", &up), 1u);
    std::vector<std::wstring> names;
    for (uint32_t i = 0; up->EnumEntries(i, text, sizeof(text), 0); ++i)
        names.push_back(text);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"inner2.tar>", L"inner2.tar"}));
    up->Release();
    // Out of the archives into the disk folder beside the outer one.
    ASSERT_EQ(folder->OpenFile(L"../../../../../song.mpc", &file), 1u);
    file->Release();
    folder->Release();
    node->Release();

    // A disk folder opens archives, and archives in archives, by path.
    ZrGixFolder* disk = new ZrGixFolder;
    ASSERT_EQ(disk->Init(nullptr, Fixture(L"").c_str()), 1u);
    ASSERT_EQ(disk->OpenFolder(L"nest3.tar>dir/inner.tar>deep/inner2.tar>", &up), 1u);
    EXPECT_EQ(up->EnumEntries(0, text, sizeof(text), 0), 14u);
    EXPECT_STREQ(text, L"x.tdec");
    up->GetName(text, sizeof(text));
    EXPECT_STREQ(text, L"inner2");
    up->Release();
    std::wstring deepest = ChainMember(31);
    deepest = L"chain32.tar>" + deepest.substr(0, deepest.rfind(L'>') + 1);
    ASSERT_EQ(disk->OpenFolder(deepest.c_str(), &up), 1u);
    up->Release();
    std::wstring past = ChainMember(32);
    past = L"chain33.tar>" + past.substr(0, past.rfind(L'>') + 1);
    EXPECT_EQ(disk->OpenFolder(past.c_str(), &up), 0u);
    disk->Release();
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
}

// Mutated archives through the resolver: listed, every member opened, read
// and asked for a real path. No crash, no hang, nothing outside the work
// folder and nothing left in it. ORVAN_FUZZ_ITERATIONS sets the count (2000
// here; 10,000 and more by hand).
TEST_F(TarResolverTest, MutatedArchivesAreListedAndReadSafely) {
    UseArchivePlugin("forward=1");
    const char* wanted = std::getenv("ORVAN_FUZZ_ITERATIONS");
    const int iterations = wanted ? std::atoi(wanted) : 2000;
    const std::string seeds[] = {ReadBytes(Fixture(L"nest3.tar")), ReadBytes(Fixture(L"evil.tar")),
                                 ReadBytes(Fixture(L"short.tar"))};
    const std::wstring path = sandbox + L"fuzz.tar";
    WriteBytes(path, seeds[0]);
    TakeSnapshot();
    std::mt19937 random(20261214);
    std::vector<char> buffer(65536);
    for (int i = 0; i < iterations; ++i) {
        std::string bytes = seeds[i % 3];
        const int changes = 1 + int(random() % 8);
        for (int c = 0; c < changes; ++c) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0:  // inside a header: names, sizes, checksums
                bytes[(at / 512) * 512 + random() % 160] = char(random());
                break;
            case 1: bytes[at] = char(random()); break;
            case 2:  // a size field's digits
                bytes[(at / 512) * 512 + 124 + random() % 11] = char('0' + random() % 8);
                break;
            default: bytes.resize(std::max<size_t>(at, 1)); break;
            }
        }
        WriteBytes(path, bytes);
        ZrArcNode* node = new ZrArcNode;
        if (node->Open(path.c_str())) {
            int steps = 0;
            do {
                IGixFile* file = nullptr;
                if (node->OpenFile(&file, node->GetMemberSize())) {
                    file->Read(buffer.data(), uint32_t(buffer.size()));
                    file->Seek(0, GixSeekBegin);
                    const wchar_t* real = nullptr;
                    if (file->GetRealFileW(&real) && real) {
                        ASSERT_EQ(std::wstring(real).rfind(work, 0), 0u) << i;
                    }
                    file->Release();
                }
            } while (++steps < 300 && node->SelectNext());
            ASSERT_LT(steps, 300) << i;
        }
        node->Release();
        if (i % 500 == 0) {
            ASSERT_EQ(WorkFiles(), std::set<std::wstring>{}) << i;
            ExpectNothingOutsideWork();
        }
    }
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
    ExpectNothingOutsideWork();
}

}  // namespace
