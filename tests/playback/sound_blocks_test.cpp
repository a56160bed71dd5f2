// Silence, the fade envelope, the echo and the decode-ahead settings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gix/abi/gix_decoder.h"
#include "playback/decode_ahead_settings.h"
#include "playback/echo.h"
#include "playback/fader.h"
#include "playback/silence.h"

namespace {

// Checks four small pieces of the sound path with tables whose results can be worked out by hand.
// Each case hands a fresh buffer or object to the code, then compares the samples and the progress
// left behind, and several buffers carry extra elements to show a write past the end. The fader
// keeps its progress between calls and the echo keeps its delay line, so the order of calls inside
// a test is part of what it checks. The decode-ahead settings are global and outlast the test that
// changes them.
double DsdIdle(uint32_t m) {
    return static_cast<int32_t>(m << 24 | 0x696900u) / 2147483648.0;
}

}  // namespace

TEST(Silence, FillsTheBytesOfTheFormat) {
    struct Case {
        // The sign of the bit count does not alter the size: -32 with 2 frames of 2 channels fills
        // 2 * 2 * 32 / 8 = 16 bytes, as 32 would.
        int32_t bits;
        uint32_t frames, channels;
        size_t bytes;
        uint8_t value;
    } cases[] = {
        {8, 5, 2, 10, 128}, {16, 5, 2, 20, 0},  {24, 3, 2, 18, 0}, {32, 2, 3, 24, 0},
        {-32, 2, 2, 16, 0}, {-64, 2, 2, 32, 0}, {4, 3, 1, 1, 0},  // the product is divided by 8, truncated
    };
    for (const Case& c : cases) {
        // 64 bytes exceed the largest case, so the untouched 0xAA after the silence shows that
        // nothing was written beyond it.
        std::vector<uint8_t> buffer(64, 0xAA);
        ZrFillSilence(buffer.data(), c.frames, c.channels, c.bits);
        for (size_t i = 0; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], i < c.bytes ? c.value : 0xAA)
                << "bits " << c.bits << " byte " << i;
    }
}

TEST(Silence, DsdIdlePatternAlternatesInMemoryOrder) {
    // The first byte decides the sign once the word is read as signed 32 bits: 0x05696900 is
    // positive and 0xFA696900 is negative.
    const double a = DsdIdle(0x05), b = DsdIdle(0xFA);
    EXPECT_GT(a, 0);
    EXPECT_LT(b, 0);
    struct Case {
        uint32_t channels;
        // The pattern runs over samples, not over frames: with two channels the left always gets a
        // and the right b, while with three the second frame starts with b.
        std::vector<double> expected;  // two frames
    } cases[] = {
        {2, {a, b, a, b}},
        {1, {a, b}},
        {3, {a, b, a, b, a, b}},
    };
    for (const Case& c : cases) {
        std::vector<double> buffer(c.expected.size() + 1, 9.0);
        ZrFillSilenceForKind(buffer.data(), 2, c.channels, -64, GixSampleDsd);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(buffer[i], c.expected[i]) << c.channels << " channels, sample " << i;
        EXPECT_EQ(buffer.back(), 9.0);
        // Every call starts anew with the first value.
        ZrFillSilenceForKind(buffer.data(), 1, c.channels, -64, GixSampleDsd);
        EXPECT_EQ(buffer[0], a);
    }

    uint8_t bytes[8];
    std::memset(bytes, 0xAA, sizeof bytes);
    // 4 frames of 2 channels at 8 bits cover the array exactly. The same call as PCM below gives
    // 128, so the kind and not the width alone picks the value.
    ZrFillSilenceForKind(bytes, 4, 2, 8, GixSampleDsd);  // other codes of DSD: zeros
    for (uint8_t byte : bytes)
        EXPECT_EQ(byte, 0);
    ZrFillSilenceForKind(bytes, 4, 2, 8, GixSamplePcm);
    for (uint8_t byte : bytes)
        EXPECT_EQ(byte, 128);
}

