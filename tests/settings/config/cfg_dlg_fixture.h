/*
 * Stands in for the main window behind the settings dialog and sets up the process around each
 * test. A test fills the host's options and looks, opens the dialog on a page and drives it by
 * window messages; what the dialog applies comes back through the host's setters, which only store
 * values and count calls, so the test reads the host's fields afterwards. Process-wide values are
 * saved before the dialog opens and put back once it is closed.
 */
#pragma once
// The settings dialog's tests: a stand-in main window that records what the
// dialog applies, and a fixture that opens the dialog over it with the
// engine's process-wide values kept and restored.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "base/settings/app_options.h"
#include "base/text/string_table.h"
#include "media/file_types.h"
#include "media/lyric_searcher.h"
#include "media/sub_song_table.h"
#include "playback/decode_ahead_settings.h"
#include "playback/play_status.h"
#include "playback/wave_in_thread.h"
#include "settings/config/cfg_dlg.h"
#include "tests/settings/config/cfg_dlg_driver.h"
#include "tests/ui/ui_test_support.h"

// The main window's side: records what the dialog applies.
class FakeHost : public ZrCfgDlgHost {
public:
    TForm* HostForm() override { return &form; }
    ZrOptions& Settings() override { return options; }
    ZrEchoSetting GetEcho() override { return echo; }
    // GetEcho returns what was stored here, so a dialog opened again on the same host sees the
    // applied echo.
    void SetEcho(bool on, int32_t timeMs, int32_t strength) override {
        echo = {on, timeMs, strength};
        echoCalls++;
    }
    void SetFadeTimes(const ZrFadeTimes& times) override {
        fades = times;
        fadeCalls++;
    }
    void SetListLook(const ZrListLook& value) override {
        look = value;
        lookCalls++;
    }
    void SetToolBarBitmap(const std::wstring& file, bool explorer, bool volume) override {
        toolBar = file;
        explorerIcon = explorer;
        volumeIcon = volume;
    }
    void SetIconFile(const std::wstring& file) override { iconFile = file; }
    void SetSequencerPriority(int32_t level) override { sequencerLevel = level; }
    void SetPlayerPriority(int32_t level) override { playerLevel = level; }
    void SetLcdPriority(int32_t level) override { lcdLevel = level; }
    void SetMmcss(int32_t task, int32_t level) override {
        mmcssTask = task;
        mmcssLevel = level;
    }
    ZrDocumentLook GetDocumentLook() override { return document; }
    void SetDocumentLook(const ZrDocumentLook& value) override {
        document = value;
        documentCalls++;
    }
    void SetInfoPanelLook(const ZrInfoPanelLook& value) override {
        info = value;
        infoCalls++;
    }
    void RebuildInfoPanel() override { infoRebuilds++; }
    void SetAlbumArtInterval(int32_t ms) override { albumArtMs = ms; }
    // The index goes straight into a three-element array, so it must be 0 to 2.
    ZrSendToEntry GetSendTo(int index) override { return sendTo[index]; }
    void SetSendTo(int index, const ZrSendToEntry& entry) override { sendTo[index] = entry; }
    // The defaults flag picks which of the two records is copied out; a test fills them
    // differently to see which one the dialog asked for.
    void GetWrdViewerSettings(ZrWrdViewerSettings* settings, bool defaults) override {
        *settings = defaults ? wrdDefaults : wrd;
    }
    void ApplyWrdViewerSettings(const ZrWrdViewerSettings& settings) override {
        wrd = settings;
        wrdApplies++;
    }
    void PopupMenuBelow(const wchar_t* menu, const RECT&) override { menus.push_back(menu); }
    void ShowDeviceForm() override { deviceForms++; }
    // Path and section are joined into one string for a single comparison; two empty arguments
    // record "|".
    void ShowPluginSettingsAt(const std::wstring& path, const std::wstring& section) override {
        pluginWindows.push_back(path + L"|" + section);
    }
    void ReopenCurrentSong() override { reopens++; }
    void ShowHelp(int context) override { helps.push_back(context); }

    // Sums counters with flags: echo set twice and the player priority set twice give 2 + 1 = 3.
    // Document, panel, WRD, send-to, icon and tool bar calls do not count here.
    int Calls() const {
        return echoCalls + fadeCalls + lookCalls + reopens + (sequencerLevel >= 0) +
               (playerLevel >= 0) + (lcdLevel >= 0) + (mmcssTask != -9);
    }

