// Item-ID list helpers on hand-built lists, and the shell folder helpers on
// files of a temporary folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "base/shell/shell_items.h"

namespace {

// A list of items of the given sizes; every data byte holds its item's number.
std::vector<BYTE> MakeList(const std::vector<int>& sizes) {
    // Each item starts with its size in two bytes, low byte first, which counts those two bytes as
    // well; a size of zero ends the list. Sizes must lie between 2 and 255. {4, 6} gives 04 00 01
    // 01, then 06 00 02 02 02 02, then 00 00.
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < sizes.size(); ++i) {
        bytes.push_back(static_cast<BYTE>(sizes[i]));
        bytes.push_back(0);
        bytes.insert(bytes.end(), sizes[i] - 2, static_cast<BYTE>(i + 1));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Only a view of the vector's bytes: it must not be freed, and it is valid until the vector
// changes or goes.
LPITEMIDLIST AsList(std::vector<BYTE>& bytes) {
    return reinterpret_cast<LPITEMIDLIST>(bytes.data());
}

// Copies a list whose length is not known by walking from size to size up to the zero one. The end
// at p + 2 takes in the terminator, so results compare equal to MakeList's bytes. The list must
// not be null.
std::vector<BYTE> ListBytes(LPCITEMIDLIST list) {
    const BYTE* start = reinterpret_cast<const BYTE*>(list);
    const BYTE* p = start;
    while (reinterpret_cast<const SHITEMID*>(p)->cb)
        p += reinterpret_cast<const SHITEMID*>(p)->cb;
    return std::vector<BYTE>(start, p + 2);
}

TEST(ItemIdLists, CopyConcatPrependAndWalk) {
    std::vector<BYTE> ab = MakeList({4, 6});
    std::vector<BYTE> c = MakeList({5});

    LPITEMIDLIST first = ZrPidlCopyFirst(AsList(ab));
    EXPECT_EQ(ListBytes(first), MakeList({4}));
    CoTaskMemFree(first);
    EXPECT_EQ(ZrPidlCopyFirst(nullptr), nullptr);

    LPITEMIDLIST joined = ZrPidlConcat(AsList(ab), AsList(c));
    // Built by joining bytes, since MakeList({4, 6, 5}) would fill the third item with 3 while c's
    // item holds 1. The first list's terminator is cut off and c's is kept: 12 - 2 + 7 = 17 bytes.
    std::vector<BYTE> expected = MakeList({4, 6});
    expected.resize(expected.size() - 2);
    expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_EQ(ListBytes(joined), expected);
    CoTaskMemFree(joined);

    LPITEMIDLIST alone = ZrPidlConcat(nullptr, AsList(c));
    EXPECT_EQ(ListBytes(alone), c);
    CoTaskMemFree(alone);
    // Two null lists give an allocated list holding just the terminator, not null, so it is freed
    // like the others.
    LPITEMIDLIST empty = ZrPidlConcat(nullptr, nullptr);
    EXPECT_EQ(ListBytes(empty), MakeList({}));
    CoTaskMemFree(empty);

    // Prepend reallocates the list with the prefix's items in front.
    LPITEMIDLIST own = ZrPidlCopyFirst(AsList(c));
    // The call takes over own, so only the returned list is freed afterwards.
    LPITEMIDLIST prepended = ZrPidlPrepend(AsList(ab), own);
    EXPECT_EQ(ListBytes(prepended), expected);
    CoTaskMemFree(prepended);
    LPITEMIDLIST fresh = ZrPidlPrepend(AsList(c), nullptr);
    EXPECT_EQ(ListBytes(fresh), c);
    CoTaskMemFree(fresh);

    // The walk returns pointers into ab, so nothing here is freed. After the last item it yields
    // the terminator, whose size is 0, and only a step from there gives null.
    LPITEMIDLIST second = ZrPidlNext(AsList(ab));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->mkid.cb, 6);
    LPITEMIDLIST end = ZrPidlNext(second);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->mkid.cb, 0);
    EXPECT_EQ(ZrPidlNext(end), nullptr);
}

