// The outside MIMPI WRD viewer's link against the runner's viewer host with
// our test viewer (the real viewer is a 32-bit library of another party that
// the x86 runner hosts, which cannot run here), and the viewer's settings in
// the registry. The test viewer writes every call it receives into the file
// that ORVAN_TEST_DPX_LOG names; a state with a high nibble leaves that
// nibble as a request for the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "base/settings/product_names.h"
#include "base/settings/settings_records.h"
#include "gix/files/memory_file.h"
#include "gix/remote/dpx_runner_seam.h"
#include "gix/remote/remote_pool.h"
#include "playback/play_status.h"
#include "tests/gix/runner/runner_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "wrd/wrd_viewer_link.h"
#include "wrd/wrd_viewer_settings.h"

namespace {

const wchar_t SettingsKey[] =
    L"Software\\" ZR_MAKER_NAME L"\\" ZR_REGISTRY_PROGRAM_NAME L"\\DPX\\DpwWRD";

class ViewerLink : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ZrAppInit();
        ZrRemoteInit();
        ZrInitTempFolder((L"OrvanWrdLink" + std::to_wstring(GetCurrentProcessId())).c_str(),
                         L"Orvane Player");
        ZrCreateFolders(ZrTempFolder, true);
        log = std::wstring(ZrTempFolder) + L"viewer.log";
        host = std::make_unique<TestDpxViewerHost>(log);
        SetViewerPath(TestPluginsFolder() + L"\\test_dpx_viewer.dpx");
        RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);
        song = new ZrGixMemoryFile("WRD bytes", 9, L"song.wrd");
        folder = new TestFolder(L"album", {});
        owner = std::make_unique<TForm>();
        TFormArgs args;
        args.className = L"TWrdLinkOwner";
        ASSERT_TRUE(owner->Create(args));
    }
    void TearDown() override {
        song->Release();
        folder->Release();
        owner.reset();
        host.reset();
        ZrDeleteTempFolder();
        ZrRemoteDone();
        ZrAppDone();
        UiTest::TearDown();
    }
    static void SetViewerPath(const std::wstring& path) {
        ZrSearchPathOptions paths;
        paths.LoadSave(true);
        wcscpy(paths.DpwWRD, path.c_str());
        if (path.empty())
            wcscpy(paths.DpwWRD, L" ");  // an empty value would load the default
        paths.LoadSave(false);
    }
    std::vector<std::string> Lines() const { return ReadLines(log); }
    std::string LastLine() const {
        const std::vector<std::string> lines = Lines();
        return lines.empty() ? std::string() : lines.back();
    }

    std::wstring log;
    std::unique_ptr<TestDpxViewerHost> host;
    IGixFile* song = nullptr;
    TestFolder* folder = nullptr;
    std::unique_ptr<TForm> owner;
    ZrPlayStatus status;
};

TEST_F(ViewerLink, TheViewerGetsTheSongPlaceStateAndPosition) {
    ZrWrdWindowOptions place;
    place.Left = 50;
    place.Top = 60;
    place.Width = 800;
    place.TopMost = 1;
    place.LoadSave(false);
    // Row icons: the viewer's window takes entry 3.
    HIMAGELIST icons = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
    for (int i = 0; i < 4; ++i)
        ImageList_AddIcon(icons, LoadIconW(nullptr, IDI_APPLICATION));
    {
        ZrWrdViewerLink link(owner.get());
        link.icons = icons;
        link.LoadPlacement();
        ASSERT_TRUE(link.Open(song, song, folder));
        EXPECT_TRUE(link.Connected());
        std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[1].rfind("icon colour=", 0), 0u) << lines[1];
        lines.erase(lines.begin() + 1);
        EXPECT_EQ(lines, (std::vector<std::string>{"connect ||", "placement 50 60 800 1 0",
                                                   "open song.wrd 9 WRD bytes folder=album",
                                                   "state 1 position 0"}));
        // Started: the position follows the status block.
        status.position = 4321;
        link.Start(&status);
        EXPECT_TRUE(link.Running());
        Settle(100);
        link.SetState(1);
        EXPECT_EQ(LastLine(), "state 1 position 4321");
        // During a gapless switch no position is sent.
        status.boundaryPending = 1;
        status.position = 9999;
        Settle(100);
        link.SetState(0);
        EXPECT_EQ(LastLine(), "state 0 position 4321");
        status.boundaryPending = 0;
        link.Stop();
        EXPECT_FALSE(link.Running());

        // The place is asked from the viewer and saved with a 640:480 height.
        link.SavePlacement();
        ZrWrdWindowOptions saved;
        saved.LoadSave(true);
        EXPECT_EQ(
            std::vector<int>({saved.Left, saved.Top, saved.Width, saved.Height, saved.TopMost}),
            std::vector<int>({50, 60, 800, 600, 1}));
    }
    ImageList_Destroy(icons);
    // Destroyed: the viewer's window is hidden first.
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "state 0 position 4321");
}

