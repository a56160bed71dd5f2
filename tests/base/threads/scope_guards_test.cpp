/*
 * Checks that the error mode guard adds its flags for its scope and puts the old mode back, and
 * that the timer guard picks the device's minimum period.
 */
#include <gtest/gtest.h>

#include "base/threads/scope_guards.h"

#include <mmsystem.h>

namespace {

TEST(ErrorModeGuard, SuppressesErrorBoxesAndRestoresTheMode) {
    // Clearing the mode first means the flags seen inside can only come from the guard.
    UINT before = SetErrorMode(0);
    {
        ZrErrorModeGuard guard;
        UINT inside = GetErrorMode();
        EXPECT_EQ(inside & (SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX),
                  UINT(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
    }
    EXPECT_EQ(GetErrorMode(), 0u);
    SetErrorMode(before);
}

TEST(TimerResolutionGuard, BeginsTheSmallestPeriod) {
    TIMECAPS caps;
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof(caps)), MMSYSERR_NOERROR);
    ZrTimerResolutionGuard guard;
    EXPECT_EQ(guard.Period(), caps.wPeriodMin);
}

}  // namespace
