#include "playback/silence.h"

#include <cstring>

#include "gix/abi/gix_decoder.h"

namespace {

// The idle symbol m in the top byte of a 32-bit word over 0x69, 0x69, 0x00,
// read as a signed fraction of full scale.
double DsdIdleValue(uint32_t m) {
    return static_cast<int32_t>(m << 24 | 0x696900u) * (1.0 / 2147483648.0);
}

size_t SilenceBytes(uint32_t frames, uint32_t channels, int32_t bits) {
    uint64_t width = static_cast<uint64_t>(bits < 0 ? -static_cast<int64_t>(bits) : bits);
    return static_cast<size_t>(static_cast<uint64_t>(frames) * channels * width / 8);
}

}  // namespace

void ZrFillSilence(void* buffer, uint32_t frames, uint32_t channels, int32_t bits) {
    std::memset(buffer, bits == 8 ? 128 : 0, SilenceBytes(frames, channels, bits));
}

void ZrFillSilenceForKind(void* buffer, uint32_t frames, uint32_t channels, int32_t bits,
                          uint32_t kind) {
    if (kind != GixSampleDsd) {
        ZrFillSilence(buffer, frames, channels, bits);
        return;
    }
    if (bits != -64) {
        // Zeros for every other code of a DSD stream, 8 bits included.
        std::memset(buffer, 0, SilenceBytes(frames, channels, bits));
        return;
    }
    const double first = DsdIdleValue(0x05);
    const double second = DsdIdleValue(0xFA);
    double current = first;
    double other = second;
    auto* out = static_cast<double*>(buffer);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        uint32_t channel = 0;
        for (; channel + 1 < channels; channel += 2) {
            *out++ = current;
            *out++ = other;
        }
        if (channel < channels) {
            *out++ = current;
            double swap = current;
            current = other;
            other = swap;
        }
    }
}
