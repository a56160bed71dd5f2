// The audio tap lock: the process-wide critical section that every operation
// of a spectrum analyser holds, so that the players' output threads, the
// wave-in capture thread and the LCD drawing thread meet one at a time. It
// exists from the first use to the end of the process; nothing else is taken
// while it is held.
#pragma once
#include <windows.h>

CRITICAL_SECTION* ZrAudioTapLock();

// Holds the audio tap lock for a scope.
class ZrAudioTapGuard {
public:
    ZrAudioTapGuard() { EnterCriticalSection(ZrAudioTapLock()); }
    ~ZrAudioTapGuard() { LeaveCriticalSection(ZrAudioTapLock()); }
    ZrAudioTapGuard(const ZrAudioTapGuard&) = delete;
    ZrAudioTapGuard& operator=(const ZrAudioTapGuard&) = delete;
};
