#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "base/text/zr_string.h"

namespace {

std::vector<int> calls;
template <int N>
void Record() {
    calls.push_back(N);
}

TEST(AppInit, LastDoneRunsExitFunctionsLastRegisteredFirst) {
    calls.clear();
    EXPECT_EQ(ZrAppInit(), 1);
    EXPECT_EQ(ZrAppInit(), 2);
    void (*functions[])() = {Record<0>, Record<1>, Record<2>, Record<3>, Record<4>,
                             Record<5>, Record<6>, Record<7>, Record<8>, Record<9>};
    for (auto function : functions)
        ZrAppAtExit(function);
    ZrAppAtExit(nullptr);
    EXPECT_EQ(ZrAppDone(), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(ZrModulePath[0], 0);
    EXPECT_EQ(ZrAppDone(), 0);
    EXPECT_EQ(calls, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(ZrAppDone(), 0);

    // A new first reference starts with an empty exit list.
    calls.clear();
    ZrAppInit();
    ZrAppAtExit(Record<42>);
    ZrAppDone();
    EXPECT_EQ(calls, std::vector<int>{42});
}

TEST(AppInit, SetsTheProcessPaths) {
    ZrAppInit();
    EXPECT_EQ(ZrModuleHandle, GetModuleHandleW(nullptr));
    std::wstring module = ZrModulePath;
    std::wstring folder = ZrProgramFolder;
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    EXPECT_EQ(module.substr(0, folder.size()), folder);
    EXPECT_NE(module.find(L"base_settings.exe"), std::wstring::npos);
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_STREQ(ZrWindowsFolder, windows);
    EXPECT_NE(ZrSystemFolder[0], 0);
    std::wstring settings = ZrSettingsFolder;
    const std::wstring tail = L"\\Tesmer's Soft\\Orvane Player\\";
    ASSERT_GT(settings.size(), tail.size());
    EXPECT_EQ(settings.substr(settings.size() - tail.size()), tail);
    EXPECT_TRUE(ZrIsVistaOrLater);
    ZrAppDone();
}

TEST(AppInit, SettingsFolderFromTheApplicationDataFolder) {
    const struct {
        const wchar_t* appData;
        const wchar_t* folder;
    } cases[] = {
        {L"C:\\Users\\u\\AppData\\Roaming",
         L"C:\\Users\\u\\AppData\\Roaming\\Tesmer's Soft\\Orvane Player\\"},
        {L"D:\\", L"D:\\Tesmer's Soft\\Orvane Player\\"},
        {L"", L"Orvane Player\\"},
        {nullptr, L"Orvane Player\\"},
    };
    for (const auto& c : cases) {
        wchar_t folder[MAX_PATH];
        ZrBuildSettingsFolder(folder, c.appData, sizeof(folder));
        EXPECT_STREQ(folder, c.folder);
    }
}

}  // namespace