TEST(Fader, EnvelopeOfFadeOutAndFadeIn) {
    struct Case {
        const char* name;
        bool fadeOut;
        uint32_t length, done;
        int32_t frames;
        // Frames by which the fade advanced, not frames processed: midway at 2 of 4, three frames
        // advance it by only 2.
        int32_t result;
        // A fade-out scales by 1 - done / length and a fade-in by done / length. Once the length
        // is reached the factor stays at 0 or 1, and a length of 0 counts as finished from the
        // start.
        std::vector<double> factors;  // per frame, applied to 1.0
        uint32_t doneAfter;
    } cases[] = {
        {"fade-out from the start", true, 4, 0, 6, 4, {1, 0.75, 0.5, 0.25, 0, 0}, 4},
        {"fade-in from the start", false, 4, 0, 6, 4, {0, 0.25, 0.5, 0.75, 1, 1}, 4},
        {"fade-out of length 0", true, 0, 0, 3, 0, {0, 0, 0}, 0},
        {"fade-in of length 0", false, 0, 0, 3, 0, {1, 1, 1}, 0},
        {"fade-out ended", true, 4, 4, 2, 0, {0, 0}, 4},
        {"fade-in ended", false, 4, 4, 2, 0, {1, 1}, 4},
        {"fade-out midway", true, 4, 2, 1, 1, {0.5}, 3},
        {"fade-in midway", false, 4, 2, 3, 2, {0.5, 0.75, 1}, 4},
        {"no frames", true, 4, 1, 0, 0, {}, 1},
    };
    for (const Case& c : cases) {
        ZrFader fader;
        if (c.fadeOut) {
            fader.SetFadeOut(c.length, 2);
            // Progress is written after the length is set, which lets a case start in the middle
            // of the envelope.
            fader.fadeOutDone = c.done;
        } else {
            fader.SetFadeIn(c.length, 2);
            fader.fadeInDone = c.done;
        }
        // Two channels per frame plus one spare frame, which has to keep its 1.0.
        std::vector<double> buffer(2 * c.factors.size() + 2, 1.0);
        EXPECT_EQ(fader.Apply(buffer.data(), c.frames, c.fadeOut), c.result) << c.name;
        for (size_t i = 0; i < c.factors.size(); ++i) {
            EXPECT_DOUBLE_EQ(buffer[2 * i], c.factors[i]) << c.name << " frame " << i;
            EXPECT_DOUBLE_EQ(buffer[2 * i + 1], c.factors[i]) << c.name << " frame " << i;
        }
        EXPECT_EQ(buffer[2 * c.factors.size()], 1.0) << c.name << ": past the frames given";
        EXPECT_EQ(c.fadeOut ? fader.fadeOutDone : fader.fadeInDone, c.doneAfter) << c.name;
    }
}

TEST(Fader, AdvancesWithoutBufferAndCutsProgressToANewLength) {
    ZrFader fader;
    fader.SetFadeOut(10, 2);
    EXPECT_EQ(fader.Apply(nullptr, 4, true), 4);
    // Only 10 - 4 = 6 frames are left of the fade, however many are asked for.
    EXPECT_EQ(fader.Apply(nullptr, 100, true), 6);
    EXPECT_EQ(fader.fadeOutDone, 10u);
    EXPECT_EQ(fader.Apply(nullptr, -3, true), 0);
    fader.SetFadeOut(7, 2);
    // A shorter length keeps the progress but cuts it from 10 to 7, so the fade-out counts as
    // ended instead of starting again.
    EXPECT_EQ(fader.fadeOutDone, 7u);
    fader.SetFadeIn(3, 1);
    EXPECT_EQ(fader.fadeInDone, 0u);
    // Both fades share one channel count, so the later setter decides it.
    EXPECT_EQ(fader.channels, 1u);

    // Without channels the fade advances and scales nothing.
    ZrFader silent;
    silent.SetFadeIn(5, 0);
    double sample = 1.0;
    EXPECT_EQ(silent.Apply(&sample, 3, false), 3);
    EXPECT_EQ(sample, 1.0);
    EXPECT_EQ(silent.fadeInDone, 3u);
}

