// The main window TFrmMIDI: the hub of the player. It embeds the play
// controller and the settings, starts the plug-in system at construction and
// loads the plug-ins in its deferred start-up (message 0x8064 with wParam 0),
// turns command lines, DDE transactions, window messages, the tray icon, hot
// keys and dropped files into calls on the song-to-song logic and the play
// list, and saves and releases everything in a fixed order at close.
//
// Order of the process-wide objects: the plug-in system guard is the first
// member (its construction starts the plug-in system, its destruction after
// every other member ends it); the DDE server lives from the deferred start-up
// to the destructor; the main-form pointer (FrmMIDI) is published at the end
// of construction and cleared by the once-only PrepareClose, after which the
// DDE server answers nothing. Main thread only.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/dde_server.h"
#include "app/play_control.h"
#include "app/play_list.h"
#include "base/settings/app_options.h"
#include "base/threads/window_timer.h"
#include "gix/host/gix_system.h"
#include "midi/lcd_control.h"
#include "playback/media_player.h"
#include "settings/config/cfg_dlg_host.h"
#include "ui/form.h"
#include "ui/paint_box.h"
#include "ui/panel.h"

class ZrDeviceStore;
class ZrGix;
class ZrHostDevicePlugIns;

// The main window's own messages (WM_APP based).
enum ZrMainFormMessage : UINT {
    ZrMsgAppCommand = WM_APP + 100,      // 0x8064: wParam 0 start-up, 6 minimise, 9 restore
    ZrMsgAdvance = WM_APP + 101,         // 0x8065: move on in the play list (ZrAdvanceReason)
    ZrMsgTrayIcon = WM_APP + 103,        // 0x8067: tray icon callback
    ZrMsgHideToTray = WM_APP + 104,      // 0x8068
    ZrMsgOpenFolder = WM_APP + 105,      // 0x8069: lParam a posted block with the folder
    ZrMsgRelayout = WM_APP + 107,        // 0x806B
    ZrMsgRestoreColumns = WM_APP + 108,  // 0x806C: lParam a posted column block or null
};

// wParam of ZrMsgAppCommand.
enum ZrAppCommand : WPARAM {
    ZrAppCommandStart = 0,
    ZrAppCommandMinimize = 6,
    ZrAppCommandRestore = 9,
};

// The registered window class of the main window, by which other programs
// (and a second start) find it.
extern const wchar_t ZrMainFormClassName[];

