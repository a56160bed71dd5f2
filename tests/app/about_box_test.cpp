// The about box: component texts, the registry and version-resource readers,
// and the box on the test display with a stand-in "mp3infp.dll" (a copy of a
// system library, which has a version resource) present and absent. The
// screenshot is kept in the build folder's artifacts.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "app/about_box.h"
#include "base/settings/app_init.h"
#include "base/settings/settings_records.h"
#include "gix/remote/remote_channel.h"
#include "tests/app/about_box_hooks.h"
#include "tests/app/url_memo_hooks.h"
#include "tests/gix/runner/runner_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/screenshot.h"

namespace {

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// Compares whole texts, so the order of the lines, their padding and the blank lines between them
// are all fixed here. A single build is shown without a suffix; two builds get (x64) and (x86) on
// each of their lines.
TEST(AboutBoxText, OneAndTwoBuildComponents) {
    ZrComponentInfo absent;
    absent.name = L"QuickTime";
    absent.role = L"Role.";
    absent.knownGood = L"7.7.9";
    absent.credit = L"Credit";
    absent.download = L"http://d.example/";
    EXPECT_EQ(ZrComponentText(absent),
              L"Copyright : Credit\r\nVersion   : Not installed\r\nTimeStamp : ----\r\n"
              L"Download  : http://d.example/\r\nPath      : \r\n\r\nRole.\r\n\r\n"
              L"Orvane Player で動作確認しているバージョンは 7.7.9 です。\r\n"
              L"QuickTime はインストールされていません。\r\n");

    ZrComponentInfo present = absent;
    present.builds[0] = {true, L"C:\\q.qts", L"", L"", L""};
    const std::wstring text = ZrComponentText(present);
    EXPECT_TRUE(Contains(text, L"Version   : ????\r\nTimeStamp : ----\r\n")) << text.c_str();
    EXPECT_TRUE(Contains(text, L"QuickTime はインストールされています。")) << text.c_str();

    ZrComponentInfo both;
    both.name = L"VS2026 Runtime";
    both.twoBuilds = true;
    both.role = L"R";
    both.knownGood = L"14";
    both.credit = L"Credit";
    both.download = L"D";
    both.builds[0] = {true, L"C:\\64.dll", L"14.1", L"", L"2020/01/02 03:04:05"};
    both.builds[1] = {true, L"C:\\32.dll", L"", L"(C) 32", L""};
    EXPECT_EQ(ZrComponentText(both),
              L"Copyright : (C) 32\r\nVersion   : 14.1(x64)\r\n          : ?\?\?\?(x86)\r\n"
              L"TimeStamp : 2020/01/02 03:04:05(x64)\r\n          : ----(x86)\r\n"
              L"Path      : C:\\64.dll(x64)\r\n          : C:\\32.dll(x86)\r\nDownload: D\r\n\r\n"
              L"R\r\n\r\nOrvane Player で動作確認しているバージョンは 14 です。\r\n"
              L"VS2026 Runtime(x64) はインストールされています。\r\n"
              L"VS2026 Runtime(x86) はインストールされています。");
}

TEST(AboutBoxReaders, RegistryDefaultValues) {
    const wchar_t base[] = L"Software\\OrvanplayAboutTest";
    struct Case {
        HKEY root;
        const wchar_t* sub;
        DWORD type;
        std::wstring data;
        bool found;
        const wchar_t* value;
    };
    // Quotes around a path are taken off, a value that is not a string counts as not found, and
    // the machine row has to be found in the 32-bit view.
    const Case cases[] = {
        {HKEY_CURRENT_USER, L"plain", REG_SZ, L"C:\\a b\\x.dll", true, L"C:\\a b\\x.dll"},
        {HKEY_CURRENT_USER, L"quoted", REG_EXPAND_SZ, L"\"C:\\q\\x.dll\"", true, L"C:\\q\\x.dll"},
        {HKEY_CURRENT_USER, L"number", REG_DWORD, std::wstring(2, L'\1'), false, L""},
        {HKEY_LOCAL_MACHINE, L"machine", REG_SZ, L"C:\\m", true, L"C:\\m"},
    };
    for (const Case& c : cases) {
        const std::wstring key = std::wstring(base) + L"\\" + c.sub;
        HKEY handle = nullptr;
        // Only the machine row is written to the 32-bit registry view. Creating it needs write
        // access to HKEY_LOCAL_MACHINE; without that the assertion ends the test.
        const REGSAM view = c.root == HKEY_CURRENT_USER ? 0 : KEY_WOW64_32KEY;
        ASSERT_EQ(RegCreateKeyExW(c.root, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr,
                                  &handle, nullptr),
                  ERROR_SUCCESS);
        // The size of a string includes its terminator: the 4 characters of "C:\\m" give (4 + 1) *
        // 2 = 10 bytes. The number row passes its two characters as the 4 bytes of a DWORD.
        const DWORD bytes = c.type == REG_DWORD ? 4 : DWORD((c.data.size() + 1) * 2);
        RegSetValueExW(handle, nullptr, 0, c.type, reinterpret_cast<const BYTE*>(c.data.c_str()),
                       bytes);
        RegCloseKey(handle);
        // The old text shows whether a failed read empties the result or merely leaves it alone.
        std::wstring value = L"old";
        EXPECT_EQ(ZrReadRegistryDefault(c.root, key.c_str(), &value), c.found) << c.sub;
        EXPECT_EQ(value, c.value) << c.sub;
        RegDeleteKeyExW(c.root, key.c_str(), view, 0);
    }
    std::wstring value = L"old";
    EXPECT_FALSE(
        ZrReadRegistryDefault(HKEY_CURRENT_USER, L"Software\\OrvanplayAboutTest\\none", &value));
    EXPECT_EQ(value, L"");
    // The base key came into being with its first subkey. It goes last, because a key that still
    // has subkeys cannot be deleted this way, and it exists in both roots.
    RegDeleteKeyW(HKEY_CURRENT_USER, base);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, base, KEY_WOW64_32KEY, 0);
}

