// The sequence command (loop start, section markers, signatures), the loop
// end with its expansion, and the cutting of marked sections from the
// finished tracks.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

// Command 0xC5; readPos is behind the command byte.
void sequenceCommand(Conversion& conv, TrackWork& track, uint32_t tick);
// The "[loop]" of command 0xF5; readPos is behind its word list.
void loopEnd(Conversion& conv, TrackWork& track, uint32_t tick);
// Applies the first "[@]" pair and the first "[!]" to the finished chunks.
void alignMarkers(Conversion& conv);
// Cuts the section t1..t2 out of one finished chunk; in the track that holds
// the marker, `cue` is its text ("[@]" or "[!]"): the section starts behind
// that cue point and the next cue point ends it (nullptr in the other tracks).
void cutMarkedSection(TrackBuffer& chunk, uint32_t t1, uint32_t t2, const char* cue);