// Makes a temporary folder with two files, then binds to it through the desktop folder.
// folderList_ is absolute, starting at the desktop, while the lists in items_ are relative to
// shell_: index 0 is a.txt and index 1 is b.txt.
class ShellFolderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder_ = std::wstring(temp) + L"orvan_shell_test";
        CreateDirectoryW(folder_.c_str(), nullptr);
        // The files must exist before the loop below asks the shell to parse their names.
        for (const wchar_t* name : {L"a.txt", L"b.txt"}) {
            HANDLE file = CreateFileW((folder_ + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, 0, nullptr);
            CloseHandle(file);
        }
        IShellFolder* desktop = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetDesktopFolder(&desktop)));
        ASSERT_TRUE(SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, folder_.data(), nullptr,
                                                        &folderList_, nullptr)));
        ASSERT_TRUE(SUCCEEDED(desktop->BindToObject(folderList_, nullptr, IID_IShellFolder,
                                                    reinterpret_cast<void**>(&shell_))));
        desktop->Release();
        for (const wchar_t* name : {L"a.txt", L"b.txt"}) {
            LPITEMIDLIST item = nullptr;
            // ParseDisplayName takes a writable string, so the literal is copied first.
            std::wstring text = name;
            ASSERT_TRUE(SUCCEEDED(
                shell_->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &item, nullptr)));
            items_.push_back(item);
        }
    }
    // Also runs when an ASSERT in SetUp stopped halfway, so members may still be null;
    // CoTaskMemFree accepts that, and shell_ is checked. The shell objects go before
    // CoUninitialize, and the files before the folder, which can be removed only when empty.
    void TearDown() override {
        for (LPITEMIDLIST item : items_)
            CoTaskMemFree(item);
        if (shell_)
            shell_->Release();
        CoTaskMemFree(folderList_);
        DeleteFileW((folder_ + L"\\a.txt").c_str());
        DeleteFileW((folder_ + L"\\b.txt").c_str());
        RemoveDirectoryW(folder_.c_str());
        CoUninitialize();
    }

    std::wstring folder_;
    LPITEMIDLIST folderList_ = nullptr;
    IShellFolder* shell_ = nullptr;
    std::vector<LPITEMIDLIST> items_;
};

TEST_F(ShellFolderTest, DisplayNamesOfItems) {
    wchar_t name[MAX_PATH];
    ZrShellGetDisplayName(shell_, items_[1], SHGDN_INFOLDER | SHGDN_FORPARSING, name, sizeof(name));
    EXPECT_STREQ(name, L"b.txt");
    // Sizes are given in bytes: 8 bytes hold three characters and the terminator, so "b.txt" is
    // cut to "b.t".
    wchar_t small[4];
    ZrShellGetDisplayName(shell_, items_[1], SHGDN_INFOLDER | SHGDN_FORPARSING, small,
                          sizeof(small));
    EXPECT_STREQ(small, L"b.t");
    // Without a folder the old content must be replaced by an empty string, not left in place.
    ZrShellGetDisplayName(nullptr, items_[1], SHGDN_NORMAL, name, sizeof(name));
    EXPECT_STREQ(name, L"");
}

// A null item sorts before a real one and two nulls are equal. Without a folder nobody can be
// asked, so even different items compare as 0.
TEST_F(ShellFolderTest, CompareIdsHandlesNullsAndAsksTheFolder) {
    EXPECT_EQ(ZrShellCompareIds(shell_, nullptr, nullptr), 0);
    EXPECT_EQ(ZrShellCompareIds(shell_, items_[0], items_[0]), 0);
    EXPECT_EQ(ZrShellCompareIds(nullptr, items_[0], items_[1]), 0);
    EXPECT_EQ(ZrShellCompareIds(shell_, nullptr, items_[1]), -1);
    EXPECT_EQ(ZrShellCompareIds(shell_, items_[0], nullptr), 1);
    EXPECT_LT(ZrShellCompareIds(shell_, items_[0], items_[1]), 0);
    EXPECT_GT(ZrShellCompareIds(shell_, items_[1], items_[0]), 0);
}

TEST_F(ShellFolderTest, IconIndexOfAnAbsoluteList) {
    EXPECT_EQ(ZrShellGetIconIndex(nullptr, SHGFI_SYSICONINDEX), -1);
    // An item's own list means something only within its folder. The icon lookup needs the path
    // from the desktop, so the folder's list is put in front.
    LPITEMIDLIST absolute = ZrPidlConcat(folderList_, items_[0]);
    EXPECT_GE(ZrShellGetIconIndex(absolute, SHGFI_SYSICONINDEX | SHGFI_SMALLICON), 0);
    CoTaskMemFree(absolute);
}

}  // namespace