// The path is built from the reported system folder, so it holds whatever drive or folder Windows
// is installed in.
std::wstring SystemLibrary() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\kernel32.dll";
}

TEST(AboutBoxReaders, VersionResourceAndTimeStamp) {
    std::wstring version, copyright, stamp;
    ZrReadVersionResource(SystemLibrary(), &version, &copyright, &stamp);
    EXPECT_FALSE(version.empty());
    // A stamp such as "2020/01/02 03:04:05" has 19 characters, with the first slash at index 4 and
    // the first colon at 13. The size is asserted first because the next checks index into the
    // text.
    ASSERT_EQ(stamp.size(), 19u) << stamp.c_str();
    EXPECT_EQ(stamp[4], L'/');
    EXPECT_EQ(stamp[13], L':');
    // The three strings still hold the library's values, so a missing file must clear every one of
    // them for the joined text to be empty.
    ZrReadVersionResource(L"C:\\no\\such.dll", &version, &copyright, &stamp);
    EXPECT_EQ(version + copyright + stamp, L"");
}

// Runs the box with its lookup of the 32-bit run time and its opener of links replaced. The
// original hooks are kept by the member initialisers, which run at construction and so before
// SetUp changes them; TearDown puts them back for later tests.
class AboutBoxWindow : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        zrAboutFind32BitRuntime = [](wchar_t* buffer, int) {
            buffer[0] = 0;
            return false;
        };
        // The hook is a plain function pointer, so the lambda can capture nothing; the static
        // Opened() gives it a place to write to.
        zrUrlMemoOpen = [](const std::wstring& target) { Opened() = target; };
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        standIn = path;
        // Keeps everything up to the last backslash of the test program's path: C:\\t\\tests.exe
        // gives C:\\t\\mp3infp.dll.
        standIn = standIn.substr(0, standIn.rfind(L'\\') + 1) + L"mp3infp.dll";
        // A copy left by a run that was cut short would make the component look installed.
        DeleteFileW(standIn.c_str());
    }
    void TearDown() override {
        DeleteFileW(standIn.c_str());
        zrAboutFind32BitRuntime = savedRuntime;
        zrUrlMemoOpen = savedOpen;
        UiTest::TearDown();
    }
    static std::wstring& Opened() {
        static std::wstring target;
        return target;
    }
    // Chooses a tab as a click on it does: the selection, then its notice.
    void ChooseTab(TAboutBox& box, int tab) {
        HWND tabs = box.TabCtrl().Handle();
        // TCM_SETCURSEL changes the tab without sending TCN_SELCHANGE, so the notice has to be
        // sent by hand.
        SendMessageW(tabs, TCM_SETCURSEL, tab, 0);
        NMHDR header = {tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), UINT(TCN_SELCHANGE)};
        SendMessageW(box.Handle(), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    }

    bool (*savedRuntime)(wchar_t*, int) = zrAboutFind32BitRuntime;
    void (*savedOpen)(const std::wstring&) = zrUrlMemoOpen;
    std::wstring standIn;
};

