// The conductor track (chunk 0): header tempo, the common area of the ZMD
// file, the start of the tracks and the time and key signatures; and the
// registry of the waveforms the common area defines.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

// Builds chunk 0 from the common area; returns the tick at which the tracks
// begin and sets conv.conductorPendingDelta (the delta the conductor still
// owes after its last event).
uint32_t makeCmn(Conversion& conv);

// Marks every waveform number undefined.
void clearWaveRegistry(WaveRegistry& waves);
// Registers the waveform definition at `pos` (the byte after the command);
// returns the bytes it occupies.
uint32_t defineWave(Conversion& conv, uint32_t pos);
