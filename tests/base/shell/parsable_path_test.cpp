// Which names reach the shell's parsing: only a drive or UNC path of
// something that exists, and the shell's own namespace names. Every other
// form (Unix-like names, which crash Wine's parse, forward slashes, device
// and pipe names, names longer than the system takes) is refused here, with
// the neighbour that is let through beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/shell/parsable_path.h"

namespace {

class ParsablePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"OrvanParsable" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        file = folder + L"\\song.mp3";
        HANDLE made =
            CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(made, INVALID_HANDLE_VALUE);
        CloseHandle(made);
    }
    void TearDown() override {
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring folder;  // "X:\...\OrvanParsableN", which exists
    std::wstring file;    // a file in it
};

std::wstring Slashed(std::wstring path) {
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return path;
}

TEST_F(ParsablePathTest, OnlyTheShellsOwnFormsOfWhatExistsPass) {
    const std::wstring computer = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
    const std::wstring drive = folder.substr(0, 3);  // "X:\"
    struct Case {
        std::wstring name;
        bool parsable;
    };
    const Case cases[] = {
        // Names that begin with '/' and their drive-path neighbours.
        {L"/abc", false},
        {L"/mx:", false},
        {L"/mx:/abc", false},
        {L"/", false},
        {L"//server/share", false},
        {L"/" + folder, false},
        {L"Z:/tmp", false},
        {Slashed(folder), false},
        {folder.substr(0, 2) + L"/" + folder.substr(3), false},
        {folder, true},
        {folder + L"\\", true},
        {file, true},
        {drive, true},
        {drive.substr(0, 2), false},  // "X:" is the current folder of the drive
        {folder + L"\\missing", false},
        {folder + L"\\\\song.mp3", false},
        {folder + L"\\*", false},
        {folder + L"\\song.mp3|x", false},
        {folder + L"\\song.mp3:stream", false},
        {L"abc", false},
        {L"\\abc", false},
        {L"", false},
        // The system's device forms, pipes and devices.
        {L"\\\\?\\", false},
        {L"\\\\?\\" + folder, false},
        {L"\\\\?\\UNC\\server\\share", false},
        {L"\\\\.\\", false},
        {L"\\\\.\\pipe\\orvan", false},
        {L"\\\\.\\NUL", false},
        {L"\\\\.\\" + folder.substr(0, 2), false},
        {L"NUL", false},
        {L"CON", false},
        {L"COM1", false},
        {L"\\\\", false},
        {L"\\\\server", false},
        {L"\\\\\\share", false},
        {L"\\\\server\\\\share", false},
        {L"\\\\server\\", false},
        // Very long names: past the system's longest, and long ones that are not there.
        {L"C:\\" + std::wstring(12000, L'a'), false},
        {folder + L"\\" + std::wstring(40000, L'a'), false},
        {L"/" + std::wstring(12000, L'a'), false},
        // The shell's namespace names, whole pieces only.
        {computer, true},
        {computer + L"\\" + computer, true},
        {computer + L"\\", false},
        {computer + L"\\abc", false},
        {L"::{20D04FE0}", false},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309G}", false},
        {L"::", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name.size() << " units: " << c.name.substr(0, 80));
        EXPECT_EQ(ZrIsShellParsablePath(c.name.c_str()), c.parsable);
    }
    EXPECT_FALSE(ZrIsShellParsablePath(nullptr));
}

}  // namespace
