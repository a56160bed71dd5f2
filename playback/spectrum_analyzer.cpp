/*
 * Turns the audio sounding now into a 512-point spectrum. SetBuffer stamps each buffer with the
 * playback clock; Analyse converts the time since that stamp into a byte offset, and Feed windows
 * the 512 frames found there and stores them in the bit-reversed order that Transform needs to
 * work in place. ReleaseBuffer replaces the attached buffer by a private copy, for which the same
 * stamp and size go on serving. Transform overwrites its input, so a new spectrum needs a new
 * Analyse first.
 */
#include "playback/spectrum_analyzer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "playback/audio_tap_lock.h"
#include "playback/playback_clock.h"

namespace {

constexpr int Stages = 9;  // 2^9 = 512 points
constexpr double Pi = 3.14159265358979323846;

// Tables shared by all analysers, built once with the first.
struct SpectrumTables {
    SpectrumTables() {
        for (int s = 1; s <= Stages; ++s) {
            const double span = static_cast<double>(1 << s);
            for (int k = 0; k < ZrSpectrumAnalyzer::Points; ++k) {
                // Row s - 1 holds the factors e^(-2*pi*i*k / 2^s) of stage s, of which Transform
                // reads the first 2^(s-1). For s = 1 that is just 1; for s = 2 it is 1 and -i.
                twiddle[s - 1][k].re = std::cos(2 * Pi * k / span);
                twiddle[s - 1][k].im = -std::sin(2 * Pi * k / span);
            }
        }
        for (int n = 0; n < ZrSpectrumAnalyzer::Points; ++n) {
            // Mirrors the nine bits of n: 1 becomes 256, 2 becomes 128 and 3 becomes 384.
            int reversed = 0;
            for (int bit = 0; bit < Stages; ++bit)
                reversed |= ((n >> bit) & 1) << (Stages - 1 - bit);
            bitReversal[n] = static_cast<uint16_t>(reversed);
            // A Hamming window: 0.08 at n = 0, rising to 1 at n = 256.
            window[n] = 0.54 - 0.46 * std::cos(2 * Pi * n / ZrSpectrumAnalyzer::Points);
        }
    }
    ZrComplex twiddle[Stages][ZrSpectrumAnalyzer::Points];
    uint16_t bitReversal[ZrSpectrumAnalyzer::Points];
    double window[ZrSpectrumAnalyzer::Points];
};

const SpectrumTables& Tables() {
    static const SpectrumTables tables;
    return tables;
}

}  // namespace

ZrSpectrumAnalyzer::ZrSpectrumAnalyzer() {
    // Builds the shared tables here, so that the first Feed does not have to do it while Analyse
    // holds the audio tap lock.
    Tables();
}

ZrSpectrumAnalyzer::~ZrSpectrumAnalyzer() {
    std::free(copy);
}

double ZrSpectrumAnalyzer::Normalisation() {
    return 1.0 / std::sqrt(static_cast<double>(Points));
}

// Called with the audio tap lock held. The attached buffer belongs to the player and is only
// dropped, while the copy is freed; with both null, Analyse returns null.
void ZrSpectrumAnalyzer::ForgetBuffers() {
    stamp = 0;
    std::free(copy);
    copy = nullptr;
    copyCapacity = 0;
    size = 0;
    attached = nullptr;
}

void ZrSpectrumAnalyzer::SetEnabled(bool on) {
    ZrAudioTapGuard lock;
    enabled = on ? 1 : 0;
    if (!on)
        ForgetBuffers();
}

void ZrSpectrumAnalyzer::SetFormat(int rate, int channels, int format) {
    ZrAudioTapGuard lock;
    // The sign of the code does not count for the size: -64 gives 8 bytes. Stereo at 44100 Hz with
    // code 16 gives frames of 4 bytes and 176.4 bytes per millisecond.
    const int bytes = std::abs(format) / 8;
    bytesPerMs = static_cast<double>(rate) * bytes * channels / 1000.0;
    this->format = format;
    this->channels = channels;
    const int frame = channels * bytes;
    // A frame size of 0 makes Analyse stop before it divides by it.
    frameSize = frame > 0 ? static_cast<uint32_t>(frame) : 0;
}

void ZrSpectrumAnalyzer::SetBuffer(const void* buffer, uint32_t size) {
    ZrAudioTapGuard lock;
    if (!buffer || !enabled) {
        ForgetBuffers();
        return;
    }
    // The copy is kept for the next ReleaseBuffer; nothing reads it while a
    // buffer is attached.
    this->size = size;
    attached = buffer;
    stamp = ZrPlaybackClock.now();
}

