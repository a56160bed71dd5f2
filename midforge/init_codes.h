// The reset and default messages the sound driver sends every MIDI channel
// before a song plays, written at the start of a channel's first track (-I).
#pragma once

#include <stdint.h>

#include "midforge/track_buffer.h"

// Writes the messages for `flatChannel` spaced `spacing` ticks apart, the
// first one `firstDelta` + `spacing` after the chunk's start. Controller
// messages whose value the controller cache already holds are left out.
void putInitCodes(TrackBuffer& out, int32_t spacing, int32_t firstDelta, uint32_t flatChannel);
