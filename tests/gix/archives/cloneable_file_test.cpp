// The cloneable file: clones, seeking over forward-only sources, extraction
// to the work folder and its guards, the ANSI-safe copy and the whole-file
// buffer.
#include "gix/files/cloneable_file.h"

#include <string>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "gix/files/work_folder_paths.h"
#include "tests/base/files/plant_link.h"
#include "tests/gix/archives/archive_test_support.h"

namespace {

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string ReadAt(IGixFile* file, int64_t position, uint32_t count) {
    if (file->Seek(position, GixSeekBegin) != position)
        return "<seek failed>";
    std::string bytes(count, '\0');
    bytes.resize(file->Read(bytes.data(), count));
    return bytes;
}

std::string ReadFileBytes(const wchar_t* path) {
    HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes(GetFileSize(handle, nullptr), '\0');
    DWORD read = 0;
    ReadFile(handle, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(handle);
    return bytes;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class CloneableFileTest : public WorkFolderTest {
protected:
    std::wstring Folder(const wchar_t* name) { return work + name + L"\\"; }
};

TEST_F(CloneableFileTest, ClonesReadIndependentlyAndShareTheState) {
    const std::string data = Pattern(40000);
    ZrStreamFile* source = new ZrStreamFile(data, L"song.mpc");
    ZrGixCloneableFile* first = new ZrGixCloneableFile(nullptr, source, nullptr);
    source->Release();
    IGixFile* second = nullptr;
    ASSERT_EQ(first->Clone(&second), 1u);
    // Wrapping a cloneable file shares its state: a third clone.
    IGixFile* third = new ZrGixCloneableFile(nullptr, first, Folder(L"ignored").c_str());
    ASSERT_EQ(third->Seek(30000, GixSeekBegin), 30000);

    // Interleaved reads of different sizes; each clone sees its own
    // continuous data.
    uint64_t positions[2] = {0, 20000};
    IGixFile* clones[2] = {first, second};
    ASSERT_EQ(second->Seek(20000, GixSeekBegin), 20000);
    const uint32_t sizes[] = {1, 100, 8191, 8192, 8193, 20000, 3};
    for (int round = 0; round < 7; ++round) {
        for (int c = 0; c < 2; ++c) {
            const uint32_t want = sizes[(round + c) % 7];
            std::string bytes(want, '\0');
            const uint32_t got = clones[c]->Read(bytes.data(), want);
            const uint64_t expected = positions[c] >= data.size()
                                          ? 0
                                          : std::min<uint64_t>(want, data.size() - positions[c]);
            ASSERT_EQ(got, expected) << "clone " << c << " round " << round;
            EXPECT_EQ(bytes.substr(0, got), data.substr(positions[c], got));
            EXPECT_EQ(bytes.substr(got), std::string(want - got, '\0'));  // zero-filled
            positions[c] += got;
        }
    }
    EXPECT_EQ(ReadAt(third, 39990, 20), data.substr(39990));
    EXPECT_EQ(third->GetSize(), 40000);
    wchar_t name[16];
    EXPECT_EQ(third->GetFileName(name, sizeof(name)), 18u);
    EXPECT_STREQ(name, L"song.mpc");
    first->SetName(L"other.mpc");
    EXPECT_EQ(first->GetFileName(name, sizeof(name)), 20u);
    EXPECT_STREQ(name, L"other.mpc");
    third->Release();
    second->Release();
    first->Release();
}

TEST_F(CloneableFileTest, ShortStepsBackAreServedFromTheBlock) {
    ZrStreamFile* source = new ZrStreamFile(Pattern(30000), L"a.bin");
    ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, source, nullptr);
    std::string bytes(10000, '\0');
    ASSERT_EQ(file->Read(bytes.data(), 10000), 10000u);
    const int reads = source->reads;
    EXPECT_EQ(file->Seek(-100, GixSeekCurrent), 9900);
    EXPECT_EQ(ReadAt(file, 9900, 100), source->data.substr(9900, 100));
    EXPECT_EQ(source->reads, reads);
    // A step forward out of the block starts the next block at the target; a
    // step back out of it starts the block 4096 bytes before the target, so
    // further short steps back stay in memory.
    EXPECT_EQ(ReadAt(file, 20000, 10), source->data.substr(20000, 10));
    EXPECT_EQ(ReadAt(file, 17000, 10), source->data.substr(17000, 10));
    const int afterReload = source->reads;
    EXPECT_EQ(ReadAt(file, 13000, 10), source->data.substr(13000, 10));
    EXPECT_EQ(ReadAt(file, 20500, 10), source->data.substr(20500, 10));
    EXPECT_EQ(source->reads, afterReload);
    // Lost positions: a negative target, an unknown origin.
    EXPECT_EQ(file->Seek(-1, GixSeekBegin), -1);
    EXPECT_EQ(file->Read(bytes.data(), 10), 0u);
    EXPECT_EQ(file->Seek(0, 7), -1);
    EXPECT_EQ(file->Seek(-10, GixSeekEnd), 29990);
    EXPECT_EQ(file->Read(bytes.data(), 100), 10u);
    file->Release();
    source->Release();
}

TEST_F(CloneableFileTest, ASourceThatCannotSeekIsReplacedByARealCopyOnce) {
    const std::string data = Pattern(50000);
    const wchar_t* real = nullptr;
    std::string head(12000, '\0');

    // A stream that never seeks but names a copy of itself on disk: the first
    // move goes on over the copy.
    const std::wstring given = Folder(L"GIVEN");
    CreateDirectoryW(given.c_str(), nullptr);
    HANDLE handle = CreateFileW((given + L"track.mpc").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, 0, nullptr);
    DWORD written = 0;
    WriteFile(handle, data.data(), DWORD(data.size()), &written, nullptr);
    CloseHandle(handle);
    ZrStreamFile* named = new ZrStreamFile(data, L"track.mpc");
    named->seekRule = ZrStreamFile::SeekNever;
    named->realPath = given + L"track.mpc";
    ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, named, nullptr);
    ASSERT_EQ(file->Read(head.data(), 12000), 12000u);
    EXPECT_EQ(head, data.substr(0, 12000));
    EXPECT_EQ(named->reads, 0);
    EXPECT_EQ(ReadAt(file, 49990, 20), data.substr(49990));
    file->Release();
    named->Release();

    // A forward-only stream read past its start cannot be rewound to extract
    // it: the position is lost, nothing is left behind, and the extraction
    // is not tried again.
    const std::wstring folder = Folder(L"ARCHIVE") + L"dir\\";
    ZrStreamFile* forward = new ZrStreamFile(data, L"dir/track.mpc");
    forward->seekRule = ZrStreamFile::SeekForwardOnly;
    file = new ZrGixCloneableFile(nullptr, forward, folder.c_str());
    ASSERT_EQ(file->Read(head.data(), 12000), 12000u);
    EXPECT_EQ(file->Seek(10, GixSeekBegin), -1);
    EXPECT_EQ(file->Read(head.data(), 10), 0u);
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{L"GIVEN\\track.mpc"});
    file->Release();
    forward->Release();

