// Real paths through file mappings. Wine reports mapped files as "\??\X:\..."
// rather than by device, so the drive matching is checked through its seam and
// the public functions through their fallbacks.
#include "base/files/mapped_file_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

DWORD WINAPI FakeQueryDosDevice(LPCWSTR name, LPWSTR target, DWORD units) {
    const wchar_t* device = nullptr;
    if (wcscmp(name, L"C:") == 0)
        device = L"\\Device\\HarddiskVolume1";
    if (wcscmp(name, L"D:") == 0)
        device = L"\\Device\\HarddiskVolume10";
    if (wcscmp(name, L"S:") == 0)
        device = L"\\Device\\HarddiskVolume10\\Subst";
    if (!device || wcslen(device) + 2 > units)
        return 0;
    wcscpy(target, device);
    return DWORD(wcslen(device) + 2);
}

TEST(ZrDevicePathToDrivePath, TakesTheFirstPrefixInDriveOrder) {
    struct Case {
        const wchar_t* drives;  // as GetLogicalDriveStringsW lists them, ending in two zeros
        const wchar_t* devicePath;
        const wchar_t* expected;  // null: no drive
    };
    const Case cases[] = {
        {L"C:\\\0D:\\\0", L"\\Device\\HarddiskVolume1\\music\\a.mid", L"C:\\music\\a.mid"},
        {L"D:\\\0C:\\\0", L"\\device\\harddiskvolume10\\a.mid", L"D:\\a.mid"},
        // C:'s device name begins D:'s, and C: comes first.
        {L"C:\\\0D:\\\0", L"\\Device\\HarddiskVolume10\\a.mid", L"C:0\\a.mid"},
        {L"S:\\\0D:\\\0", L"\\Device\\HarddiskVolume10\\Subst\\x", L"S:\\x"},
        {L"X:\\\0", L"\\Device\\HarddiskVolume1\\a", nullptr},
    };
    for (const Case& c : cases) {
        wchar_t real[260] = {};
        bool found = ZrDevicePathToDrivePath(c.devicePath, c.drives, FakeQueryDosDevice, real);
        EXPECT_EQ(found, c.expected != nullptr) << c.devicePath;
        if (c.expected) {
            EXPECT_STREQ(real, c.expected);
        }
    }
}

TEST(ZrGetRealFileName, FallsBackToThePathGiven) {
    wchar_t folder[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    // Named per process: the same tests run at once in another code page.
    std::wstring empty = std::wstring(folder) + L"zr_mapped_empty_" +
                         std::to_wstring(GetCurrentProcessId()) + L".bin";
    HANDLE file = CreateFileW(empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    wchar_t real[260];
    ZrGetRealFileName(real, empty.c_str(), sizeof(real));
    EXPECT_EQ(std::wstring(real), empty);
    DeleteFileW(empty.c_str());

    ZrGetRealFileName(real, L"Z:\\no\\such\\file.mid", sizeof(real));
    EXPECT_STREQ(real, L"Z:\\no\\such\\file.mid");
    ZrGetRealFileName(real, L"Z:\\no\\such\\file.mid", 8);
    EXPECT_STREQ(real, L"Z:\\");
}

TEST(ZrGetModulePath, NamesTheLoadedLibrary) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    wchar_t path[260];
    ZrGetModulePath(kernel, path, sizeof(path));
    std::wstring text(path);
    ASSERT_GE(text.size(), 12u);
    EXPECT_EQ(_wcsicmp(text.substr(text.size() - 12).c_str(), L"kernel32.dll"), 0) << text;
    wchar_t small[4];
    ZrGetModulePath(kernel, small, sizeof(small));
    EXPECT_EQ(wcslen(small), 3u);
}

}  // namespace