void ZrSpectrumAnalyzer::ReleaseBuffer(const void* buffer) {
    ZrAudioTapGuard lock;
    // The stamp and size stay as SetBuffer left them, so the position runs on over the copy
    // without a jump.
    if (!attached || buffer != attached)
        return;
    if (copyCapacity < size) {
        void* grown = std::realloc(copy, size);
        if (!grown) {
            // No copy: analysis pauses until the next buffer.
            ForgetBuffers();
            return;
        }
        copy = static_cast<uint8_t*>(grown);
        copyCapacity = size;
    }
    std::memcpy(copy, attached, size);
    attached = nullptr;
}

ZrSpectrumAnalyzer* ZrSpectrumAnalyzer::Analyse() {
    if (!enabled)
        return nullptr;
    ZrAudioTapGuard lock;
    // As a signed difference, a clock that lies before the stamp comes out negative and is refused
    // below.
    const int32_t elapsed = static_cast<int32_t>(ZrPlaybackClock.now() - stamp);
    if (elapsed < 0 || (!copy && !attached) || frameSize == 0)
        return nullptr;
    int64_t position = static_cast<int64_t>(elapsed * bytesPerMs);
    // Rounds up to a whole frame, so that the channels are not mixed up: 5 ms at 176.4 bytes per
    // ms is byte 882, which becomes 884 for 4-byte frames.
    position = (position + frameSize - 1) / frameSize * frameSize;
    const int64_t end = position + static_cast<int64_t>(Points) * frameSize;
    // A window that ends exactly at the buffer's end is refused too. With 4-byte frames the window
    // takes 2048 bytes.
    if (position < 0 || end <= 0 || end >= static_cast<int64_t>(size))
        return nullptr;
    const uint8_t* source = attached ? static_cast<const uint8_t*>(attached) : copy;
    Feed(source + position);
    return this;
}

void ZrSpectrumAnalyzer::Feed(const uint8_t* frames) {
    if (!enabled)
        return;
    const SpectrumTables& tables = Tables();
    if (format == -64 && (channels == 1 || channels == 2)) {
        // Floats are scaled to the range of 16-bit samples, so both formats give spectra of like
        // size; 16384 is half of 32768 and averages the two channels.
        const auto* samples = reinterpret_cast<const double*>(frames);
        for (int n = 0; n < Points; ++n) {
            double x;
            if (channels == 2)
                x = (samples[2 * n] + samples[2 * n + 1]) * 16384.0 * tables.window[n];
            else
                x = samples[n] * 32768.0 * tables.window[n];
            ZrComplex& value = values[tables.bitReversal[n]];
            value.re = x;
            value.im = 0;
        }
    } else if (format == 16 && channels == 2) {
        // Only stereo is read: the window check covers 512 frames of the
        // stream's own size, and pairs of another layout would run past it.
        for (int n = 0; n < Points; ++n) {
            int16_t left;
            int16_t right;
            std::memcpy(&left, frames + 4 * n, 2);
            std::memcpy(&right, frames + 4 * n + 2, 2);
            const int average = (static_cast<int>(left) + right) >> 1;  // floor
            ZrComplex& value = values[tables.bitReversal[n]];
            value.re = average * tables.window[n];
            value.im = 0;
        }
    }
}

void ZrSpectrumAnalyzer::Transform() {
    ZrAudioTapGuard lock;
    if (!enabled)
        return;
    const SpectrumTables& tables = Tables();
    for (int s = 1; s <= Stages; ++s) {
        // Stage s joins entries that lie span apart: neighbours such as 0 and 1 in the first
        // stage, 0 and 256 in the last. Each stage builds on the results of the one before.
        const int span = 1 << (s - 1);
        for (int j = 0; j < span; ++j) {
            const ZrComplex w = tables.twiddle[s - 1][j];
            for (int k = j; k < Points; k += 2 * span) {
                ZrComplex& upper = values[k];
                ZrComplex& lower = values[k + span];
                // The product is taken before either entry is overwritten, and lower is written
                // before upper changes, as both results need the old upper.
                const ZrComplex t = {w.re * lower.re - w.im * lower.im,
                                     w.re * lower.im + w.im * lower.re};
                lower.re = upper.re - t.re;
                lower.im = upper.im - t.im;
                upper.re += t.re;
                upper.im += t.im;
            }
        }
    }
}
