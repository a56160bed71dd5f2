// The per-tick effects of a track: pitch modulation, the four ARCCs, the
// portamento slide and auto bend, and the track and song fades.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

// A note starts a new phrase while no note sounds: restart every modulator
// (`step` is the note's step, over which stage delays may be spread).
void restartModulatorsAtPhrase(Conversion& conv, TrackWork& track, uint32_t tick, uint16_t step);
// A rest, or a note while others sound: the modulators restart at the next note.
void markModulatorsForNextNote(TrackWork& track);
// At the key-on of a new phrase: restart or step the ARCCs that are on and
// write the controller values collected.
void stepArccsAtKeyOn(Conversion& conv, TrackWork& track, uint32_t tick, bool isRest);
// A note or rest continues the phrase (a tie).
void continuePhraseModulators(Conversion& conv, TrackWork& track, uint32_t tick, uint16_t step);
// Sets up the auto bend for a note of `length` ticks.
void setupAutoBend(TrackWork& track, int32_t length);
// Pitch modulation, ARCCs, slide and auto bend for one tick.
void tickModulators(Conversion& conv, TrackWork& track, uint32_t tick);
// Track fade and song fade volume for one tick.
void tickFades(Conversion& conv, TrackWork& track, uint32_t tick);

// Selects user waveform `number` (0..32767) for a modulator: sets the position
// to its first sample and returns the wave code the modulator keeps (number + 8).
// An unregistered user waveform stops the conversion with exit code 9.
uint16_t selectUserWave(Conversion& conv, uint16_t number, WavePosition& position);
