#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "base/files/folders.h"
#include "base/text/string_table.h"
#include "base/files/temp_folder.h"
#include "tests/base/threads/random_seed.h"

namespace {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrAppInit();
        ZrStringTableCreate();
        name = L"OrvanTest" + std::to_wstring(GetCurrentProcessId());
        ZrInitTempFolder(name.c_str(), L"Orvane Player");
    }
    void TearDown() override {
        ZrDeleteTempFolder();
        ZrStringTableDestroy();
        ZrAppDone();
    }
    static bool Exists(const std::wstring& path) {
        return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    static void Touch(const std::wstring& path) {
        CloseHandle(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    std::wstring name;
};

TEST_F(TempFolderTest, FolderValues) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + name + L"\\";
    EXPECT_EQ(std::wstring(ZrGetTempFolder()), folder);
    EXPECT_EQ(std::wstring(ZrTempReadmePath), folder + L"_readme.txt");
    EXPECT_STREQ(ZrTempProductName, L"Orvane Player");
    EXPECT_FALSE(Exists(folder));
}

TEST_F(TempFolderTest, MakeTempNameCreatesTheFolderAndItsReadme) {
    wchar_t path[MAX_PATH];
    ZrMakeTempName(path, L".tmp", sizeof(path));
    std::wstring folder = ZrTempFolder;
    std::wstring made = path;
    ASSERT_EQ(made.size(), folder.size() + 12) << made;
    EXPECT_EQ(made.substr(0, folder.size()), folder);
    for (size_t i = folder.size(); i < folder.size() + 8; ++i)
        EXPECT_TRUE(made[i] >= L'A' && made[i] <= L'Z') << made;
    EXPECT_EQ(made.substr(made.size() - 4), L".tmp");
    EXPECT_FALSE(Exists(made));

    HANDLE readme = CreateFileW(ZrTempReadmePath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(readme, INVALID_HANDLE_VALUE);
    std::vector<char> bytes(65536);
    DWORD got = 0;
    ReadFile(readme, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(readme);
    ASSERT_GE(got, 2u);
    EXPECT_EQ((unsigned char)bytes[0], 0xFF);
    EXPECT_EQ((unsigned char)bytes[1], 0xFE);
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (got - 2) / 2);
    const wchar_t* expected = ZrLoadStr(ZrTempReadmeText);
    EXPECT_GT(wcslen(expected), 20u);
    EXPECT_EQ(text, expected);

    wchar_t second[MAX_PATH];
    ZrMakeTempName(second, nullptr, sizeof(second));
    EXPECT_EQ(wcslen(second), folder.size() + 8);
    EXPECT_STRNE(second, path);
}

TEST_F(TempFolderTest, MakeTempNameGivesEmptyWhenItDoesNotFitOrEveryTryExists) {
    wchar_t path[MAX_PATH];
    int exact = int((wcslen(ZrTempFolder) + 8 + 4 + 1) * sizeof(wchar_t));
    EXPECT_STREQ(ZrMakeTempName(path, L".tmp", exact - 2), L"");
    EXPECT_NE(ZrMakeTempName(path, L".tmp", exact)[0], 0);

    // Occupy the 32 names that a known seed will draw.
    ZrRandomSeed(12345);
    std::wstring folder = ZrTempFolder;
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::wstring candidate = folder;
        for (int i = 0; i < 8; ++i)
            candidate += wchar_t(ZrRandomRange('A', 'Z'));
        Touch(candidate + L".x");
    }
    ZrRandomSeed(12345);
    EXPECT_STREQ(ZrMakeTempName(path, L".x", sizeof(path)), L"");
    EXPECT_NE(ZrMakeTempName(path, L".x", sizeof(path))[0], 0);
}

TEST_F(TempFolderTest, DeleteTempFileOnlyInsideTheFolder) {
    wchar_t path[MAX_PATH];
    ZrMakeTempName(path, L".tmp", sizeof(path));
    Touch(path);
    std::wstring folder = ZrTempFolder;
    // A file next to the temporary folder that "..\" would reach.
    std::wstring outside = folder.substr(0, folder.size() - 1) + L"_outside.txt";
    Touch(outside);
    std::wstring escapes[] = {
        folder + L"..\\" + name + L"_outside.txt",
        folder + L"sub\\..\\..\\" + name + L"_outside.txt",
        folder.substr(0, folder.size() - 1) + L"_outside.txt",
        folder,
        folder + L".",
        L"",
    };
    for (const auto& escape : escapes) {
        EXPECT_FALSE(ZrDeleteTempFile(escape.c_str())) << escape;
        EXPECT_TRUE(Exists(outside));
    }
    EXPECT_FALSE(ZrDeleteTempFile(nullptr));
    DeleteFileW(outside.c_str());

    std::wstring lower = path;
    for (auto& ch : lower)
        if (ch >= L'A' && ch <= L'Z')
            ch = wchar_t(ch + 32);
    EXPECT_TRUE(ZrDeleteTempFile(lower.c_str()));
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(ZrDeleteTempFile(path));
}

TEST_F(TempFolderTest, DeleteTempFolderRemovesEverythingLeft) {
    wchar_t path[MAX_PATH];
    ZrMakeTempName(path, L"", sizeof(path));
    CreateDirectoryW(path, nullptr);
    Touch(std::wstring(path) + L"\\inner.bin");
    ZrMakeTempName(path, L".tmp", sizeof(path));
    Touch(path);
    ZrDeleteTempFolder();
    EXPECT_FALSE(Exists(ZrTempFolder));
}

}  // namespace