    // A fresh one is extracted whole; seeks back then go on over the copy.
    forward = new ZrStreamFile(data, L"dir/track.mpc");
    forward->seekRule = ZrStreamFile::SeekForwardOnly;
    file = new ZrGixCloneableFile(nullptr, forward, folder.c_str());
    ASSERT_EQ(file->GetRealFileW(&real), 1u);
    EXPECT_EQ(std::wstring(real), folder + L"track.mpc");
    EXPECT_EQ(ReadFileBytes(real), data);
    const int reads = forward->reads;
    EXPECT_EQ(ReadAt(file, 49990, 20), data.substr(49990));
    EXPECT_EQ(ReadAt(file, 10, 20), data.substr(10, 20));
    EXPECT_EQ(forward->reads, reads);
    forward->Release();
    file->Release();
    // The last user removed the file and the folders made for it, not the
    // work folder.
    EXPECT_FALSE(Exists(folder + L"track.mpc"));
    EXPECT_FALSE(Exists(Folder(L"ARCHIVE")));
    EXPECT_TRUE(Exists(work));
    ExpectNothingOutsideWork();
}

TEST_F(CloneableFileTest, ExtractionHappensOncePerMemberAndIsShared) {
    const std::string data = Pattern(3000);
    const std::wstring folder = Folder(L"SHARED");
    ZrStreamFile* a = new ZrStreamFile(data, L"x.mpc");
    ZrStreamFile* b = new ZrStreamFile(data, L"x.mpc");
    ZrGixCloneableFile* one = new ZrGixCloneableFile(nullptr, a, folder.c_str());
    ZrGixCloneableFile* two = new ZrGixCloneableFile(nullptr, b, folder.c_str());
    IGixFile* clone = nullptr;
    one->Clone(&clone);
    const wchar_t* first = nullptr;
    const wchar_t* second = nullptr;
    const wchar_t* third = nullptr;
    ASSERT_EQ(one->GetRealFileW(&first), 1u);
    const int readsAfterExtraction = a->reads;
    ASSERT_EQ(clone->GetRealFileW(&second), 1u);
    ASSERT_EQ(two->GetRealFileW(&third), 1u);
    EXPECT_EQ(first, second);  // the same state
    EXPECT_EQ(std::wstring(first), std::wstring(third));
    EXPECT_EQ(a->reads, readsAfterExtraction);
    EXPECT_EQ(b->reads, 0);  // the second member's extraction is the first's file
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{L"SHARED\\x.mpc"});
    one->Release();
    clone->Release();
    EXPECT_TRUE(Exists(folder + L"x.mpc"));  // two still uses it
    two->Release();
    EXPECT_FALSE(Exists(folder + L"x.mpc"));
    EXPECT_FALSE(Exists(folder));
    a->Release();
    b->Release();
}

