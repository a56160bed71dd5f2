// Replaces the playback engine's clock for its lifetime: time stands still
// until the test moves it, and sleeping moves it by the time slept.
#pragma once

#include <atomic>

#include "playback/playback_clock.h"

class VirtualClock {
public:
    explicit VirtualClock(DWORD start = 1000) : saved(ZrPlaybackClock) {
        ticks = start;
        ZrPlaybackClock.now = Now;
        ZrPlaybackClock.sleep = Sleep;
    }
    ~VirtualClock() { ZrPlaybackClock = saved; }
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    void Set(DWORD value) { ticks = value; }
    void Advance(DWORD milliseconds) { ticks += milliseconds; }
    DWORD Read() const { return ticks; }

private:
    static DWORD WINAPI Now() { return ticks; }
    static void WINAPI Sleep(DWORD milliseconds) {
        ticks += milliseconds;
        ::Sleep(0);
    }
    static inline std::atomic<DWORD> ticks{0};
    ZrPlaybackClockApi saved;
};
