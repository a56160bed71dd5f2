#include <gtest/gtest.h>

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
    EXPECT_FALSE(ZrGetFileTime((folder + L"\\missing").c_str(), &time));
    EXPECT_EQ(time.dwLowDateTime, 0u);
    EXPECT_EQ(time.dwHighDateTime, 0u);
}

TEST_F(FileQueriesTest, LongPathNameIsBoundedAndTerminated) {
    wchar_t buffer[MAX_PATH];
    EXPECT_EQ(std::wstring(ZrGetLongPathName(buffer, file.c_str(), sizeof(buffer))).size(),
              file.size());
    wchar_t small[8];
    EXPECT_STREQ(ZrGetLongPathName(small, file.c_str(), sizeof(small)), L"");
    EXPECT_STREQ(ZrGetLongPathName(buffer, (folder + L"\\missing").c_str(), sizeof(buffer)), L"");
}

}  // namespace
