// Reading a track's items and keying its notes on and off.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

// Reads one item at the track's readPos; returns 1 when the track ended here.
int stepTrack(Conversion& conv, TrackWork& track, uint32_t tick);
// Starts a note (or handles a rest when `note` is 0x80).
void keyOnNote(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t note, uint16_t step,
               int16_t gate, uint8_t velocity);
// Releases every sounding slot whose gate is 0.
void keyOffNotes(Conversion& conv, TrackWork& track, uint32_t tick, bool chain);
// Releases every note the track still sounds, whatever its gate.
void releaseSoundingNotes(Conversion& conv, TrackWork& track, uint32_t tick);
// The per-tick work of a stepped track: modulators, fades and counters.
void tickTrack(Conversion& conv, TrackWork& track, uint32_t tick);

// Reads the one- or two-byte step of a note at `pos` and advances it.
uint16_t readStep(const ZmdSource& src, uint32_t& pos);
// Reads the one- or two-byte gate of a note at `pos` and advances it.
int16_t readGate(const ZmdSource& src, uint32_t& pos);
// A velocity byte: 0x80 the default, above 0x80 relative to it, else itself.
uint8_t effectiveVelocity(const TrackWork& track, uint8_t velocity);
