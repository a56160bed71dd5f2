// The conversion of one ZMD song image into one Standard MIDI File image.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

// Converts the source image (the ZMD bytes followed by the six-byte end
// marker; changed in place) into an SMF image, a plain heap block the caller
// frees. `sourceName` names the source in messages (null when none was given).
// Every failure ends the program through `fatal`.
uint8_t* convertZmd(uint8_t* source, uint32_t sourceSize, const char* sourceName,
                    uint32_t& imageSize);

// Fills the header record and the time signature, timebase and tempo of the song state.
void readZmdHeader(const ZmdSource& source, ZmdHeader& header, SongState& song);
