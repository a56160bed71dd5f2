// The main window as far as playing a play list goes, without anything
// drawn: it owns the play controller and drives it through the window's own
// song-to-song logic (ZrPlayControl), with a hidden window that receives
// message 0x8065 (posted, or sent while the monitor waits for a pre-open),
// the play monitor as a window timer, the LCD, the controller's callbacks
// and a play list view that hands out the next entry in sequence. Main
// thread only: everything runs in its message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/play_control.h"
#include "base/threads/window_timer.h"
#include "midi/lcd_control.h"
#include "playback/media_player.h"

class ZrDeviceRecord;

// What the controller told at a song start, read from it in the callback.
struct SongStart {
    int entry = -1;      // the play list entry the controller had open
    std::wstring title;  // the controller's title of the song
    std::wstring artist;
    std::wstring filePath;  // the "Filepath" tag
    uint32_t lengthMs = 0;  // the controller's play length
    int runners = -1;       // filled by the owner's onStarted
};

class PlayListWindow : public ZrPlayControlHost {
public:
    // Gives the controller the output device as the main window does after
    // applying its settings, attaches the LCD and the callbacks.
    explicit PlayListWindow(const ZrDeviceRecord& device);
    ~PlayListWindow();
    PlayListWindow(const PlayListWindow&) = delete;
    PlayListWindow& operator=(const PlayListWindow&) = delete;

    void Add(const ZrFileName& item) { entries.push_back(item); }
    // Opens the first entry, plays it and runs the message loop until
    // playback stopped by itself; the controller is then closed, so every
    // output file is complete. False when it took longer than timeoutMs.
    bool PlayAll(DWORD timeoutMs);

    ZrMediaPlayer controller;
    ZrPlayControl control;
    // Called at every turn of the message loop (a clock of a scripted
    // device, an action in the middle of a song).
    std::function<void()> onTurn;
    // Called when the view hands out an entry as the next one (to open or
    // pre-open), before the controller sees it: a setting the user changes
    // for that entry.
    std::function<void(int entry)> onChosen;
    // While it says so, a posted song-end message waits before the song-to-song
    // logic sees it (a song still finishing a cross-fade in a stalled decoder
    // would be stopped by the list's end).
    std::function<bool()> holdSongEnd;
    // Called at every song start once the controller's answers are taken.
    std::function<void(SongStart* start)> onStarted;

    std::vector<SongStart> starts;
    std::vector<int> opened;  // entries made current, in order

    // The play list view.
    int ListCount() override { return static_cast<int>(entries.size()); }
    bool NextEntry(ZrFileName* out) override;
    bool NextEntryAfter(const ZrFileName& item, ZrFileName* out) override;
    bool FirstEntry(ZrFileName* out) override;
    bool IsInList(const ZrFileName& item) override { return IndexOf(item) >= 0; }
    void MarkPlayed(const ZrFileName& item) override;
    void ClearPlayedMarks() override { played.assign(entries.size(), false); }
    void SetCurrentEntry(const ZrFileName* item) override;
    // The window's messages and timers.
    void PostAdvance(int reason) override;
    void SendAdvance(int reason) override;
    void StartMonitorTimer(uint32_t periodMs) override {
        monitor.Start(static_cast<int>(periodMs));
    }
    void StopTimers() override { monitor.Stop(); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void MonitorTick(void* owner, UINT message, ZrWindowTimer* timer, DWORD time);
    static void SongStarted(ZrPlayStatus* status, void* self);
    // The entry equal to item: the one the view handed out last when it is
    // that, else the first (a play list may hold one file twice).
    int IndexOf(const ZrFileName& item) const;
    bool Hand(int entry, ZrFileName* out);

    std::vector<ZrFileName> entries;
    std::vector<bool> played;
    int current = -1;
    int handedOut = -1;
    int posted = 0;        // 0x8065 messages posted and not yet handled
    int heldSongEnds = 0;  // of them, song ends held back by holdSongEnd
    int sending = 0;       // inside SendAdvance
    HWND window = nullptr;
    ZrWindowTimer monitor;
    TZrLCD lcd;
    ZrPlayerCallbacks callbacks = {};
};
