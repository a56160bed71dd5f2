/*
 * Each constructor changes a system setting and keeps what its destructor needs to undo it.
 */
#include "base/threads/scope_guards.h"

#include <mmsystem.h>

ZrTimerResolutionGuard::ZrTimerResolutionGuard() : period(1), reserved(0) {
    TIMECAPS caps;
    if (timeGetDevCaps(&caps, sizeof(caps)) == MMSYSERR_NOERROR)
        period = caps.wPeriodMin;
    // timeEndPeriod must later get this same value, 1 when the query failed.
    timeBeginPeriod(period);
}

ZrTimerResolutionGuard::~ZrTimerResolutionGuard() {
    timeEndPeriod(period);
}

ZrErrorModeGuard::ZrErrorModeGuard()
    : previousMode(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}

ZrErrorModeGuard::~ZrErrorModeGuard() {
    SetErrorMode(previousMode);
}