// Member names that must never place a file outside the work folder, nor
// anything but a plain file inside it.
TEST_F(CloneableFileTest, MemberNamesNeverLeaveTheWorkFolder) {
    struct Case {
        const wchar_t* name;
        const wchar_t* landsAs;  // null: no extraction
    };
    const Case cases[] = {
        {L"a\\..\\..\\..\\Users\\x\\song.mp3", L"song.mp3"},
        {L"..\\x", L"x"},
        {L"..", nullptr},
        {L"dir/..", nullptr},
        {L"C:\\x", L"x"},
        {L"C:x.mp3", nullptr},
        {L"\\\\server\\share\\x", L"x"},
        {L"song.mp3:stream", nullptr},
        {L"CON", nullptr},
        {L"nul.mp3", nullptr},
        {L"com1.txt", nullptr},
        {L"lpt9", nullptr},
        {L"trailing. ", nullptr},
        {L"wild*.mp3", nullptr},
        {L"", nullptr},
        {L"plain.mp3", L"plain.mp3"},
    };
    for (const Case& c : cases) {
        const std::wstring folder = Folder(L"NAMES");
        ZrStreamFile* source = new ZrStreamFile("data", c.name);
        ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, source, folder.c_str());
        source->Release();
        const wchar_t* real = nullptr;
        const uint32_t found = file->GetRealFileW(&real);
        if (c.landsAs) {
            ASSERT_EQ(found, 1u) << c.name;
            EXPECT_EQ(std::wstring(real), folder + c.landsAs) << c.name;
            EXPECT_EQ(ReadFileBytes(real), "data") << c.name;
        } else {
            EXPECT_EQ(found, 0u) << c.name;
            EXPECT_EQ(WorkFiles(), std::set<std::wstring>{}) << c.name;
        }
        ExpectNothingOutsideWork();
        file->Release();
        EXPECT_EQ(WorkFiles(), std::set<std::wstring>{}) << c.name;
    }
    // Folders given from outside the work folder, or climbing out of it.
    const std::wstring folders[] = {sandbox, work + L"a\\..\\..\\", work + L"x/y\\", L"C:\\"};
    for (const std::wstring& folder : folders) {
        ZrStreamFile* source = new ZrStreamFile("data", L"x.mp3");
        ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, source, folder.c_str());
        source->Release();
        const wchar_t* real = nullptr;
        EXPECT_EQ(file->GetRealFileW(&real), 0u) << folder;
        file->Release();
        ExpectNothingOutsideWork();
    }
}

// A link at a level of an extraction folder (a plug-in may make one in the
// folder it is given) never leads the host's folders or files outside: no
// level is created in it and nothing is removed through it.
TEST_F(CloneableFileTest, LinksAtFolderLevelsNeverLeadOutOfTheWorkFolder) {
    const std::wstring victim = sandbox + L"victim";
    ASSERT_TRUE(ZrCreateFolders((victim + L"\\kept").c_str(), true));
    const std::wstring link = work + L"LINK";
    if (!PlantLink(link, victim, true))
        GTEST_SKIP() << "no links can be made here";
    TakeSnapshot();
    const std::wstring folders[] = {link + L"\\", link + L"\\sub\\", link + L"\\kept\\"};
    for (const std::wstring& folder : folders) {
        SCOPED_TRACE(testing::Message() << folder);
        ZrStreamFile* source = new ZrStreamFile("data", L"x.mp3");
        ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, source, folder.c_str());
        source->Release();
        const wchar_t* real = nullptr;
        EXPECT_EQ(file->GetRealFileW(&real), 0u);
        file->Release();
        EXPECT_FALSE(ZrCreateWorkFolderLevels(folder.c_str()));
        ZrRemoveWorkFolderLevels(folder.c_str());
        EXPECT_TRUE(Exists(victim + L"\\kept"));
        ExpectNothingOutsideWork();
    }
    RemovePlantedTree(link);
}

