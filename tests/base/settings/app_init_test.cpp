/*
 * Tests the counted start-up and shut-down of the application, the exit functions run by the last
 * ZrAppDone, and the paths set at start-up. Exit functions made from one template append their
 * numbers to a shared list, so the list shows both which ran and in what order. Each ZrAppInit
 * here is paired with a ZrAppDone, because a reference left over would keep the next test's exit
 * functions from running.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "tests/base/heap_failure.h"

namespace {

// Shared by the tests that register exit functions, so each of them clears it before use.
std::vector<int> calls;
// An exit function takes no argument, so its number is a template parameter, which makes every N a
// separate function.
template <int N>
void Record() {
    calls.push_back(N);
}

TEST(AppInit, LastDoneRunsExitFunctionsLastRegisteredFirst) {
    calls.clear();
    EXPECT_EQ(ZrAppInit(), 1);
    EXPECT_EQ(ZrAppInit(), 2);
    // Ten functions are more than the eight fixed entries, so the order is also checked across the
    // part of the list that grows.
    void (*functions[])() = {Record<0>, Record<1>, Record<2>, Record<3>, Record<4>,
                             Record<5>, Record<6>, Record<7>, Record<8>, Record<9>};
    for (auto function : functions)
        ASSERT_TRUE(ZrAppAtExit(function));
    // A null function is accepted but adds nothing to the calls expected below.
    ASSERT_TRUE(ZrAppAtExit(nullptr));
    // One reference remains, so no exit function may run yet and the paths stay set.
    EXPECT_EQ(ZrAppDone(), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(ZrModulePath[0], 0);
    EXPECT_EQ(ZrAppDone(), 0);
    EXPECT_EQ(calls, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(ZrAppDone(), 0);

    // A new first reference starts with an empty exit list.
    calls.clear();
    ZrAppInit();
    ASSERT_TRUE(ZrAppAtExit(Record<42>));
    ZrAppDone();
    EXPECT_EQ(calls, std::vector<int>{42});
}

TEST(AppInit, AtExitReportsAFunctionItCannotRegister) {
    calls.clear();
    // Before start-up (and after the last ZrAppDone) nothing would call it.
    EXPECT_FALSE(ZrAppAtExit(Record<1>));
    ZrAppInit();
    ZrAppDone();
    EXPECT_FALSE(ZrAppAtExit(Record<2>));

    // Past the fixed entries the list grows on the heap; when it cannot, the
    // function is refused and the others still run.
    ASSERT_TRUE(HeapFailure().Active());
    ZrAppInit();
    // Fills the fixed entries, so that the next registration has to allocate.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(ZrAppAtExit(Record<3>));
    // The result is kept and checked after the block, once malloc and realloc work again.
    bool grown;
    {
        HeapFailure failure;
        grown = ZrAppAtExit(Record<4>);
    }
    EXPECT_FALSE(grown);
    EXPECT_TRUE(ZrAppAtExit(Record<5>));
    ZrAppDone();
    // The refused 4 is missing, and 5 shows that the list could still grow after the failure.
    EXPECT_EQ(calls, (std::vector<int>{5, 3, 3, 3, 3, 3, 3, 3, 3}));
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
    // Without this check a shorter folder would make the subtraction below wrap around.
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
        EXPECT_EQ(ZrBuildSettingsFolder(folder, c.appData, sizeof(folder)),
                  c.appData && *c.appData);
        EXPECT_STREQ(folder, c.folder);
    }

    // A folder that does not fit whole is not cut: it counts as none.
    const std::wstring below = L"\\Tesmer's Soft\\Orvane Player\\";
    // The tail has 29 characters, so fits has 3 + 227 = 230 and the whole folder 259, which fills
    // MAX_PATH together with the terminator. A further letter makes 260 and is refused, while a
    // trailing backslash only replaces the tail's first one.
    const std::wstring fits = L"C:\\" + std::wstring(259 - below.size() - 3, L'a');
    const struct {
        std::wstring appData;
        bool used;
    } lengths[] = {
        {fits, true},
        {fits + L"\\", true},  // its own '\' is the separator
        {fits + L"a", false},
        {L"C:\\" + std::wstring(300, L'a'), false},
    };
    for (const auto& c : lengths) {
        wchar_t folder[MAX_PATH];
        EXPECT_EQ(ZrBuildSettingsFolder(folder, c.appData.c_str(), sizeof(folder)), c.used)
            << c.appData.size();
        if (c.used) {
            EXPECT_EQ(std::wstring(folder).substr(0, fits.size()), fits);
            EXPECT_EQ(wcslen(folder), 259u);
        } else {
            EXPECT_STREQ(folder, L"Orvane Player\\");
        }
    }
}

}  // namespace
