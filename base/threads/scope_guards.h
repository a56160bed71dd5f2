#pragma once
#include <windows.h>

// Holds the finest multimedia timer period for the lifetime of a thread that
// paces itself by time.
class ZrTimerResolutionGuard {
public:
    ZrTimerResolutionGuard();
    ~ZrTimerResolutionGuard();
    ZrTimerResolutionGuard(const ZrTimerResolutionGuard&) = delete;
    ZrTimerResolutionGuard& operator=(const ZrTimerResolutionGuard&) = delete;

    UINT Period() const { return period; }

private:
    UINT period;
    UINT reserved;
};

// No system error boxes (empty drives, missing libraries) while it lives.
class ZrErrorModeGuard {
public:
    ZrErrorModeGuard();
    ~ZrErrorModeGuard();
    ZrErrorModeGuard(const ZrErrorModeGuard&) = delete;
    ZrErrorModeGuard& operator=(const ZrErrorModeGuard&) = delete;

private:
    UINT previousMode;
};
