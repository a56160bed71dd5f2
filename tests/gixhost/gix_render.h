// What a host does with an opened decoder: render the song in calls of a fixed
// size, and keep the result as a 64-bit float WAVE file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_unknown_impl.h"

struct ZrRenderResult {
    uint64_t frames = 0;
    bool overrun = false;  // a call returned more frames than it was asked for
    bool tooLong = false;  // the song went on past the frame limit
};

// Renders the rest of the song in calls of chunk frames (format -64, channels
// interleaved) until a call returns fewer than asked, appending the samples
// to out. Stops after maxFrames frames, so that a decoder that never ends
// cannot hang the caller.
ZrRenderResult ZrRenderRest(IGixDecoder* decoder, uint32_t channels, uint32_t chunk,
                            std::vector<double>* out, uint64_t maxFrames = UINT64_MAX);

// Writes samples as a WAVE file of 64-bit IEEE floats; false on a write error.
bool ZrWriteFloatWave(const std::wstring& path, uint32_t sampleRate, uint32_t channels,
                      const std::vector<double>& samples);
