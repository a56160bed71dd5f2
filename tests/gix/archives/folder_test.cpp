// The folder object over disk folders and an in-test archive chain, path
// resolution, and the CD track file.
#include "gix/files/folder.h"

#include <string>
#include <vector>

#include "gix/files/arc_index.h"
#include "gix/files/cda_file.h"
#include "gix/abi/gix_file.h"
#include "tests/gix/archives/archive_test_support.h"

namespace {

// Pins down how ZrGixFolder turns a base and a relative path into one full path, and then lists
// and opens entries through such paths. The same folder calls run over an in-memory archive table
// and over real directories, so both must agree on slashes, depth and name sizes. CD tracks are
// checked apart, as files that have a name and a real path but no bytes. Objects are reference
// counted: what OpenFile, OpenFolder or Clone hands out is released by the test. Sizes passed and
// returned for names are in bytes, not characters.
TEST(ZrGixFolder, ResolvesRelativePaths) {
    struct Case {
        const wchar_t* base;
        const wchar_t* relative;
        const wchar_t* full;
    };
    // A ".." drops one level, and the root of an archive counts as a level: from "C:/a.zip>d/e/",
    // "../../f" drops "e/" and "d/" to give "C:/a.zip>f", while from "C:/m/a.zip>" one ".." drops
    // the archive itself. Climbing above the drive gives an empty path. Trailing dots of a name
    // are cut, so "x..." becomes "x".
    const Case cases[] = {
        {L"C:/a.zip>dir/", L"../x.mp3", L"C:/a.zip>x.mp3"},
        {L"C:/m/a.zip>", L"../b.mp3", L"C:/m/b.mp3"},
        {L"C:/a/", L"/x.mp3", L"C:/x.mp3"},
        {L"C:/a/", L"../../x", L""},
        {L"C:/a/", L"b./c", L"C:/a/b/c"},
        {L"C:/a/", L"//server/share//x", L"//server/share/x"},
        {L"C:/a/", L"", L"C:/a/"},
        {L"C:/a/", L"sub\\.\\x.mp3", L"C:/a/sub/x.mp3"},
        {L"C:/a/", L"D:\\y.mp3", L"D:/y.mp3"},
        {L"C:/a/", L"x...", L"C:/a/x"},
        {L"C:/a/", L"b//c", L"C:/a/b/c"},
        {L"C:/a.zip>d/e/", L"../../f", L"C:/a.zip>f"},
        {L"C:/a/", L"http://host/x.php", L"http://host/x.php"},
    };
    for (const Case& c : cases) {
        wchar_t full[MAX_PATH];
        ZrGixFolder::ResolvePath(full, c.base, c.relative);
        EXPECT_STREQ(full, c.full) << c.base << " + " << c.relative;
    }
}

TEST(ZrGixCdaFile, TrackPaths) {
    struct Case {
        const wchar_t* path;
        uint32_t ok;
        const wchar_t* name;
        const wchar_t* real;
    };
    // Track numbers end at 99, and an empty number counts as 0. 4294967301 is 2^32 + 5, so a
    // parser that let a 32-bit number wrap would take it for track 5.
    const Case cases[] = {
        {L"E:\\::AudioCD::05", 1, L"Track05.cda", L"E:\\Track05.cda"},
        {L"E:\\::AudioCD::", 1, L"Track00.cda", L"E:\\Track00.cda"},
        {L"E:\\::AudioCD::99", 1, L"Track99.cda", L"E:\\Track99.cda"},
        {L"E:\\::AudioCD::100", 0, L"", nullptr},
        {L"E:\\::AudioCD::4294967301", 0, L"", nullptr},
        {L"E:\\Track05.cda", 0, L"", nullptr},
    };
    for (const Case& c : cases) {
        ZrGixCdaFile* file = new ZrGixCdaFile;
        EXPECT_EQ(file->SetPath(c.path), c.ok) << c.path;
        // The "x" makes a refused path prove that GetFileName writes an empty string and does not
        // just leave the buffer alone.
        wchar_t name[32] = L"x";
        file->GetFileName(name, sizeof(name));
        EXPECT_STREQ(name, c.name) << c.path;
        const wchar_t* real = nullptr;
        EXPECT_EQ(file->GetRealFileW(&real), c.ok) << c.path;
        if (c.real) {
            EXPECT_STREQ(real, c.real);
        }
        // A track is a name and a path only, so reading, seeking and size give the same answers
        // for accepted and refused paths.
        char byte;
        EXPECT_EQ(file->Read(&byte, 1), 0u);
        EXPECT_EQ(file->Seek(0, 0), -1);
        EXPECT_EQ(file->GetSize(), 0);
        file->Release();
    }
    IGixFolder* folder = new ZrGixCdaFolder;
    wchar_t text[8] = L"x";
    EXPECT_EQ(folder->GetName(text, sizeof(text)), 0u);
    EXPECT_STREQ(text, L"");
    EXPECT_EQ(folder->EnumEntries(0, text, sizeof(text), 0), 0u);
    // Starts as a non-null dummy so that the check below proves that a failed OpenFile resets the
    // caller's pointer to null.
    IGixFile* file = reinterpret_cast<IGixFile*>(1);
    EXPECT_EQ(folder->OpenFile(L"x", &file), 0u);
    EXPECT_EQ(file, nullptr);
    folder->Release();
}

class FolderTest : public WorkFolderTest {
protected:
    std::wstring Entry(IGixFolder* folder, uint32_t index, uint32_t depth) {
        wchar_t name[MAX_PATH];
        const uint32_t needed = folder->EnumEntries(index, name, sizeof(name), depth);
        return needed ? std::wstring(name) : L"<none>";
    }
};

TEST_F(FolderTest, AFolderInsideAnArchiveChain) {
    // Only files are in the table. The "sub/" entry expected below is derived from "dir/sub/x.mp3"
    // and takes that member's place in archive order, between a.mp3 and b.mp3.
    ZrTableArchive* archive = new ZrTableArchive(
        {{L"dir/a.mp3", "aa"}, {L"dir/sub/x.mp3", "xx"}, {L"dir/b.mp3", "bb"}, {L"top.mp3", "tt"}});
    ZrArcIndex* index = new ZrArcIndex(archive, nullptr);
    // The index goes on reading the archive after this, so it must hold a reference of its own.
    archive->Release();
    // One index for the one ">" in the path, then a null as the end of the chain.
    ZrArcIndex* chain[] = {index, nullptr};

    ZrGixFolder* folder = new ZrGixFolder;
    ASSERT_EQ(folder->Init(chain, L"C:\\music\\a.tar>dir\\"), 1u);
    EXPECT_STREQ(folder->GetPath(), L"C:/music/a.tar>dir/");
    wchar_t name[16];
    // Three characters and the terminator, at two bytes each, make 8.
    EXPECT_EQ(folder->GetName(name, sizeof(name)), 8u);
    EXPECT_STREQ(name, L"dir");
    EXPECT_EQ(Entry(folder, 0, 0), L"a.mp3");
    EXPECT_EQ(Entry(folder, 1, 0), L"sub/");
    EXPECT_EQ(Entry(folder, 2, 0), L"b.mp3");
    EXPECT_EQ(Entry(folder, 3, 0), L"<none>");
    // Depth 1 also lists what lies in "sub/", straight after it, so index 2 is now "sub/x.mp3"
    // where depth 0 had "b.mp3".
    EXPECT_EQ(Entry(folder, 2, 1), L"sub/x.mp3");
    EXPECT_EQ(Entry(folder, 8192, 9), L"<none>");

    IGixFile* file = nullptr;
    ASSERT_EQ(folder->OpenFile(L"sub/x.mp3", &file), 1u);
    char bytes[2];
    EXPECT_EQ(file->Read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "xx");
    file->Release();
    ASSERT_EQ(folder->OpenFile(L"../top.mp3", &file), 1u);
    file->Release();
    // In turn: a folder is not a file; three levels up leave "dir/", the archive and "music/"; no
    // such member; and "a.tar" is looked for inside "dir/", not beside it.
    const wchar_t* refused[] = {L"sub/", L"../../../x.mp3", L"missing.mp3", L"a.tar>y.mp3"};
    for (const wchar_t* text : refused)
        EXPECT_EQ(folder->OpenFile(text, &file), 0u) << text;

    IGixFolder* same = nullptr;
    ASSERT_EQ(folder->OpenFolder(L"./", &same), 1u);
    // A path that leads back to the folder gives the same object with one more reference, so the
    // release below must not end the folder, which is used again.
    EXPECT_EQ(same, folder);
    same->Release();
    IGixFolder* sub = nullptr;
    ASSERT_EQ(folder->OpenFolder(L"sub/", &sub), 1u);
    EXPECT_EQ(Entry(sub, 0, 0), L"x.mp3");
    sub->Release();
    IGixFolder* root = nullptr;
    ASSERT_EQ(folder->OpenFolder(L"..\\", &root), 1u);
    // The root of an archive is named after the archive without its extension: "a" and the
    // terminator take 4 bytes.
    EXPECT_EQ(root->GetName(name, sizeof(name)), 4u);
    EXPECT_STREQ(name, L"a");
    EXPECT_EQ(Entry(root, 0, 0), L"dir/");
    EXPECT_EQ(Entry(root, 1, 0), L"top.mp3");
    root->Release();
    EXPECT_EQ(folder->OpenFolder(L"nowhere/", &sub), 0u);
    folder->Release();

    folder = new ZrGixFolder;
    // After a failed Init the object must still answer calls, with no entries, and is released as
    // usual.
    EXPECT_EQ(folder->Init(chain, L"C:/music/a.tar>missing/"), 0u);
    EXPECT_EQ(folder->EnumEntries(0, name, sizeof(name), 0), 0u);
    folder->Release();
    folder = new ZrGixFolder;
    // A path with ">" cannot be opened without the chain of indexes for it.
    EXPECT_EQ(folder->Init(nullptr, L"C:/music/a.tar>dir/"), 0u);
    folder->Release();
    // The chain was handed to a second folder after the first was gone, so the test keeps its own
    // reference until here.
    index->Release();
}

TEST_F(FolderTest, AFolderOnDisk) {
    const std::wstring disk = sandbox + L"disk\\";
    // CreateDirectoryW makes one level at a time, so the parent comes before "sub", and both
    // before the files.
    CreateDirectoryW(disk.c_str(), nullptr);
    CreateDirectoryW((disk + L"sub").c_str(), nullptr);
    for (const wchar_t* name : {L"a.mp3", L"sub\\b.mp3"}) {
        // The handle is opened without sharing and must be closed at once, or the folder could not
        // open the file later.
        CloseHandle(
            CreateFileW((disk + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    }
    ZrGixFolder* folder = new ZrGixFolder;
    // Given the path of a file, Init takes the folder that holds it.
    ASSERT_EQ(folder->Init(nullptr, (disk + L"a.mp3").c_str()), 1u);
    std::vector<std::wstring> names = {Entry(folder, 0, 0), Entry(folder, 1, 0)};
    // The test does not rely on the order in which the disk lists entries, so it sorts before
    // comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.mp3", L"sub/"}));
    EXPECT_EQ(Entry(folder, 2, 0), L"<none>");
    names = {Entry(folder, 0, 1), Entry(folder, 1, 1), Entry(folder, 2, 1)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a.mp3", L"sub/", L"sub/b.mp3"}));
    IGixFile* file = nullptr;
    ASSERT_EQ(folder->OpenFile(L"sub\\b.mp3", &file), 1u);
    IGixFile* clone = nullptr;
    EXPECT_EQ(file->Clone(&clone), 1u);  // a cloneable file over the disk file
    clone->Release();
    file->Release();
    folder->Release();

    // A drive root's name, and a folder that does not exist.
    folder = new ZrGixFolder;
    folder->Init(nullptr, L"C:\\");
    wchar_t name[8];
    // The colon of a drive root becomes "$" in its name: "C$" and the terminator take 6 bytes.
    EXPECT_EQ(folder->GetName(name, sizeof(name)), 6u);
    EXPECT_STREQ(name, L"C$");
    folder->Release();
    folder = new ZrGixFolder;
    EXPECT_EQ(folder->Init(nullptr, (sandbox + L"none\\").c_str()), 0u);
    folder->Release();
}

}  // namespace
