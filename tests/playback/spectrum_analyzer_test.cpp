// The spectrum analyser on a virtual clock: which frames it takes, how it
// scales them, and its transform against a plain discrete Fourier transform.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "playback/spectrum_analyzer.h"
#include "virtual_clock.h"

namespace {

// Drives the analyser through its whole cycle: SetFormat tells it how many bytes pass in a
// millisecond, SetBuffer attaches the samples and stamps the time, and Analyse turns the time
// elapsed since into a place in the buffer. From there it loads one window of scaled, windowed
// frames in bit-reversed order, which Values() shows until Transform replaces them with the
// spectrum. Most tests stop before Transform and use samples that carry their own frame index, so
// undoing scale and window tells which frame was taken. Time moves only when a test advances the
// virtual clock.
constexpr double Pi = 3.14159265358979323846;
constexpr int N = ZrSpectrumAnalyzer::Points;

// Mirrors the nine bits that index 512 points: 1 becomes 256, and 5 becomes 256 + 64 = 320.
int Reverse(int n) {
    int r = 0;
    for (int bit = 0; bit < 9; ++bit)
        r |= ((n >> bit) & 1) << (8 - bit);
    return r;
}

// A Hamming window over N rather than N - 1 points. It runs from 0.08 at 0 to 1 at N / 2 and never
// reaches zero, which lets FedFrame divide by it.
double Window(int n) {
    return 0.54 - 0.46 * std::cos(2 * Pi * n / N);
}

// Frame f holds left = right = f / 2^20 (stereo) or f / 2^20 (mono).
std::vector<double> CountingFrames(int frames, int channels) {
    // Dividing by a power of two is exact in a double, so the index survives the trip through the
    // analyser apart from the rounding of scale and window.
    std::vector<double> samples(static_cast<size_t>(frames) * channels);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(f) * channels + c] = f / 1048576.0;
    return samples;
}

// The frame index that fed input n, read back from the bit-reversed input.
double FedFrame(const ZrSpectrumAnalyzer& analyzer, int n, double scale) {
    // Stereo callers pass 2 * 16384 because both channels hold the same value and are summed; mono
    // callers pass 32768.
    return analyzer.Values()[Reverse(n)].re / (scale * Window(n)) * 1048576.0;
}

uint32_t Bytes(const std::vector<double>& samples) {
    return static_cast<uint32_t>(samples.size() * sizeof(double));
}

}  // namespace

TEST(SpectrumAnalyzer, TakesTheFramesSoundingNow) {
    VirtualClock clock;
    ZrSpectrumAnalyzer analyzer;
    analyzer.SetFormat(44100, 2, -64);
    std::vector<double> samples = CountingFrames(44100, 2);
    analyzer.SetBuffer(samples.data(), Bytes(samples));
    clock.Advance(100);
    ASSERT_EQ(analyzer.Analyse(), &analyzer);
    // 100 ms x 705.6 bytes = byte 70560 = frame 4410; stereo sums are scaled by 16384.
    EXPECT_NEAR(FedFrame(analyzer, 0, 2 * 16384), 4410, 1e-6);
    EXPECT_NEAR(FedFrame(analyzer, 511, 2 * 16384), 4410 + 511, 1e-6);

    // A position between frames is rounded up to the next frame.
    analyzer.SetFormat(1000, 1, -64);  // 8 bytes per ms and per frame
    std::vector<double> mono = CountingFrames(4000, 1);
    analyzer.SetBuffer(mono.data(), Bytes(mono));
    // Time counts from the latest SetBuffer: the 100 ms advanced earlier play no part, and 3 ms
    // are 24 bytes or frame 3.
    clock.Advance(3);
    ASSERT_EQ(analyzer.Analyse(), &analyzer);
    EXPECT_NEAR(FedFrame(analyzer, 0, 32768), 3, 1e-6);  // mono scaled by 32768
}