    TForm form;
    ZrOptions options;
    ZrEchoSetting echo{false, 250, 50};
    ZrFadeTimes fades;
    ZrListLook look;
    // A start value that differs from an empty string, so applying an empty file name can be told
    // from no call at all.
    std::wstring toolBar = L"unset";
    std::wstring iconFile = L"unset";
    bool explorerIcon = false;
    bool volumeIcon = false;
    int echoCalls = 0;
    int fadeCalls = 0;
    int lookCalls = 0;
    int reopens = 0;
    int32_t sequencerLevel = -1;
    int32_t playerLevel = -1;
    int32_t lcdLevel = -1;
    // Calls() compares with this same -9, so the two must change together.
    int32_t mmcssTask = -9;
    int32_t mmcssLevel = -1;
    std::vector<int> helps;
    ZrDocumentLook document;
    ZrInfoPanelLook info;
    int documentCalls = 0;
    int infoCalls = 0;
    int infoRebuilds = 0;
    int32_t albumArtMs = -1;
    ZrSendToEntry sendTo[3];
    ZrWrdViewerSettings wrd{};
    ZrWrdViewerSettings wrdDefaults{};
    int wrdApplies = 0;
    std::vector<std::wstring> menus;
    int deviceForms = 0;
    std::vector<std::wstring> pluginWindows;
};

class CfgDlgTest : public UiTest, public CfgDlgDriver {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ZrStringTableCreate();
        TFormArgs args;
        args.className = L"TFrmCfgHost";
        ASSERT_TRUE(host.form.Create(args));
        host.options.Defaults();
        // Set after Defaults(), which would otherwise be free to overwrite these known values.
        wcscpy(host.options.MxFont, L"Arial");
        host.options.MxFontSize = 11;
        host.options.FadeIn = 1000;
        host.options.FadeOut = 2000;
        host.options.FadeOutStart = 300;
        host.options.Continuous = 4000;
        host.options.MedleyTimeMS = 12500;
        host.options.MidiDeviceClose = 1;
        ZrGetPlayLimits(&savedLimits);
        // Each test starts from default-constructed limits, whatever an earlier one left.
        ZrSetPlayLimits(ZrPlayLimits());
        savedWaveIn = ZrWaveInDisabled;
        ZrWaveInDisabled = 1;
        savedAheadMs = ZrGetDecodeAheadMs();
        savedDecoderLevel = ZrGetDecoderPriority();
        if (!ZrWindowsFolder[0])
            GetWindowsDirectoryW(ZrWindowsFolder, MAX_PATH);
        // Copies the text, since tests overwrite the global buffer itself.
        savedCdPath = ZrCdTitleFilePath;
        wchar_t lyric[MAX_PATH] = {};
        savedLyricFolder = ZrGetLyricFolder(lyric, sizeof(lyric));
    }
    void TearDown() override {
        // Comes first, while the host form and the string table still exist for the dialog.
        CloseDialog();
        ZrSetPlayLimits(savedLimits);
        ZrWaveInDisabled = savedWaveIn;
        ZrSetDecodeAheadMs(savedAheadMs);
        ZrSetDecoderPriority(savedDecoderLevel);
        // This and the priority class below go back to fixed values, not to saved ones.
        ZrSetMultiSongExts(nullptr);
        SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
        wcscpy(ZrCdTitleFilePath, savedCdPath.c_str());
        ZrSetLyricFolder(savedLyricFolder.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player\\SearchPath");
        ZrStringTableDestroy();
        UiTest::TearDown();
    }

    // Returns null after a recorded failure, as ASSERT macros need a void function; callers assert
    // on the result themselves.
    TCfgDlg* Open(int page) {
        TCfgDlg* dialog = TCfgDlg::Open(host, page);
        EXPECT_NE(dialog, nullptr);
        Settle();
        return dialog;
    }
    void CloseDialog() {
        // Does nothing when the test has already closed the dialog, for example by Cancel.
        if (TCfgDlg* dialog = TCfgDlg::Current())
            dialog->Close();
        Settle();
    }
    FakeHost host;
    ZrPlayLimits savedLimits;
    uint8_t savedWaveIn = 0;
    // SetUp replaces this, but TearDown also runs when the ASSERT in SetUp fails, and then applies
    // this start value.
    int32_t savedAheadMs = 5000;
    int32_t savedDecoderLevel = 3;
    std::wstring savedCdPath;
    std::wstring savedLyricFolder;
};
