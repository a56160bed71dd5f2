// The video codec of a playing file: its four-character code found in an AVI,
// QuickTime or RealMedia file, named through the user-extendable list
// "codecs.txt" in the folder above the program's folder.
#pragma once

#include <cstdint>

#include "gix/abi/gix_file.h"

// Empties codec (codecBytes bytes) and format (at least one unit), then
// writes the codec's name into codec when the file holds a video codec code.
// The format text stays empty. Reads the file from its start.
void ZrGetVideoInfo(IGixFile* file, wchar_t* codec, int codecBytes, wchar_t* format);

// The name of the code whose bytes, lowest first, are its characters: the
// codecs.txt line for it, "Unknown VideoCodec(FOURCC=...)" when the list has
// no name for it, an empty text when there is no list.
void ZrGetVideoCodecName(uint32_t fourcc, wchar_t* buffer, int bytes);