TEST(SpectrumAnalyzer, NothingWithoutAWholeWindowOrBeforeTheStamp) {
    VirtualClock clock;
    ZrSpectrumAnalyzer analyzer;
    EXPECT_EQ(analyzer.Analyse(), nullptr);  // no buffer

    std::vector<double> samples(2 * 1024);
    analyzer.SetBuffer(samples.data(), Bytes(samples));
    // A buffer alone is not enough, since without a format elapsed time cannot be turned into a
    // position.
    EXPECT_EQ(analyzer.Analyse(), nullptr) << "no format set";

    analyzer.SetFormat(1000, 2, -64);  // 16 bytes per ms
    const uint32_t window = 512 * 16;
    // The window has to end before the end of the buffer, not at it. With 8208 bytes, position 0
    // ends at 8192 and passes, while 1 ms later 16 + 8192 = 8208 fails.
    struct Case {
        uint32_t size;
        DWORD elapsed;
        bool analysed;
    } cases[] = {
        {window, 0, false},                // the window reaches the end exactly
        {window + 16, 0, true},            // one frame more
        {window + 16, 1, false},           // one ms later it reaches the end
        {window + 16, 0xFFFFFFFF, false},  // the clock before the stamp
    };
    for (const Case& c : cases) {
        analyzer.SetBuffer(samples.data(), c.size);
        // Advancing by 0xFFFFFFFF wraps the 32-bit clock to 1 ms before the stamp just taken.
        clock.Advance(c.elapsed);
        EXPECT_EQ(analyzer.Analyse() != nullptr, c.analysed) << c.size << " after " << c.elapsed;
    }
}

TEST(SpectrumAnalyzer, DisabledOrForgottenBuffersGiveNothing) {
    VirtualClock clock;
    ZrSpectrumAnalyzer analyzer;
    analyzer.SetFormat(1000, 2, -64);
    // 2048 frames with the clock at rest leave ample room for a window, so a null result below
    // comes from the switch or from the missing buffer.
    std::vector<double> samples(2 * 2048);
    analyzer.SetEnabled(false);
    analyzer.SetBuffer(samples.data(), Bytes(samples));
    analyzer.SetEnabled(true);
    EXPECT_EQ(analyzer.Analyse(), nullptr) << "attached while disabled";
    // Enabling does not bring a buffer back; it has to be attached again.
    analyzer.SetBuffer(samples.data(), Bytes(samples));
    EXPECT_EQ(analyzer.Analyse(), &analyzer);
    analyzer.SetEnabled(false);
    EXPECT_EQ(analyzer.Analyse(), nullptr);
    analyzer.SetEnabled(true);
    EXPECT_EQ(analyzer.Analyse(), nullptr) << "switching off forgot the buffer";
    analyzer.SetBuffer(samples.data(), Bytes(samples));
    analyzer.SetBuffer(nullptr, 0);
    EXPECT_EQ(analyzer.Analyse(), nullptr);
}

TEST(SpectrumAnalyzer, ReleasedBufferIsReadFromTheCopy) {
    VirtualClock clock;
    ZrSpectrumAnalyzer analyzer;
    analyzer.SetFormat(1000, 2, -64);
    std::vector<double> samples = CountingFrames(2048, 2);
    std::vector<double> other(samples.size());
    analyzer.SetBuffer(samples.data(), Bytes(samples));
    analyzer.ReleaseBuffer(other.data());  // not the attached one: ignored
    clock.Advance(10);                     // frame 10
    std::fill(other.begin(), other.end(), 0.0);
    ASSERT_EQ(analyzer.Analyse(), &analyzer);
    EXPECT_NEAR(FedFrame(analyzer, 0, 2 * 16384), 10, 1e-6);

    analyzer.ReleaseBuffer(samples.data());
    std::fill(samples.begin(), samples.end(), 0.0);  // the player refills its buffer
    ASSERT_EQ(analyzer.Analyse(), &analyzer);
    // The clock still stands at 10, so input 5 is frame 15: releasing keeps the stamp, and the
    // samples come from the copy, as the original is now zero.
    EXPECT_NEAR(FedFrame(analyzer, 5, 2 * 16384), 15, 1e-6);

    // A larger buffer later: its copy grows with it.
    std::vector<double> larger = CountingFrames(8192, 2);
    analyzer.SetBuffer(larger.data(), Bytes(larger));
    analyzer.ReleaseBuffer(larger.data());
    // Assigning the same size overwrites the storage in place, so the analyser would read zeros if
    // it still used this buffer.
    larger.assign(larger.size(), 0.0);
    clock.Advance(200);
    ASSERT_EQ(analyzer.Analyse(), &analyzer);
    EXPECT_NEAR(FedFrame(analyzer, 0, 2 * 16384), 200, 1e-6);
}