TEST_F(ViewerLink, RequestsAreAnsweredWhileStopped) {
    ZrWrdViewerLink link(owner.get());
    int settingsShown = 0;
    std::vector<int64_t> helpAsked;
    link.OnShowSettings = [&] { ++settingsShown; };
    Application.OnHelp = [&](WORD, int64_t context) {
        helpAsked.push_back(context);
        return true;
    };
    ASSERT_TRUE(link.Open(song, song, folder));
    link.Start(&status);
    link.Stop();
    // The test viewer leaves the high nibble of a state as its request.
    link.SetState(0x31);
    EXPECT_TRUE(PumpUntil([&] { return settingsShown == 1; }, 3000));
    link.SetState(0x21);
    EXPECT_TRUE(PumpUntil([&] { return helpAsked.size() == 1; }, 3000));
    EXPECT_EQ(helpAsked, std::vector<int64_t>({33}));
    EXPECT_EQ(settingsShown, 1);
    Application.OnHelp = nullptr;
}

TEST_F(ViewerLink, FailuresLeaveTheLinkUnconnected) {
    ZrWrdViewerLink link(owner.get());
    IGixFile* refused = new ZrGixMemoryFile("REFUSE", 6, L"bad.wrd");
    EXPECT_FALSE(link.Open(refused, refused, folder));
    refused->Release();
    EXPECT_FALSE(link.Connected());
    link.Start(&status);
    EXPECT_FALSE(link.Running());
    // No viewer path: nothing is started.
    SetViewerPath(L"");
    EXPECT_FALSE(link.Open(song, song, folder));
    EXPECT_FALSE(link.Connected());
}

TEST_F(ViewerLink, SettingsLoadSaveAndReachTheViewer) {
    ZrWrdViewerSettings defaults;
    defaults.SetDefaults();
    EXPECT_STREQ(defaults.WindowsFont, L"ＭＳ ゴシック");
    EXPECT_EQ(defaults.UseGRPH, 1);
    EXPECT_EQ(defaults.Quick, 0);
    EXPECT_EQ(defaults.RegistryDataVersion, 1);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, SettingsKey, &key), ERROR_SUCCESS);
    const std::wstring longFont(130, L'F');
    const std::wstring font2 = L"C:\\fonts\\a.fnt";
    const DWORD five = 5, zero = 0, offset = DWORD(-7);
    RegSetValueExW(key, L"WindowsFont", 0, REG_SZ, reinterpret_cast<const BYTE*>(longFont.c_str()),
                   DWORD((longFont.size() + 1) * 2));
    RegSetValueExW(key, L"FontX2Font02", 0, REG_SZ, reinterpret_cast<const BYTE*>(font2.c_str()),
                   DWORD((font2.size() + 1) * 2));
    RegSetValueExW(key, L"Quick", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), 4);
    RegSetValueExW(key, L"UseGRPH", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), 4);
    RegSetValueExW(key, L"WaitEmu", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4);
    RegSetValueExW(key, L"Offset", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&offset), 4);
    RegCloseKey(key);

    ZrWrdViewerSettings loaded;
    loaded.Load();
    // Too long: the default; a flag of 5 is 1; another type keeps the default.
    EXPECT_STREQ(loaded.WindowsFont, L"ＭＳ ゴシック");
    EXPECT_STREQ(loaded.FontX2Font02, font2.c_str());
    EXPECT_EQ(loaded.Quick, 1);
    EXPECT_EQ(loaded.UseGRPH, 0);
    EXPECT_EQ(loaded.WaitEmu, 1);
    EXPECT_EQ(loaded.Offset, -7);
    EXPECT_EQ(loaded.RegistryDataVersion, 1);

    loaded.Save();
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, SettingsKey, &key), ERROR_SUCCESS);
    DWORD value = 0, bytes = 4, type = 0;
    RegQueryValueExW(key, L"Quick", nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
    EXPECT_EQ(value, 1u);
    bytes = 4;
    RegQueryValueExW(key, L"Registry Data Version", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                     &bytes);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);

    // Applied while a link is connected: the viewer receives the record.
    ZrWrdViewerLink link(owner.get());
    ASSERT_TRUE(link.Open(song, song, folder));
    wcscpy(loaded.FontX2Font01, L"C:\\fonts\\b.fnt");
    loaded.Apply();
    // (The viewer reads the first bytes of each font; these do not exist.)
    EXPECT_EQ(LastLine(), "apply C:\\fonts\\b.fnt=-|C:\\fonts\\a.fnt=-|");
    // The about box's texts come from the connected viewer.
    wchar_t text1[MAX_PATH], text2[64], text3[128];
    ZrWrdViewerQueryInfo(text1, sizeof(text1), text2, sizeof(text2), text3, sizeof(text3));
    EXPECT_STREQ(text2, L"Test WRD viewer");
    EXPECT_STREQ(text3, L"for the channel tests");
}

}  // namespace
