/*
 * Checks the questions asked about files and folders on disk, and whether a number received as a
 * drop handle is a usable drop. The fixture makes a folder with one empty file for the tests of
 * existence, time and long names. The drop test builds its memory blocks with Head, Wide and
 * DropBlock, passes each to ZrIsDropHandle, and asks for the number of names only where a drop is
 * expected.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <cstring>
#include <string>

#include "base/files/file_queries.h"

namespace {

class FileQueriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"orvan_files_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        file = folder + L"\\song.nsf";
        // CREATE_ALWAYS also accepts a file left behind by an earlier run that had the same
        // process id.
        CloseHandle(
            CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    void TearDown() override {
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring folder, file;
};

TEST_F(FileQueriesTest, FileAndFolderTests) {
    // A suffix such as ::0003 is not part of the name on disk. The answer is that of the file
    // before it, so song.nsf::0003 exists and missing.nsf::0001 does not.
    const struct {
        std::wstring path;
        bool file;
        bool folder;
    } cases[] = {
        {file, true, false},
        {file + L"::0003", true, false},
        {folder, false, true},
        {folder + L"\\missing.nsf", false, false},
        {folder + L"\\missing.nsf::0001", false, false},
        {L"", false, false},
        {L"Q:\\no drive\\x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZrFileExists(c.path.c_str()), c.file) << c.path;
        EXPECT_EQ(ZrFolderExists(c.path.c_str()), c.folder) << c.path;
    }
    EXPECT_FALSE(ZrFileExists(nullptr));
    EXPECT_FALSE(ZrFolderExists(nullptr));
}

TEST_F(FileQueriesTest, FileTime) {
    FILETIME time = {1, 1};
    EXPECT_TRUE(ZrGetFileTime(file.c_str(), &time));
    EXPECT_NE(time.dwHighDateTime, 0u);
    // time still holds the result of the first call, so the zeros checked below must have been
    // written by the failing one.
    EXPECT_FALSE(ZrGetFileTime((folder + L"\\missing").c_str(), &time));
    EXPECT_EQ(time.dwLowDateTime, 0u);
    EXPECT_EQ(time.dwHighDateTime, 0u);
}

TEST_F(FileQueriesTest, LongPathNameIsBoundedAndTerminated) {
    wchar_t buffer[MAX_PATH];
    // The size is given in bytes, 520 for this buffer of 260 characters.
    EXPECT_EQ(std::wstring(ZrGetLongPathName(buffer, file.c_str(), sizeof(buffer))).size(),
              file.size());
    wchar_t small[8];
    // The path does not fit in 8 characters, and the result is then empty instead of cut.
    EXPECT_STREQ(ZrGetLongPathName(small, file.c_str(), sizeof(small)), L"");
    EXPECT_STREQ(ZrGetLongPathName(buffer, (folder + L"\\missing").c_str(), sizeof(buffer)), L"");
}

}  // namespace

namespace {

// A block as GlobalAlloc gives it, holding head then names (bytes as given).
HGLOBAL DropBlock(UINT flags, const DROPFILES& head, const std::string& names, SIZE_T extra = 0) {
    HGLOBAL block = GlobalAlloc(flags, sizeof(DROPFILES) + names.size() + extra);
    // A moveable block's handle is not its address, so the memory is reached through GlobalLock,
    // which serves fixed blocks too.
    char* bytes = static_cast<char*>(GlobalLock(block));
    memcpy(bytes, &head, sizeof(head));
    // The names go right behind the head whatever head.pFiles says, which lets a case give an
    // offset that does not match.
    memcpy(bytes + sizeof(DROPFILES), names.data(), names.size());
    GlobalUnlock(block);
    return block;
}

// Gives the bytes of text as they lie in memory. The length comes from size(), so zeros between
// and after the names are kept.
std::string Wide(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// offset counts bytes from the start of the block to the first name; wide tells UTF-16 names from
// ANSI ones.
DROPFILES Head(DWORD offset, bool wide) {
    DROPFILES head = {};
    head.pFiles = offset;
    head.fWide = wide;
    return head;
}

}  // namespace

// A drop is read only when it is one: a block of this process whose list of
// absolute names lies whole inside it. Any program can post WM_DROPFILES
// with any number, which the system's reading took as a pointer (a page
// fault, or memory of the program read as names).
TEST(DropHandle, OnlyABlockOfThisProcessHoldingAWholeListIsADrop) {
    // The head takes 20 bytes, so a list can begin at offset 20 at the earliest. Offset 4 would
    // read the head itself as names, and a block made with 8 bytes is too small for a head.
    const DWORD names = sizeof(DROPFILES);
    // The length is given because the string would otherwise end at the first zero: 14 + 1 + 17 +
    // 2 characters and the literal's own terminator make 35.
    const std::string wideTwo =
        Wide(std::wstring(L"C:\\music\\a.mpc\0\\\\srv\\share\\b.mpc\0\0", 35));
    struct Case {
        const char* name;
        HGLOBAL block;
        bool drop;
        int count;
    } cases[] = {
        {"two wide names (moveable)", DropBlock(GHND, Head(names, true), wideTwo), true, 2},
        {"two wide names (fixed)", DropBlock(GMEM_FIXED, Head(names, true), wideTwo), true, 2},
        {"an ANSI name", DropBlock(GHND, Head(names, false), std::string("C:\\a.mpc\0\0", 10)),
         true, 1},
        {"the list beyond the block", DropBlock(GHND, Head(names + 4096, true), wideTwo), false, 0},
        {"the list inside the head", DropBlock(GHND, Head(4, true), wideTwo), false, 0},
        {"no terminator", DropBlock(GHND, Head(names, true), Wide(L"C:\\music\\a.mpc")), false, 0},
        {"no name", DropBlock(GHND, Head(names, true), Wide(std::wstring(L"\0\0", 2))), false, 0},
        {"a relative name", DropBlock(GHND, Head(names, true), Wide(std::wstring(L"a.mpc\0\0", 7))),
         false, 0},
        {"a block too small for the head", GlobalAlloc(GHND, 8), false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ZrIsDropHandle(static_cast<HDROP>(test.block)), test.drop);
        if (test.drop)
            EXPECT_EQ(ZrDragQueryCount(static_cast<HDROP>(test.block)), test.count);
        // The queries do not take the block over, so the test frees it, drop or not.
        GlobalFree(test.block);
    }

    // Numbers that are no block of this process: a whole list in a page of
    // its own (and a place inside it), small numbers, the top of memory and
    // an address where nothing is mapped.
    char* page =
        static_cast<char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(page, nullptr);
    const DROPFILES head = Head(names, true);
    // The page gets the same head and list as the accepted blocks, so its content gives no reason
    // to refuse it; only where the memory comes from differs.
    memcpy(page, &head, sizeof(head));
    memcpy(page + names, wideTwo.data(), wideTwo.size());
    // Reserved but not committed, the range cannot be given to another allocation during the test,
    // and reading it would fault.
    char* reserved = static_cast<char*>(VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS));
    const struct {
        const char* name;
        void* number;
    } foreign[] = {
        {"a page with a list", page},
        {"a page's middle", page + 64},
        {"small", reinterpret_cast<void*>(0x10)},
        {"minus one", reinterpret_cast<void*>(-1)},
        {"unmapped", reserved + 4096},
    };
    for (const auto& test : foreign) {
        SCOPED_TRACE(test.name);
        EXPECT_FALSE(ZrIsDropHandle(static_cast<HDROP>(test.number)));
    }
    // MEM_RELEASE needs size 0 and the very address that VirtualAlloc returned.
    VirtualFree(reserved, 0, MEM_RELEASE);
    VirtualFree(page, 0, MEM_RELEASE);
}
