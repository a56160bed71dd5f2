/*
 * Binds the engine's replaceable clock table to timeGetTime and Sleep.
 */
#include "playback/playback_clock.h"

#include <mmsystem.h>

ZrPlaybackClockApi ZrPlaybackClock = {timeGetTime, Sleep};
