/*
 * Checks creating folders with their parents and deleting folder trees, the settings folder among
 * them. The fixture makes a root folder in the temporary folder and removes it with
 * ZrDeleteFolderTree, itself one of the functions tested here. The settings test points the global
 * ZrSettingsFolder into that root for a while.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/settings/app_init.h"
#include "base/files/folders.h"

namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root = std::wstring(temp) + L"orvan_folders_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(root.c_str(), nullptr);
    }
    void TearDown() override { ZrDeleteFolderTree(root.c_str(), true); }
    static bool IsFolder(const std::wstring& path) {
        DWORD attributes = GetFileAttributesW(path.c_str());
        // The failure value has all bits set, the directory bit too, so it must be ruled out
        // first.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    static void Touch(const std::wstring& path) {
        CloseHandle(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    std::wstring root;
};

TEST_F(FoldersTest, CreateFoldersWithParents) {
    std::wstring deep = root + L"\\a\\b\\c";
    // With false the parents are not made, and a and b are missing here.
    EXPECT_FALSE(ZrCreateFolders(deep.c_str(), false));
    CreateDirectoryW((root + L"\\a").c_str(), nullptr);
    EXPECT_TRUE(ZrCreateFolders(deep.c_str(), true));
    EXPECT_TRUE(IsFolder(deep));
    // A folder that is already there counts as success.
    EXPECT_TRUE(ZrCreateFolders(deep.c_str(), false));
    // The dots are resolved, so this path names d\e.
    EXPECT_TRUE(ZrCreateFolders((root + L"\\x\\..\\d\\.\\e\\").c_str(), true));
    EXPECT_TRUE(IsFolder(root + L"\\d\\e"));
    EXPECT_FALSE(ZrCreateFolders(L"", true));
    // A file in the way stops the creation.
    Touch(root + L"\\file");
    EXPECT_FALSE(ZrCreateFolders((root + L"\\file\\sub").c_str(), true));
}

TEST_F(FoldersTest, DeleteFolderTree) {
    std::wstring tree = root + L"\\tree";
    CreateDirectoryW(tree.c_str(), nullptr);
    CreateDirectoryW((tree + L"\\sub").c_str(), nullptr);
    Touch(tree + L"\\a.txt");
    Touch(tree + L"\\sub\\b.txt");
    // With false only an empty folder is removed, as the last check of this test shows.
    EXPECT_FALSE(ZrDeleteFolderTree(tree.c_str(), false));
    EXPECT_TRUE(IsFolder(tree));
    // sub\.. resolves to the tree itself, so all of it goes, not just sub.
    EXPECT_TRUE(ZrDeleteFolderTree((tree + L"\\sub\\..").c_str(), true));
    EXPECT_FALSE(IsFolder(tree));
    CreateDirectoryW(tree.c_str(), nullptr);
    EXPECT_TRUE(ZrDeleteFolderTree(tree.c_str(), false));
}

TEST_F(FoldersTest, DeleteFolderTreeRefusesRootsAndEmptyPaths) {
    // Z:\tmp\.. is in the list because it names the drive's root once resolved.
    const wchar_t* refused[] = {L"", L"C:\\", L"C:", L"Z:\\tmp\\..", L"\\"};
    for (const wchar_t* path : refused)
        EXPECT_FALSE(ZrDeleteFolderTree(path, true)) << path;
    EXPECT_FALSE(ZrDeleteFolderTree(nullptr, true));
    EXPECT_TRUE(IsFolder(L"C:\\windows"));
}

TEST_F(FoldersTest, DeleteSettingsFolderRemovesItsTree) {
    ZrAppInit();
    wchar_t saved[MAX_PATH];
    // The folder is a global of the program, so its value is kept and put back before ZrAppDone.
    wcscpy(saved, ZrSettingsFolder);
    std::wstring settings = root + L"\\Tesmer's Soft\\Orvane Player\\";
    ASSERT_TRUE(ZrCreateFolders((settings + L"cache").c_str(), true));
    Touch(settings + L"cache\\x.ini");
    wcscpy(ZrSettingsFolder, settings.c_str());
    EXPECT_TRUE(ZrDeleteSettingsFolder());
    EXPECT_FALSE(IsFolder(settings));
    // Only the innermost folder of the settings path goes; its parent stays.
    EXPECT_TRUE(IsFolder(root + L"\\Tesmer's Soft"));
    // An empty settings path is refused.
    ZrSettingsFolder[0] = 0;
    EXPECT_FALSE(ZrDeleteSettingsFolder());
    wcscpy(ZrSettingsFolder, saved);
    ZrAppDone();
}

}  // namespace
