// The media path resolver over play items that need no archive plug-in: a
// loose file in its folder, a CD track, an HTTP address, a dot file and a
// missing file; and the small file-or-member source.
#include "gix/files/arc_node.h"

#include <string>

#include "gix/files/folder.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "tests/gix/archives/archive_test_support.h"

namespace {

// Resolves play items that lie directly on disk, on a CD or at an HTTP address, and checks what a
// node hands out for them. SetUp writes three small files, one with a leading dot, into a folder
// that the tests share through its path. Resolve runs the whole route from container and member to
// an open file and its folder, and copies the results out. The other tests call the node and the
// small source directly, to check which state survives a second open, a failed selection or a
// clear.
class ResolverTest : public WorkFolderTest {
protected:
    void SetUp() override {
        WorkFolderTest::SetUp();
        disk = sandbox + L"disk\\";
        CreateDirectoryW(disk.c_str(), nullptr);
        Write(L"a.bin", "first file");
        Write(L"b.bin", "second");
        Write(L".hidden.bin", "hidden");
        // Taken after the files are written, so that they belong to the starting state and do not
        // count as changes.
        TakeSnapshot();
    }
    // Writes just the bytes of the string, with no terminator or line end, so the sizes expected
    // later are the text lengths: 10 for "first file", 6 for "second". The disk folder must exist
    // already.
    void Write(const wchar_t* name, const std::string& bytes) {
        HANDLE file = CreateFileW((disk + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    // Ends with a backslash, so names are appended directly and the path can be compared with the
    // node's key.
    std::wstring disk;
};

// The defaults are what a failed resolve returns; the other fields mean something only when opened
// is true.
struct Resolved {
    bool opened = false;
    std::string head;
    uint64_t size = 0;
    std::wstring fileName;
    std::wstring folderName;
    std::wstring realPath;
};

// Opens in two steps, first the member in the node, then its file and folder, and releases those
// two only if the second step succeeded. Texts are copied into strings before the release, so the
// result does not depend on the objects.
Resolved Resolve(const std::wstring& container, const std::wstring& member) {
    Resolved out;
    ZrArcNode* node = new ZrArcNode;
    if (node->OpenMember(container.c_str(), member.c_str())) {
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        if (node->OpenFileAndFolder(&file, &folder, node->GetMemberSize())) {
            out.opened = true;
            out.size = uint64_t(file->GetSize());
            char bytes[32];
            // Read fills the buffer and returns the count before assign copies, so the head is as
            // long as what was read: 6 bytes for "second", none for a CD track.
            out.head.assign(bytes, file->Read(bytes, sizeof(bytes)));
            wchar_t name[MAX_PATH];
            file->GetFileName(name, sizeof(name));
            out.fileName = name;
            folder->GetName(name, sizeof(name));
            out.folderName = name;
            const wchar_t* real = nullptr;
            // The pointer comes from the file object, so the path is copied while the file is
            // still held.
            if (file->GetRealFileW(&real))
                out.realPath = real;
            file->Release();
            folder->Release();
        }
    }
    // The node is released on failure too, since it exists whether or not the item opened.
    node->Release();
    return out;
}

TEST_F(ResolverTest, PlayItemsWithoutArchives) {
    struct Case {
        std::wstring container;
        bool opened;
        std::string head;
        uint64_t size;
        std::wstring fileName;
        std::wstring folderName;
        std::wstring realPath;
    };
    // "A.BIN" opens but is reported as "a.bin": matching ignores case, and names come from the
    // listing, not from the request. A CD track opens without a drive being read, with size 0 and
    // an empty folder name.
    const Case cases[] = {
        {disk + L"b.bin", true, "second", 6, L"b.bin", L"disk", disk + L"b.bin"},
        {disk + L"A.BIN", true, "first file", 10, L"a.bin", L"disk", disk + L"a.bin"},
        {L"E:\\::AudioCD::07", true, "", 0, L"Track07.cda", L"", L"E:\\Track07.cda"},
        {L"E:\\::AudioCD::100", false, "", 0, L"", L"", L""},
        {disk + L".hidden.bin", false, "", 0, L"", L"", L""},  // never slot 0 of the folder instead
        {disk + L"missing.bin", false, "", 0, L"", L"", L""},
        {L"http://host/x.bin", false, "", 0, L"", L"", L""},
        {L"http://host/radio.php", false, "", 0, L"", L"", L""},
    };
    for (const Case& c : cases) {
        // With an empty member, the container path is itself the item to play.
        const Resolved got = Resolve(c.container, L"");
        EXPECT_EQ(got.opened, c.opened) << c.container;
        if (!c.opened)
            continue;
        EXPECT_EQ(got.head, c.head) << c.container;
        EXPECT_EQ(got.size, c.size) << c.container;
        EXPECT_EQ(got.fileName, c.fileName) << c.container;
        EXPECT_EQ(got.folderName, c.folderName) << c.container;
        EXPECT_EQ(got.realPath, c.realPath) << c.container;
    }
    ExpectNothingOutsideWork();
}

TEST_F(ResolverTest, ANodeKeepsItsFolderAndWalksIt) {
    ZrArcNode* node = new ZrArcNode;
    ASSERT_TRUE(node->Open((disk + L"a.bin").c_str()));
    EXPECT_TRUE(node->IsSmall());
    // The key is the folder, not the file, which is why opening b.bin further down counts as the
    // same container.
    EXPECT_EQ(std::wstring(node->GetKey()), disk);
    wchar_t text[MAX_PATH];
    EXPECT_EQ(std::wstring(node->GetFullPath(text, sizeof(text))), disk + L"a.bin");
    EXPECT_EQ(std::wstring(node->GetMemberPath(text, sizeof(text))), L"a.bin");
    EXPECT_EQ(node->GetMemberSize(), 10u);
    SYSTEMTIME time;
    EXPECT_TRUE(node->GetMemberTime(&time));
    // The file was written in SetUp, so the year only has to be plausible; a time that was never
    // filled in would hardly pass.
    EXPECT_GE(time.wYear, 2020);
    // The same folder again keeps the listing and the selection; another file
    // of it is selected by name.
    ASSERT_TRUE(node->Open((disk + L"b.bin").c_str()));
    EXPECT_EQ(std::wstring(node->GetMemberPath(text, sizeof(text))), L"a.bin");
    ASSERT_TRUE(node->SelectMember(L"b.bin"));
    char head[16];
    // The buffer has room for 16 bytes, but the count returned is that of the bytes present, 6 for
    // "second".
    EXPECT_EQ(node->ReadHead(head, sizeof(head)), 6u);
    EXPECT_FALSE(node->SelectMember(L".hidden.bin"));
    // A selection that fails must leave the former one in place.
    EXPECT_EQ(std::wstring(node->GetMemberPath(text, sizeof(text))), L"b.bin");
    // HasMember ignores case, as opening does.
    EXPECT_TRUE(node->HasMember(L"A.bin"));
    EXPECT_FALSE(node->HasMember(L"c.bin"));
    // A buffer the key alone fills gives an empty full path.
    EXPECT_STREQ(node->GetFullPath(text, int(disk.size() * sizeof(wchar_t))), L"");

    // Walking the folder visits each listed file once.
    ASSERT_TRUE(node->SelectFirstInFolder());
    // Starts with the first selection because the loop moves on before it inserts. The set makes
    // the comparison independent of disk order; the dot file must not turn up in it.
    std::set<std::wstring> seen = {node->GetMemberPath(text, sizeof(text))};
    while (node->SelectNextInFolder())
        seen.insert(node->GetMemberPath(text, sizeof(text)));
    EXPECT_EQ(seen, (std::set<std::wstring>{L"a.bin", L"b.bin"}));
    // A cleared node stays usable: it reports no size and no bytes and refuses to open a file,
    // until it is released.
    node->Clear();
    EXPECT_EQ(node->GetMemberSize(), 0u);
    EXPECT_EQ(node->ReadHead(head, sizeof(head)), 0u);
    IGixFile* file = nullptr;
    EXPECT_FALSE(node->OpenFile(&file, 0));
    node->Release();
}

TEST_F(ResolverTest, SourceGivesSizeAndHead) {
    ZrGixSource source;
    // The container is a loose file here, so the member name has no effect.
    ASSERT_TRUE(source.Open((disk + L"a.bin").c_str(), L"ignored"));
    EXPECT_EQ(source.GetSize(), 10u);
    char head[5];
    EXPECT_EQ(source.ReadHead(head, 5), 5u);
    // Five bytes fill the buffer without a terminator, so the string needs an explicit length.
    EXPECT_EQ(std::string(head, 5), "first");
    // A failed Open also drops the file opened before, so size and head fall back to 0 instead of
    // still describing a.bin.
    EXPECT_FALSE(source.Open((disk + L"none.bin").c_str(), L""));
    EXPECT_EQ(source.GetSize(), 0u);
    EXPECT_EQ(source.ReadHead(head, 5), 0u);
}

}  // namespace
