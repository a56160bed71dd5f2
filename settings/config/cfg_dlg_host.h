#pragma once
// What the settings dialog needs of the main window: its settings record, its
// window, and the setters through which an applied value reaches the window,
// the play controller and the registry. The main window implements it; the
// dialog never writes the main window's state by itself.

#include <windows.h>

#include <cstdint>
#include <string>

#include "wrd/wrd_viewer_settings.h"

class TForm;
class ZrOptions;

struct ZrEchoSetting {
    bool on = false;
    int32_t timeMs = 0;
    int32_t strength = 0;  // %
};

struct ZrFadeTimes {
    int32_t fadeInMs = 0;
    int32_t fadeOutMs = 0;
    int32_t fadeOutStartMs = 0;
    int32_t continuousMs = 0;  // cross-fade on automatic switching
    uint8_t crossFade = 0;     // cross-fade on manual switching
};

struct ZrListLook {
    std::wstring fontName;
    int32_t fontSize = 9;
    int32_t textColour = 0;
    int32_t backColour = 0;
    int32_t selectionColour = 0;
    int32_t selectionBackColour = 0;
};

// The document viewer's look (colours 0x00BBGGRR or system colours).
struct ZrDocumentLook {
    std::wstring fontName;
    int32_t fontSize = 9;
    int32_t textColour = 0;
    int32_t backColour = 0xFFFFFF;
    int32_t httpColour = 0xFF0000;
    int32_t mailColour = 0xFF0000;
};

// The information panel's look: its picture (empty for none), font and
// colours (a back colour of -1 is transparent), scaling and album art.
struct ZrInfoPanelLook {
    std::wstring pictureFile;
    std::wstring fontName;
    int32_t fontSize = 9;
    int32_t textColour = 0;
    int32_t backColour = -1;
    bool scaling = false;
    bool albumArt = true;
};

// A send-to program; in a command "%1" stands for the path.
struct ZrSendToEntry {
    std::wstring name;
    std::wstring path;
    std::wstring fileCommand;
    std::wstring folderCommand;
};

class ZrCfgDlgHost {
public:
    virtual ~ZrCfgDlgHost() = default;
    // The window the dialog sits on (its parent).
    virtual TForm* HostForm() = 0;
    // The main settings record (saved by the main window at its close).
    virtual ZrOptions& Settings() = 0;
    virtual ZrEchoSetting GetEcho() = 0;
    virtual void SetEcho(bool on, int32_t timeMs, int32_t strength) = 0;
    virtual void SetFadeTimes(const ZrFadeTimes& times) = 0;
    virtual void SetListLook(const ZrListLook& look) = 0;
    virtual void SetToolBarBitmap(const std::wstring& file, bool explorerIcon, bool volumeIcon) = 0;
    virtual void SetIconFile(const std::wstring& file) = 0;
    // Thread priority levels 0..6 (idle .. time critical) of the MIDI
    // sequencer, the player and the LCD's drawing thread (when the LCD
    // exists), and the multimedia-class registration (task -1 none, 0 Audio,
    // 1 Playback, 2 Pro Audio; level 0..3) of the play controller.
    virtual void SetSequencerPriority(int32_t level) = 0;
    virtual void SetPlayerPriority(int32_t level) = 0;
    virtual void SetLcdPriority(int32_t level) = 0;
    virtual void SetMmcss(int32_t task, int32_t level) = 0;
    // The document viewer's look in effect; a new one goes to the viewer and
    // the plug-in settings window's memo.
    virtual ZrDocumentLook GetDocumentLook() = 0;
    virtual void SetDocumentLook(const ZrDocumentLook& look) = 0;
    virtual void SetInfoPanelLook(const ZrInfoPanelLook& look) = 0;
    // Rebuilds the information panel's rows (after "ShowTrackNo" changed).
    virtual void RebuildInfoPanel() = 0;
    // Album-art switching period; clamped to 0..600000.
    virtual void SetAlbumArtInterval(int32_t ms) = 0;
    // Send-to program index 0..2.
    virtual ZrSendToEntry GetSendTo(int index) = 0;
    virtual void SetSendTo(int index, const ZrSendToEntry& entry) = 0;
    // The external WRD viewer's options in effect (or their defaults); Apply
    // saves them and hands them to a running viewer with the viewer library's
    // path (saved with the search paths before).
    virtual void GetWrdViewerSettings(ZrWrdViewerSettings* settings, bool defaults) = 0;
    virtual void ApplyWrdViewerSettings(const ZrWrdViewerSettings& settings) = 0;
    // Pops up one of the main window's menus below a screen rectangle: the
    // pop-up menus "pmFolView" and "pmPls", the menus "mnView" and "A1", or the
    // submenu of an effect-menu item ("miMid", "miMov", "miTmp", "miVol2",
    // "miRG"), which is brought up to date by its own handler first.
    virtual void PopupMenuBelow(const wchar_t* menu, const RECT& below) = 0;
    virtual void ShowDeviceForm() = 0;
    // The plug-in settings window, made when missing, at a plug-in (its
    // relative path) and section when given.
    virtual void ShowPluginSettingsAt(const std::wstring& relativePath,
                                      const std::wstring& section) = 0;
    // Opens the current song again, keeping the plug-ins (after the play
    // limits changed).
    virtual void ReopenCurrentSong() = 0;
    // The help page of a context.
    virtual void ShowHelp(int context) = 0;
};
