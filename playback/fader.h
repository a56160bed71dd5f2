// The linear fade envelope of the sound path: one fade-out and one fade-in,
// each with its length and its progress in frames, applied to interleaved
// 64-bit floating-point frames.
#pragma once

#include <cstdint>

class ZrFader {
public:
    // Store the length and the channel count; a progress beyond the new length
    // is cut to it.
    void SetFadeOut(uint32_t lengthFrames, uint32_t channels);
    void SetFadeIn(uint32_t lengthFrames, uint32_t channels);

    // Applies the fade-out (fadeOut true) or the fade-in to frames frames of
    // buffer and returns how many frames the fade covered. Without a buffer
    // the fade only advances. A fade-out silences every frame after its end
    // (so also the whole buffer once it has ended, or when its length is 0);
    // a fade-in leaves the frames after its end as they are.
    int32_t Apply(double* buffer, int32_t frames, bool fadeOut);

    uint32_t channels = 0;
    uint32_t fadeOutLength = 0;
    uint32_t fadeInLength = 0;
    uint32_t fadeOutDone = 0;
    uint32_t fadeInDone = 0;
};
