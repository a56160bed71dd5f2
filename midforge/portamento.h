// Portamento notes: a note with a pitch slide from a start to a target pitch.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

// Reads the portamento block behind the command byte (mode 1 or 0) and starts the note.
void readPortamentoNote(Conversion& conv, TrackWork& track, uint32_t tick, int mode);
// Sets up the slide and keys the note on (mode 0, 1 or 2).
void startPortamentoNote(Conversion& conv, TrackWork& track, uint32_t tick, int mode, uint16_t step,
                         int16_t gate, uint8_t velocity, uint8_t startNote, uint8_t targetNote);