TEST(SpectrumAnalyzer, SixteenBitStereoIsAveragedOtherFormatsLeaveTheInput) {
    VirtualClock clock;
    ZrSpectrumAnalyzer analyzer;
    analyzer.SetFormat(44100, 2, 16);
    std::vector<int16_t> pcm(2 * 1024);
    pcm[0] = -32768;
    pcm[1] = -32767;  // floor(-65535 / 2) = -32768, without overflow
    pcm[2] = 32767;
    pcm[3] = 32767;
    analyzer.SetBuffer(pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
    ASSERT_EQ(analyzer.Analyse(), &analyzer);
    // 16-bit averages go in without a scale, since they already span the range that doubles reach
    // through the factor 32768.
    EXPECT_DOUBLE_EQ(analyzer.Values()[Reverse(0)].re, -32768 * Window(0));
    EXPECT_DOUBLE_EQ(analyzer.Values()[Reverse(1)].re, 32767 * Window(1));
    const double kept = analyzer.Values()[Reverse(1)].re;

    struct Case {
        int channels, format;
    } unread[] = {{2, 24}, {2, 32}, {1, 16}, {6, -64}};
    for (const Case& c : unread) {
        analyzer.SetFormat(44100, c.channels, c.format);
        // 64 KB hold a window even of six doubles per frame (512 * 48 = 24576 bytes), so the
        // analysis succeeds, and the 0x7F bytes would change the input if they were read.
        std::vector<uint8_t> bytes(64 * 1024, 0x7F);
        analyzer.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(analyzer.Analyse(), &analyzer);
        EXPECT_EQ(analyzer.Values()[Reverse(1)].re, kept) << c.channels << " x " << c.format;
    }
}

TEST(SpectrumAnalyzer, TransformIsTheForwardDft) {
    VirtualClock clock;
    ZrSpectrumAnalyzer analyzer;
    analyzer.SetFormat(1000, 1, -64);
    std::vector<double> samples(2048);
    // Two tones on exact bins plus an uneven ripple, so that other bins carry something to compare
    // too.
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = 0.5 * std::sin(2 * Pi * 37 * n / N) + 0.25 * std::cos(2 * Pi * 101 * n / N) +
                     0.1 * ((n * 7919) % 13) / 13.0;
    analyzer.SetBuffer(samples.data(), Bytes(samples));
    ASSERT_EQ(analyzer.Analyse(), &analyzer);
    analyzer.Transform();

    std::vector<double> input(N);
    for (int n = 0; n < N; ++n)
        input[n] = samples[n] * 32768 * Window(n);
    double largest = 0;
    for (int k = 0; k < N; ++k) {
        std::complex<double> sum = 0;
        for (int n = 0; n < N; ++n)
            sum += input[n] * std::polar(1.0, -2 * Pi * k * n / N);
        largest = std::max(largest, std::abs(sum));
        // Bins come out in natural order, without Reverse. The tolerance is about 17, against more
        // than 100000 in bin 37.
        EXPECT_NEAR(analyzer.Values()[k].re, sum.real(), 1e-6 * 32768 * N) << "bin " << k;
        EXPECT_NEAR(analyzer.Values()[k].im, sum.imag(), 1e-6 * 32768 * N) << "bin " << k;
    }
    // Guards against a comparison of zeros with zeros, which every bin above would pass.
    EXPECT_GT(largest, 1000);
    EXPECT_GT(std::hypot(analyzer.Values()[37].re, analyzer.Values()[37].im), 1e5);
}
