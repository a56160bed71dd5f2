// The track conversion loop: sets up every track chunk and work record, then
// runs all tracks tick by tick until every one has ended, and closes the chunks.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

void makeMTrk(Conversion& conv);

// Songs that run longer than this many ticks (or spend this many items in one
// tick) do not end: the conversion stops with an error (songTooLong). The fuzz
// target lowers them.
extern uint32_t maxSongTicks;
extern uint32_t maxItemsPerTick;
