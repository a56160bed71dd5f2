// The track commands 0x81..0xFE.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

// Executes the command 0x81..0xCF at the track's readPos.
void interpretCommandLow(Conversion& conv, TrackWork& track, uint32_t tick);
// Executes the command 0xD0..0xFE at the track's readPos.
void interpretCommandHigh(Conversion& conv, TrackWork& track, uint32_t tick);
// Key split at a note's key-on: bank and program of the entry whose range holds `note`.
void applyKeySplit(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t note);
