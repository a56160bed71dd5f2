// The LCD control's drawing thread as the play controller sees it: the four
// operations through which a player's song is bound to the display.
//
// Least stand-in until the LCD control is built: it draws nothing and keeps
// only what it was told (the bound status block, the title and path of the
// last song start, and how often each operation ran), so the controller's
// use of it can be checked. The real drawing thread replaces these bodies
// and keeps the operations.
#pragma once

#include <cstdint>

class ZrPlayStatus;

class ZrLCDThread {
public:
    ZrLCDThread() = default;
    ZrLCDThread(const ZrLCDThread&) = delete;
    ZrLCDThread& operator=(const ZrLCDThread&) = delete;

    // Forgets the bound song (status block, texts); nothing when none is bound.
    void Reset();
    // Callers change what the thread reads only between these two.
    void PauseDrawing();
    void ResumeDrawing();
    // Binds the status block (or null) and shows the song; the title scrolls
    // when the path differs from the last one or announce is 1.
    void StartSong(ZrPlayStatus* status, const wchar_t* title, const wchar_t* path, int announce);

    ZrPlayStatus* BoundStatus() const { return status; }
    const wchar_t* Title() const { return title; }
    int PauseDepth() const { return pauseDepth; }
    int StartCount() const { return starts; }
    int AnnounceCount() const { return announces; }
    int ResetCount() const { return resets; }

private:
    ZrPlayStatus* status = nullptr;
    wchar_t title[260] = {};
    wchar_t path[520] = {};
    int pauseDepth = 0;
    int starts = 0;
    int announces = 0;
    int resets = 0;
};

// The LCD display control of the main window; the controller reaches only its
// drawing thread. Least stand-in (see above): no window.
class TZrLCD {
public:
    ZrLCDThread* Thread() { return &thread; }

private:
    ZrLCDThread thread;
};
