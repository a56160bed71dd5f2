/*
 * Holds the two decode-ahead settings in atomics, so a decode-ahead thread can read one while the
 * main thread sets it; a time out of range is clamped, while a priority index out of range leaves
 * the old one.
 */
#include "playback/decode_ahead_settings.h"

#include <atomic>

namespace {

// Written on the main thread, read by decode-ahead threads.
std::atomic<int32_t> DecodeAheadMs{5000};
std::atomic<int32_t> DecoderPriority{3};

}  // namespace

void ZrSetDecodeAheadMs(int32_t milliseconds) {
    uint32_t value = static_cast<uint32_t>(milliseconds);
    if (value < 26)
        value = 25;
    else if (value > 10000)
        value = 10000;
    DecodeAheadMs = static_cast<int32_t>(value);
}

int32_t ZrGetDecodeAheadMs() {
    return DecodeAheadMs;
}

void ZrSetDecoderPriority(int32_t index) {
    if (static_cast<uint32_t>(index) > 6)
        return;
    DecoderPriority = index;
}

int32_t ZrGetDecoderPriority() {
    return DecoderPriority;
}
