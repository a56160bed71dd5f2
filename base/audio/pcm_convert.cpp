/*
 * Converts interleaved samples to and from doubles. Each direction switches once on the format
 * code, then runs over the samples of all channels as one sequence. Integer formats are scaled by
 * their full range, and on the way back clipped before the cast. Samples are moved with memcpy or
 * byte by byte, so packed buffers need no alignment; the memcpy cases rely on a little-endian
 * machine. A frame or channel count below 1 leaves dst untouched.
 */
#include "base/audio/pcm_convert.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Samples of frames x channels, 0 when either is below 1 or the product overflows.
long long SampleCount(int frames, int channels) {
    if (frames < 1 || channels < 1)
        return 0;
    return static_cast<long long>(frames) * channels;
}

// x scaled and clipped to low..high, truncated toward zero; NaN gives 0.
template <class Int>
Int ScaleAndClip(double x, double scale, double low, double high) {
    // With scale 32768 and limits -32768 to 32767, 1.0 gives 32768 and is clipped to 32767, while
    // -0.0001 gives -3.2768 and becomes -3.
    double y = x * scale;
    // NaN is the one value unequal to itself; it would pass both limit tests and reach the cast,
    // which is undefined for it.
    if (!(y == y))
        return 0;
    if (y < low)
        y = low;
    if (y > high)
        y = high;
    return static_cast<Int>(y);
}

// Little-endian samples of type Sample (signed integer or float) widened and scaled.
template <class Sample>
void WidenSamples(double* dst, const unsigned char* bytes, long long n, double scale) {
    for (long long i = 0; i < n; ++i) {
        Sample sample;
        std::memcpy(&sample, bytes + sizeof(Sample) * i, sizeof(sample));
        dst[i] = sample * scale;
    }
}

// Doubles scaled, clipped to the range of Int and stored little-endian.
template <class Int>
void NarrowSamples(unsigned char* bytes, const double* src, long long n, double scale, double low,
                   double high) {
    for (long long i = 0; i < n; ++i) {
        Int sample = ScaleAndClip<Int>(src[i], scale, low, high);
        std::memcpy(bytes + sizeof(Int) * i, &sample, sizeof(sample));
    }
}

}  // namespace

void ZrPcmToDouble(double* dst, const void* src, int frames, int code, int channels) {
    long long n = SampleCount(frames, channels);
    if (n < 1)
        return;
    const unsigned char* bytes = static_cast<const unsigned char*>(src);
    switch (code) {
    case -64: std::memcpy(dst, src, size_t(n) * sizeof(double)); break;
    case -32: WidenSamples<float>(dst, bytes, n, 1.0); break;
    case 8:
        for (long long i = 0; i < n; ++i)
            dst[i] = (int(bytes[i]) - 128) * (1.0 / 128);
        break;
    case 16: WidenSamples<int16_t>(dst, bytes, n, 1.0 / 32768); break;
    case 24:
        for (long long i = 0; i < n; ++i) {
            const unsigned char* p = bytes + 3 * i;
            // The three bytes fill the top of the word, so the sample's sign bit becomes the
            // word's: 00 00 C0 gives 0xC0000000, which scales to -0.5.
            int32_t word = static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 |
                                                uint32_t(p[2]) << 24);
            dst[i] = word * (1.0 / 2147483648.0);
        }
        break;
    case 32: WidenSamples<int32_t>(dst, bytes, n, 1.0 / 2147483648.0); break;
    default:
        for (long long i = 0; i < n; ++i)
            dst[i] = 0.0;
        break;
    }
}

void ZrPcmFromDouble(void* dst, const double* src, int frames, int code, int channels) {
    long long n = SampleCount(frames, channels);
    if (n < 1)
        return;
    unsigned char* bytes = static_cast<unsigned char*>(dst);
    switch (code) {
    case -64: std::memcpy(dst, src, size_t(n) * sizeof(double)); break;
    case -32:
        for (long long i = 0; i < n; ++i) {
            // Not clipped: 1.5 stays 1.5.
            float sample = static_cast<float>(src[i]);
            std::memcpy(bytes + 4 * i, &sample, sizeof(sample));
        }
        break;
    case 8:
        for (long long i = 0; i < n; ++i) {
            // 0.0 becomes 128 and -1.0 becomes 0; 1.0 becomes 256, which the clip below brings to
            // 255.
            double r = std::nearbyint((src[i] + 1.0) * 128.0);  // ties to even
            if (!(r == r))
                r = 128;
            bytes[i] = static_cast<unsigned char>(r < 1 ? 0 : r >= 255 ? 255 : r);
        }
        break;
    case 16: NarrowSamples<int16_t>(bytes, src, n, 32768.0, -32768.0, 32767.0); break;
    case 24:
        for (long long i = 0; i < n; ++i) {
            // 0.5 becomes 4194304, or 0x400000, stored as 00 00 40.
            int32_t sample = ScaleAndClip<int32_t>(src[i], 8388608.0, -8388608.0, 8388607.0);
            unsigned char* p = bytes + 3 * i;
            p[0] = static_cast<unsigned char>(sample);
            p[1] = static_cast<unsigned char>(sample >> 8);
            p[2] = static_cast<unsigned char>(sample >> 16);
        }
        break;
    case 32:
        NarrowSamples<int32_t>(bytes, src, n, 2147483648.0, -2147483648.0, 2147483647.0);
        break;
    default:
        // Bytes per sample are rounded down: -16 gives 2, and 7 writes nothing. The sign changes
        // in 64 bits because the lowest int has no positive counterpart.
        std::memset(dst, 0,
                    size_t(n) * size_t((code < 0 ? -static_cast<long long>(code) : code) / 8));
        break;
    }
}
