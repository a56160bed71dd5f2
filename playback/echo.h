// The feedback echo of the output chain, over interleaved 64-bit
// floating-point frames. Off (no delay line) until Setup gives it a delay.
#pragma once

#include <cstdint>

class ZrEcho {
public:
    ZrEcho() = default;
    ~ZrEcho();
    ZrEcho(const ZrEcho&) = delete;
    ZrEcho& operator=(const ZrEcho&) = delete;

    // A delay of 0 ms switches the echo off and frees the line. Otherwise the
    // line holds the delay's frames; it is reallocated only when its length
    // changes, and cleared. A rate or channel count of 0 gives no line (off).
    void Setup(uint32_t delayMs, uint32_t feedbackPerMille, uint32_t rate, uint32_t channels);
    // Mixes the delayed sound into frames frames of buffer; nothing when off.
    void Process(double* buffer, uint32_t frames);

    bool IsOn() const { return line != nullptr; }

private:
    void FreeLine();

    uint32_t channels = 0;
    double* line = nullptr;
    uint32_t lineLength = 0;  // samples
    uint32_t index = 0;
    uint32_t feedback = 0;  // per mille
};
