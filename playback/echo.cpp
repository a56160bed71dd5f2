/*
 * Runs interleaved samples through a circular line exactly one delay long, so that each sample
 * meets the same channel's value from one delay earlier. Setup sizes and clears the line; Process
 * does nothing until a line exists.
 */
#include "playback/echo.h"

#include <windows.h>

#include <algorithm>
#include <new>

ZrEcho::~ZrEcho() {
    FreeLine();
}

void ZrEcho::FreeLine() {
    delete[] line;
    line = nullptr;
    lineLength = 0;
    index = 0;
}

void ZrEcho::Setup(uint32_t delayMs, uint32_t feedbackPerMille, uint32_t rate, uint32_t channels) {
    if (delayMs == 0) {
        FreeLine();
        return;
    }
    // 500 ms at 44100 Hz gives 22050 frames, or 44100 samples in stereo.
    const int frames = MulDiv(static_cast<int>(rate), static_cast<int>(delayMs), 1000);
    const uint64_t length = frames > 0 ? static_cast<uint64_t>(frames) * channels : 0;
    // An empty line would never wrap its index; a line beyond 32 bits of
    // samples cannot be indexed. Both leave the echo off.
    if (length == 0 || length > UINT32_MAX) {
        FreeLine();
        return;
    }
    if (!line || lineLength != length) {
        FreeLine();
        line = new (std::nothrow) double[length];
        if (!line)
            return;
        lineLength = static_cast<uint32_t>(length);
    }
    std::fill(line, line + lineLength, 0.0);
    index = 0;
    feedback = feedbackPerMille;
    this->channels = channels;
}

void ZrEcho::Process(double* buffer, uint32_t frames) {
    if (!line)
        return;
    // With a feedback of 500, a single 1.0 comes out as about 0.667, then 0.333 one delay later
    // and 0.167 after two, because the line stores the sum already reduced by the gain.
    const double gain = feedback / 1000.0;
    const double scale = 1.0 / (gain + 1.0);
    const size_t samples = static_cast<size_t>(frames) * channels;
    for (size_t i = 0; i < samples; ++i) {
        const double sum = line[index] + buffer[i];
        line[index] = gain * sum;
        buffer[i] = sum * scale;
        if (++index == lineLength)
            index = 0;
    }
}
