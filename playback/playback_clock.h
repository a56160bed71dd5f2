// The seam through which the playback engine reads the clock and sleeps.
// Tests replace the table with a virtual clock; the defaults are the real
// calls.
#pragma once
#include <windows.h>

struct ZrPlaybackClockApi {
    // Milliseconds since an arbitrary start, wrapping at 2^32 (timeGetTime).
    DWORD(WINAPI* now)();
    // Gives up the thread for about the given time (Sleep).
    void(WINAPI* sleep)(DWORD milliseconds);
};
extern ZrPlaybackClockApi ZrPlaybackClock;