class TFrmMIDI final : public TForm,
                       public ZrPlayControlHost,
                       public ZrDdeServerHost,
                       public ZrCommandLineActions,
                       public ZrCfgDlgHost {
public:
    TFrmMIDI();
    ~TFrmMIDI() override;
    TFrmMIDI(const TFrmMIDI&) = delete;
    TFrmMIDI& operator=(const TFrmMIDI&) = delete;

    // Shows the window as the message loop's start does (hidden in the tray
    // when started with "/tray").
    void ShowMain();

    // ZrDdeServerHost and the command lines.
    void ProcessCommandLine(const wchar_t* text) override;
    int PlayState() override { return controller.GetState(); }
    uint32_t PlayPosition() override { return controller.GetPosition(); }
    int64_t PlayLength() override { return controller.GetLength(); }
    std::wstring CurrentItem() override;
    int ListCount() override { return playList.Count(); }
    std::wstring ListFileName() override { return playList.listFileName; }
    std::wstring TagValue(const wchar_t* name) override;

    // The once-only shut-down work (also the uninstall exit's).
    void PrepareClose();

    // Settings setters (the settings windows change the settings only
    // through these): each stores, clamps and passes the value on.
    void SetFadeTimes(const ZrFadeTimes& times) override;
    // Time clamped to 0..1000 ms, strength to 0..75 %.
    void SetEcho(bool on, int32_t timeMs, int32_t strength) override;
    void GetEcho(bool* on, int32_t* timeMs, int32_t* strength) const;
    void SetAlbumArtInterval(int32_t ms);
    void SetDisableX86Twins(bool disable);
    // -1 automatic, 0 audio only, 1 audio and video.
    void SetVideoMode(int32_t mode);
    const ZrOptions& Options() const { return options; }

    // The settings dialog's side (app/frm_midi_settings.cpp).
    TForm* HostForm() override { return this; }
    ZrOptions& Settings() override { return options; }
    ZrEchoSetting GetEcho() override;
    void SetListLook(const ZrListLook& look) override;
    void SetToolBarBitmap(const std::wstring& file, bool explorerIcon, bool volumeIcon) override;
    void SetIconFile(const std::wstring& file) override;
    void SetSequencerPriority(int32_t level) override;
    void SetPlayerPriority(int32_t level) override;
    void SetLcdPriority(int32_t level) override;
    void SetMmcss(int32_t task, int32_t level) override;
    void ReopenCurrentSong() override { ReopenAfterPluginChange(false, nullptr); }
    void ShowHelp(int context) override;
    // The settings dialog (made when none exists), at page when it is not
    // negative (ZrCfgPage).
    void ShowSettingsDialog(int page = -1);
    // The tool bar's glyphs (null when none could be loaded) and the button
    // size they give.
    HBITMAP ToolBarBitmap() const { return toolBarBitmap; }
    int ToolBarButtonSize() const { return toolBarButtonSize; }

    // Output device and MIDI template changes, and the reopen after a
    // plug-in change; each continues as "OnDeviceChange" says.
    void ChangeWaveDevice(int32_t device, int plugin);
    void SelectMidiTemplate(int index, bool reopen);
    void ChangeMidiTemplate(int index);
    void ReopenAfterPluginChange(bool releasePlugins, ZrGix* plugin);

    int closeMode = 0;  // 0 normal, 2 uninstall exit

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Construction and start-up.
    void LoadSettings();
    void DeferredStartup();
    void ApplySettings();
    void ApplyStoredTunables();
    void ProcessStartupCommandLine();
    static void PluginProgress(const wchar_t* relativePath, void* form);
    // Close.
    bool FormCloseQuery();
    void SaveSettings();

    // Playback commands of the window.
    bool OpenEntry(const ZrFileName& item, bool reportErrors, bool play, bool singlePlay);
    void StartPlayback(int32_t fadeInMs);
    void PlayFrom(int32_t positionMs, int32_t fadeInMs);
    void StepSong(bool forward);
    void OnFirstAdd(const ZrFileName& entry);
    bool OpenPlayList(const ZrFileName& list);

    // ZrCommandLineActions: the switches that act at once.
    void Stop() override;
    void TogglePause() override;
    void Next() override { StepSong(true); }
    void Previous() override { StepSong(false); }
    void CloseFile() override;
    void FadeOut(int32_t ms) override;
    void ShowInTray() override;
    void Restore() override;
    void ShowFolder(const wchar_t* folder) override;

    // ZrPlayControlHost.
    bool NextEntry(ZrFileName* out) override { return playList.GetNext(true, out); }
    bool FirstEntry(ZrFileName* out) override { return playList.GetFirst(out); }
    bool IsInList(const ZrFileName& item) override { return playList.IndexOf(item) >= 0; }
    void MarkPlayed(const ZrFileName& item) override;
    void ClearPlayedMarks() override { playList.ClearPlayedMarks(); }
    void SetCurrentEntry(const ZrFileName* item) override;
    void PostAdvance(int reason) override;
    void SendAdvance(int reason) override;
    void StartMonitorTimer(uint32_t periodMs) override;
    void StopTimers() override;
    void ShowPosition(uint32_t ms) override;
    void OnFileNotFound(const ZrFileName& item, bool report) override;
    void OnOpenFailed(const ZrFileName& item, bool report) override;
    void OnOpened(const ZrFileName& item) override;
    void OnPlaybackStopped() override;

    // Window messages.
    void OnAppCommand(WPARAM command, LPARAM lParam);
    void Minimize();
    void RestoreWindow(bool toFront);
    void AddTrayIcon();
    void RemoveTrayIcon();
    void OnTrayIcon(LPARAM mouseMessage);
    void RegisterHotKeys();
    void UnregisterHotKeys();
    void OnHotKey(WPARAM id);
    void OnDropFiles(HDROP drop);
    bool OnKey(WPARAM key);
    void KeySeekStep(int direction);
    void Paint(TCanvas& canvas);
    void UpdateTitle();
    void SyncControlSettings();
    void CreateLcd();
    // After a device or plug-in change: play on from the position, from the
    // start (without fade-in after a device change), or stop, by
    // "OnDeviceChange".
    void ContinueAfterChange(int stateBefore, uint32_t positionBefore, bool fromStart);

    static void MonitorTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    static void TrayKeySeekTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    static void KeepAwakeTick(void* owner, UINT, ZrWindowTimer*, DWORD);

    // The first member: the plug-in system lives as long as the form.
    ZrGixSystemGuard guard;
    struct AppReference {
        AppReference();
        ~AppReference();
    } appReference;
    ZrMediaPlayer controller;
    ZrPlayControl control;
    ZrWindowTimer monitor;
    ZrWindowTimer trayKeySeek;
    ZrWindowTimer keepAwake;
    ZrOptions options;
    std::unique_ptr<ZrHostDevicePlugIns> devicePlugIns;
    std::unique_ptr<ZrDeviceStore> devices;
    ZrPlayList playList;
    ZrFileName pending;  // shown but not opened (the song restored at start-up)

    // Stands in for the info panel, the position bar and the play list view
    // until those are on the form: the song, its position and the list.
    TPaintBox view;
    // The LCD panel above the song; the LCD exists while its menu item
    // ("LCDVisible") is on. Its height stands in for the display heights of
    // the info panel until those are on the form.
    TPanel lcdPanel;
    std::unique_ptr<TZrLCD> lcd;
    NOTIFYICONDATAW tray = {};
    bool trayShown = false;
    int startupState = 0;  // negative once the deferred start-up ran
    UINT taskbarCreated = 0;
    bool startInTray = false;
    bool windowsShutdown = false;
    bool hotKeysRegistered = false;
    int32_t keySeekTarget = 0;
    uint32_t shownPosition = 0;
    DWORD lastHotKey = 0;
    DWORD lastKey = 0;
    DWORD lastTrayMenu = 0;
    std::wstring titleText;  // the kept window title
    HBITMAP toolBarBitmap = nullptr;
    int toolBarButtonSize = 24;
};

// The main form while it exists (null before its construction ends and after
// PrepareClose).
extern TFrmMIDI* FrmMIDI;