TEST(Echo, MixesTheDelayedSound) {
    // 1000 Hz and 2 ms: two frames of delay.
    struct Case {
        // In thousandths: 500 feeds back 0.5 of the sound, and the output is divided by 1 + 0.5.
        uint32_t feedback;
        std::vector<double> output;
    } cases[] = {
        {0, {1, 2, 3, 4, 5, 6, 7, 8}},
        // x = d + v, line = x, out = x / 2
        {1000, {0.5, 1, 1.5, 2, (5 + 1.0) / 2, (6 + 2.0) / 2, (7 + 3.0) / 2, (8 + 4.0) / 2}},
        // line = 0.5 x, out = x / 1.5
        {500,
         {1 / 1.5, 2 / 1.5, 3 / 1.5, 4 / 1.5, (5 + 0.5) / 1.5, (6 + 1.0) / 1.5, (7 + 1.5) / 1.5,
          (8 + 2.0) / 1.5}},
    };
    for (const Case& c : cases) {
        ZrEcho echo;
        // Two frames of two channels make a line of four samples, so samples 1 to 4 meet an empty
        // line and sample 5 meets what sample 1 left there.
        echo.Setup(2, c.feedback, 1000, 2);
        ASSERT_TRUE(echo.IsOn());
        std::vector<double> buffer = {1, 2, 3, 4, 5, 6, 7, 8};
        echo.Process(buffer.data(), 4);
        for (size_t i = 0; i < buffer.size(); ++i)
            EXPECT_DOUBLE_EQ(buffer[i], c.output[i])
                << "feedback " << c.feedback << " sample " << i;
    }
}

TEST(Echo, SetupClearsTheLineAndZeroDelayOrEmptyStreamSwitchesOff) {
    ZrEcho echo;
    std::vector<double> buffer = {1, 1};
    echo.Process(buffer.data(), 1);  // off: unchanged
    EXPECT_EQ(buffer[0], 1);

    echo.Setup(1, 1000, 1000, 1);
    buffer = {4, 0};
    echo.Process(buffer.data(), 2);
    EXPECT_EQ(buffer[1], 2);       // the delayed 4, halved
    echo.Setup(1, 1000, 1000, 1);  // same length: cleared all the same
    buffer = {0, 0};
    echo.Process(buffer.data(), 2);
    // Without the clearing, the 4 left in the line would come out here as 2.
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);

    // Each of the three calls has just one zero among delay, rate and channels, and that alone
    // switches the echo off.
    echo.Setup(0, 500, 44100, 2);
    EXPECT_FALSE(echo.IsOn());
    echo.Setup(100, 500, 0, 2);
    EXPECT_FALSE(echo.IsOn());
    echo.Setup(100, 500, 44100, 0);
    EXPECT_FALSE(echo.IsOn());
}

TEST(DecodeAheadSettings, ClampedAndIgnored) {
    struct Case {
        // Lengths are held within 25 to 10000. A negative one ends at the upper limit, as a huge
        // unsigned number would.
        int32_t given, stored;
    } lengths[] = {{0, 25},        {25, 25},    {26, 26},    {20000, 10000},
                   {10000, 10000}, {-1, 10000}, {5000, 5000}};
    for (const Case& c : lengths) {
        ZrSetDecodeAheadMs(c.given);
        EXPECT_EQ(ZrGetDecodeAheadMs(), c.stored) << c.given;
    }
    ZrSetDecoderPriority(5);
    // Unlike the length, a priority out of range is dropped and the previous value stays.
    ZrSetDecoderPriority(7);
    EXPECT_EQ(ZrGetDecoderPriority(), 5);
    ZrSetDecoderPriority(-1);
    EXPECT_EQ(ZrGetDecoderPriority(), 5);
    ZrSetDecoderPriority(0);
    EXPECT_EQ(ZrGetDecoderPriority(), 0);
    // The setting is still in force for tests that run later in the same process, so this one does
    // not leave it at 0.
    ZrSetDecoderPriority(3);
}