TEST_F(CloneableFileTest, ShortEmptyAndPlantedExtractionsAreNeverHandedOut) {
    const wchar_t* real = nullptr;
    // Empty: nothing to extract, and no second try.
    ZrStreamFile* empty = new ZrStreamFile("", L"empty.mpc");
    ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, empty, Folder(L"E").c_str());
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    EXPECT_EQ(empty->reads, 0);
    file->Release();
    empty->Release();

    // Short: the member claims more than it holds.
    ZrStreamFile* shortSource = new ZrStreamFile(Pattern(1000), L"short.mpc");
    shortSource->claimedSize = 5000;
    file = new ZrGixCloneableFile(nullptr, shortSource, Folder(L"S").c_str());
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    EXPECT_EQ(real, nullptr);
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
    // Nor is a short read kept as the whole file.
    const void* data = nullptr;
    uint64_t size = 7;
    EXPECT_EQ(file->GetBuffer(&data, &size), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    file->Release();
    shortSource->Release();

    // Planted: a file with the expected name that nobody extracted is never
    // read as the member and never deleted.
    const std::wstring folder = Folder(L"P");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring planted = folder + L"song.mpc";
    HANDLE handle = CreateFileW(planted.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    DWORD written = 0;
    WriteFile(handle, "PLANTED!", 8, &written, nullptr);
    CloseHandle(handle);
    ZrStreamFile* member = new ZrStreamFile("realdata", L"song.mpc");
    file = new ZrGixCloneableFile(nullptr, member, folder.c_str());
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    file->Release();
    member->Release();
    EXPECT_EQ(ReadFileBytes(planted.c_str()), "PLANTED!");

    // Aborted: the clone stops and its extraction is not made.
    ZrStreamFile* aborted = new ZrStreamFile(Pattern(500), L"a.mpc");
    file = new ZrGixCloneableFile(nullptr, aborted, Folder(L"A").c_str());
    EXPECT_EQ(file->Abort(), 1u);
    EXPECT_EQ(aborted->aborts, 1);
    char byte;
    EXPECT_EQ(file->Read(&byte, 1), 0u);
    EXPECT_EQ(file->Seek(0, GixSeekBegin), -1);
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    file->Release();
    aborted->Release();
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{L"P\\song.mpc"});
    ExpectNothingOutsideWork();
}

TEST_F(CloneableFileTest, WholeFileBufferIsACopyOfTheSource) {
    const std::string data = Pattern(70000);
    ZrStreamFile* source = new ZrStreamFile(data, L"b.bin");
    ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, source, nullptr);
    EXPECT_EQ(ReadAt(file, 100, 5), data.substr(100, 5));
    const void* buffer = nullptr;
    uint64_t size = 0;
    ASSERT_EQ(file->GetBuffer(&buffer, &size), 1u);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer), size), data);
    // The clone's position survives the source's move.
    char next[5];
    EXPECT_EQ(file->Read(next, 5), 5u);
    EXPECT_EQ(std::string(next, 5), data.substr(105, 5));
    file->Release();
    source->Release();
}

TEST_F(CloneableFileTest, AnsiPathOfANameOutsideTheCodePageIsACopy) {
    // U+4E2D is not in code page 1252; U+00E9 is not in 932; U+0101 is in
    // neither: the file name is not ANSI-safe under both.
    const std::wstring name = L"\u0101\u4E2D\u00E9.mpc";
    ZrStreamFile* source = new ZrStreamFile("ansi", name);
    ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, source, Folder(L"U").c_str());
    const char* ansi = nullptr;
    ASSERT_EQ(file->GetRealFileA(&ansi), 1u);
    const std::string path = ansi;
    const size_t marker = path.find("_u2a\\");
    ASSERT_NE(marker, std::string::npos) << path;
    const std::string copyName = path.substr(marker + 5);
    ASSERT_EQ(copyName.size(), 12u) << path;
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(copyName[i] >= 'A' && copyName[i] <= 'Z') << path;
    EXPECT_EQ(copyName.substr(8), ".mpc");
    HANDLE handle =
        CreateFileA(ansi, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    char bytes[4];
    DWORD read = 0;
    ReadFile(handle, bytes, 4, &read, nullptr);
    CloseHandle(handle);
    EXPECT_EQ(std::string(bytes, read), "ansi");
    const char* again = nullptr;
    EXPECT_EQ(file->GetRealFileA(&again), 1u);
    EXPECT_EQ(again, ansi);
    file->Release();
    source->Release();
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
    ExpectNothingOutsideWork();
}

}  // namespace