TEST_F(AboutBoxWindow, ShowsTheProgramAndEachComponent) {
    TAboutBox box;
    ASSERT_TRUE(box.Create(nullptr));
    box.Show();
    Settle();
    EXPECT_EQ(box.Caption(), L"Orvane Player のバージョン情報");
    RECT client = box.ClientRect();
    EXPECT_EQ(client.right, 414);
    EXPECT_EQ(client.bottom, 381);
    ASSERT_EQ(box.TabCtrl().TabCount(), 6);
    const std::wstring program = box.ProgramMemo().Text();
    // The copyright and version from the version resource.
    EXPECT_TRUE(Contains(program, L"Copyright : Copyright (C) 2026 Tesmer's Soft\r\n"
                                  L"Version   : 0.1.0.0 0.1a 2026 12/14\r\n"
                                  L"Platform  : x64(64bit)\r\n"
                                  L"Release   : 2026/12/14\r\n"))
        << program.c_str();
    EXPECT_EQ(box.ProgramMemo().Links().size(), 2u);  // the mail and the web address

    // The first tab is shown from the start.
    EXPECT_TRUE(
        Contains(box.TabMemo().Text(), L"VS2026 Runtime(x86) はインストールされていません。"));

    ChooseTab(box, 4);
    std::wstring text = box.TabMemo().Text();
    EXPECT_TRUE(Contains(text, L"Version   : Not installed\r\nTimeStamp : ----\r\n"));
    EXPECT_TRUE(Contains(text, L"QuickTime はインストールされていません。"));

    ChooseTab(box, 2);
    text = box.TabMemo().Text();
    EXPECT_TRUE(Contains(text, L"mp3infp はインストールされていません。")) << text.c_str();

    // The file appears while the box is open. Leaving tab 2 and coming back checks that the
    // component is looked up again at each choice.
    ASSERT_TRUE(CopyFileW(SystemLibrary().c_str(), standIn.c_str(), FALSE));
    ChooseTab(box, 3);
    ChooseTab(box, 2);
    text = box.TabMemo().Text();
    EXPECT_TRUE(Contains(text, L"mp3infp はインストールされています。")) << text.c_str();
    EXPECT_TRUE(Contains(text, L"Path      : " + standIn + L"\r\n")) << text.c_str();
    EXPECT_FALSE(Contains(text, L"Not installed")) << text.c_str();
    Settle();
    const std::wstring shot = ArtifactsFolder() + L"\\about_box.png";
    EXPECT_TRUE(ZrSaveWindowPng(box.Handle(), shot.c_str()));

    // The click is sent, not posted, so its handler has run before the result is read; 1 is IDOK.
    SendMessageW(box.FindControl(L"btnOK")->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(box.ModalResult(), 1);
}

// The MIMPI WRD viewer's tab: what the viewer answers through the runner
// (our test viewer stands in for the 32-bit one, hosted by the 64-bit
// runner), its copyright and version, its path and the file's time stamp;
// without a viewer to ask, the viewer is not installed.
TEST_F(AboutBoxWindow, TheWrdViewersTabShowsWhatTheViewerAnswers) {
    ZrAppInit();
    ZrRemoteInit();
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring log = std::wstring(temp) + L"orvan_about_box_viewer.log";
    const std::wstring viewer = TestPluginsFolder() + L"\\test_dpx_viewer.dpx";
    auto setViewerPath = [](const std::wstring& path) {
        ZrSearchPathOptions paths;
        // Loading first fills in the other search paths, so saving changes only this one.
        paths.LoadSave(true);
        wcscpy(paths.DpwWRD, path.empty() ? L" " : path.c_str());  // empty loads the default
        paths.LoadSave(false);
    };
    {
        // The block ends the host before the log is deleted and the remote channel is shut down.
        TestDpxViewerHost host(log);
        // The row without a path runs second, in the same host, so it also shows that the test
        // viewer's answers do not linger once its path is gone.
        const struct {
            std::wstring path;
            std::vector<std::wstring> shown;
        } rows[] = {
            {viewer,
             {L"Copyright : Test WRD viewer\r\n", L"Version   : for the channel tests\r\n",
              L"Path      : " + viewer + L"\r\n", L"DPWWRD.DPX はインストールされています。"}},
            {L"",
             {L"Copyright : MIMPI WRD viewer\r\n", L"Version   : Not installed\r\n",
              L"TimeStamp : ----\r\n", L"DPWWRD.DPX はインストールされていません。"}},
        };
        for (const auto& row : rows) {
            setViewerPath(row.path);
            // Each row gets a new box, made after the path has been stored.
            TAboutBox box;
            ASSERT_TRUE(box.Create(nullptr));
            box.Show();
            ChooseTab(box, 1);
            const std::wstring text = box.TabMemo().Text();
            for (const std::wstring& part : row.shown)
                EXPECT_TRUE(Contains(text, part)) << text.c_str();
            if (!row.path.empty()) {
                const size_t stamp = text.find(L"TimeStamp : ");
                ASSERT_NE(stamp, std::wstring::npos) << text.c_str();
                // "TimeStamp : " takes 12 characters and the year 4, so a real stamp has its first
                // slash at offset 16. The placeholder ---- would have a line break there.
                EXPECT_EQ(text[stamp + 12 + 4], L'/') << text.c_str();
            }
        }
    }
    // The setting outlives the test, so the path of the test viewer is taken out again.
    setViewerPath(L"");
    DeleteFileW(log.c_str());
    ZrRemoteDone();
    ZrAppDone();
}

}  // namespace
