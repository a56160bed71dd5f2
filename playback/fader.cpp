/*
 * Scales frames along a straight ramp whose progress is carried from one buffer to the next, so
 * one fade may span many calls of Apply. The two directions keep separate lengths and progress but
 * share the channel count, which the setter called last decides.
 */
#include "playback/fader.h"

#include <algorithm>

void ZrFader::SetFadeOut(uint32_t lengthFrames, uint32_t channels) {
    fadeOutLength = lengthFrames;
    this->channels = channels;
    // A fade with 600 frames done that is shortened to 400 counts as finished.
    fadeOutDone = std::min(fadeOutDone, fadeOutLength);
}

void ZrFader::SetFadeIn(uint32_t lengthFrames, uint32_t channels) {
    fadeInLength = lengthFrames;
    this->channels = channels;
    fadeInDone = std::min(fadeInDone, fadeInLength);
}

int32_t ZrFader::Apply(double* buffer, int32_t frames, bool fadeOut) {
    const uint32_t length = fadeOut ? fadeOutLength : fadeInLength;
    uint32_t& done = fadeOut ? fadeOutDone : fadeInDone;
    const uint32_t count = frames > 0 ? static_cast<uint32_t>(frames) : 0;
    const uint32_t left = done < length ? length - done : 0;
    const uint32_t covered = std::min(count, left);

    if (!buffer) {
        done += covered;
        return static_cast<int32_t>(covered);
    }
    if (length == 0) {
        if (fadeOut)
            std::fill(buffer, buffer + static_cast<size_t>(count) * channels, 0.0);
        return 0;
    }
    if (channels != 0 && covered != 0) {
        // Over 4 frames the fade-out factors are 1, 0.75, 0.5, 0.25 and the fade-in factors 0,
        // 0.25, 0.5, 0.75; silence or full level comes with the frame after the fade.
        const double step = 1.0 / length;
        double* frame = buffer;
        for (uint32_t j = 0; j < covered; ++j) {
            // Remaining frames of the fade at this frame: left - j.
            const double factor = fadeOut ? step * (left - j) : step * (done + j);
            for (uint32_t c = 0; c < channels; ++c)
                frame[c] *= factor;
            frame += channels;
        }
    }
    done += covered;
    if (fadeOut && covered < count) {
        std::fill(buffer + static_cast<size_t>(covered) * channels,
                  buffer + static_cast<size_t>(count) * channels, 0.0);
    }
    return static_cast<int32_t>(covered);
}
