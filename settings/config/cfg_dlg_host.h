#pragma once
// What the settings dialog needs of the main window: its settings record, its
// window, and the setters through which an applied value reaches the window,
// the play controller and the registry. The main window implements it; the
// dialog never writes the main window's state by itself.

#include <cstdint>
#include <string>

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
    // Opens the current song again, keeping the plug-ins (after the play
    // limits changed).
    virtual void ReopenCurrentSong() = 0;
    // The help page of a context.
    virtual void ShowHelp(int context) = 0;
};
