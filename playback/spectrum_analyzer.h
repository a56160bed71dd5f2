// The spectrum analyser that every player holds: the output stage (and the
// wave-in capture) attach each buffer as it goes to the sound device, and the
// LCD's drawing thread asks for the 512 frames sounding now, windowed and
// transformed into a 512-point spectrum.
//
// Every operation but construction and destruction holds the audio tap lock
// (audio_tap_lock.h); the LCD thread holds it across Analyse, Transform and
// its reading of Values().
#pragma once

#include <atomic>
#include <cstdint>

struct ZrComplex {
    double re;
    double im;
};

class ZrSpectrumAnalyzer {
public:
    static constexpr int Points = 512;

    ZrSpectrumAnalyzer();
    ~ZrSpectrumAnalyzer();
    ZrSpectrumAnalyzer(const ZrSpectrumAnalyzer&) = delete;
    ZrSpectrumAnalyzer& operator=(const ZrSpectrumAnalyzer&) = delete;

    // Switching off also forgets the buffers.
    void SetEnabled(bool on);
    // Read without the lock by the wave-in capture, which idles while off.
    bool IsEnabled() const { return enabled != 0; }
    // The stream's rate, channels and sample format code (-64 or 16 give a
    // spectrum, other codes none). Set before buffers are attached.
    void SetFormat(int rate, int channels, int format);
    // Attaches the buffer now going to the device (not owned) and notes the
    // time; null, or any buffer while disabled, forgets the buffers.
    void SetBuffer(const void* buffer, uint32_t size);
    // Before the player refills the attached buffer: its bytes are copied so
    // that analysis goes on over the copy. Other buffers are ignored.
    void ReleaseBuffer(const void* buffer);
    // Fills the transform input with the 512 frames sounding now: this
    // analyser, or null when there are none (disabled, no buffer, the window
    // reaching the buffer's end, the clock before the stamp, no format).
    ZrSpectrumAnalyzer* Analyse();
    // The in-place forward transform of the input that Analyse filled; the
    // spectrum in natural order, not normalised.
    void Transform();

    // The transform array; read under the audio tap lock.
    const ZrComplex* Values() const { return values; }
    // 1 / sqrt(512), for callers that normalise the spectrum.
    static double Normalisation();

private:
    void Feed(const uint8_t* frames);
    void ForgetBuffers();

    std::atomic<uint8_t> enabled{1};
    ZrComplex values[Points] = {};
    uint32_t size = 0;  // bytes of the attached buffer or of the copy
    int32_t format = 0;
    int32_t channels = 0;
    uint32_t frameSize = 0;
    uint8_t* copy = nullptr;  // owned; kept across attachments, grown as needed
    uint32_t copyCapacity = 0;
    const void* attached = nullptr;
    uint32_t stamp = 0;  // clock at SetBuffer; 0 = none
    double bytesPerMs = 0;
};
