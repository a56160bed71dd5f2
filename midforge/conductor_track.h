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

// The tempo, key and time signature events the tracks write into the
// conductor track: queued at the track's tick in the file, taken back when
// the track drops a loop body (those it queued from `fromSequence` on), and
// written into chunk 0 in tick order once every track is interpreted.
void queueConductorEvent(Conversion& conv, const TrackWork& track, uint32_t tick,
                         const uint8_t* event, uint8_t length);
void dropConductorEvents(Conversion& conv, uint16_t track, uint32_t fromSequence);
void writeConductorEvents(Conversion& conv);
// Sets the song's tempo and timer value to those the file holds at `tick` (in
// the file's time): the last queued tempo event at or before it, else the
// tracks' start values.
void takeTempoHeldAt(Conversion& conv, uint32_t tick);

// Marks every waveform number undefined.
void clearWaveRegistry(WaveRegistry& waves);
// Registers the waveform definition at `pos` (the byte after the command);
// returns the bytes it occupies.
uint32_t defineWave(Conversion& conv, uint32_t pos);
