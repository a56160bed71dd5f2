// Wave-in capture: off until the settings turn it on, the device format, the
// recorded blocks reaching the analyser in order, idling while paused or
// while the analyser is off, and the device given back at the end.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <memory>

#include "playback/spectrum_analyzer.h"
#include "playback/wave_in_thread.h"
#include "virtual_clock.h"
#include "wave_in_recorder.h"

namespace {

// The DC value of the analyser's spectrum, or NAN when it has no block.
double DcLevel(ZrSpectrumAnalyzer& analyser) {
    if (!analyser.Analyse())
        return NAN;
    analyser.Transform();
    return analyser.Values()[0].re;
}

// The DC value that a block of one level gives (Hamming window over 512).
double ExpectedDc(int level) {
    double sum = 0;
    for (int n = 0; n < ZrSpectrumAnalyzer::Points; ++n)
        sum += 0.54 - 0.46 * std::cos(2 * 3.14159265358979323846 * n / ZrSpectrumAnalyzer::Points);
    return sum * level;
}

bool WaitForDc(ZrSpectrumAnalyzer& analyser, int level, DWORD limitMs = 5000) {
    for (DWORD waited = 0; waited < limitMs; waited += 5) {
        const double dc = DcLevel(analyser);
        if (!std::isnan(dc) &&
            std::fabs(dc - ExpectedDc(level)) < 1e-6 * std::fabs(ExpectedDc(level)) + 1e-9)
            return true;
        Sleep(5);
    }
    return false;
}

TEST(WaveInCapture, IsOffUntilTheSettingsTurnItOnAndThenOpensNoDevice) {
    EXPECT_EQ(ZrWaveInDisabled.load(), 1);
    WaveInRecorder device;
    ZrSpectrumAnalyzer analyser;
    ZrWaveInThread thread(&analyser);
    thread.Start();
    ASSERT_EQ(thread.Wait(5000), WAIT_OBJECT_0);
    EXPECT_EQ(device.opens, 0);
}

TEST(WaveInCapture, ARefusedDeviceEndsTheThreadQuietly) {
    CaptureOn on;
    WaveInRecorder device;
    device.openResult = MMSYSERR_BADDEVICEID;
    ZrSpectrumAnalyzer analyser;
    ZrWaveInThread thread(&analyser);
    thread.Start();
    ASSERT_EQ(thread.Wait(5000), WAIT_OBJECT_0);
    EXPECT_EQ(device.opens, 1);
    EXPECT_EQ(device.prepares, 0);
    EXPECT_EQ(device.closes, 0);
}

TEST(WaveInCapture, RecordsCdFormatAndFeedsEachBlockInOrder) {
    VirtualClock clock;
    CaptureOn on;
    WaveInRecorder device;
    ZrSpectrumAnalyzer analyser;
    auto thread = std::make_unique<ZrWaveInThread>(&analyser);
    thread->Start();
    ASSERT_TRUE(device.WaitQueued(2));
    EXPECT_EQ(device.format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(device.format.nChannels, 2);
    EXPECT_EQ(device.format.nSamplesPerSec, 44100u);
    EXPECT_EQ(device.format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(device.format.nBlockAlign, 4);
    EXPECT_EQ(device.format.wBitsPerSample, 16);
    EXPECT_EQ(device.starts, 1);

    // More blocks than the ring holds: each arrives whole and in turn.
    for (int16_t level : {1000, 2000, -500, 3000, 700}) {
        ASSERT_TRUE(device.WaitQueued(1));
        ASSERT_TRUE(device.Feed(level));
        EXPECT_TRUE(WaitForDc(analyser, level)) << level;
    }

    // The end: the device is reset, both headers unprepared and the device
    // closed, retried while it still plays; the analyser keeps no block.
    device.stillPlayingCloses = 2;
    thread.reset();
    EXPECT_EQ(device.resets, 1);
    EXPECT_EQ(device.unprepares, 2);
    EXPECT_EQ(device.closes, 3);
    EXPECT_EQ(analyser.Analyse(), nullptr);
}

struct IdleCase {
    const char* name;
    bool pause;  // else the analyser is switched off
};

TEST(WaveInCapture, IdlesWhilePausedOrWhileTheAnalyserIsOffThenGoesOn) {
    const IdleCase cases[] = {{"paused", true}, {"analyser off", false}};
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock;
        CaptureOn on;
        WaveInRecorder device;
        ZrSpectrumAnalyzer analyser;
        ZrWaveInThread thread(&analyser);
        thread.Start();
        ASSERT_TRUE(device.WaitQueued(2));
        ASSERT_TRUE(device.Feed(1000));
        ASSERT_TRUE(WaitForDc(analyser, 1000));

        if (c.pause)
            thread.SetPaused(true);
        else
            analyser.SetEnabled(false);
        // The block in flight when feeding stops may still arrive; the next
        // one is held.
        ASSERT_TRUE(device.Feed(2500));
        Sleep(100);
        ASSERT_TRUE(device.WaitQueued(1));
        ASSERT_TRUE(device.Feed(3500));
        Sleep(200);
        EXPECT_FALSE(WaitForDc(analyser, 3500, 50)) << "fed while idle";
        EXPECT_EQ(device.resets, 0);
        if (c.pause)
            thread.SetPaused(false);
        else
            analyser.SetEnabled(true);
        // Going on continues with the next block: the one recorded while
        // idle is never delivered.
        EXPECT_FALSE(WaitForDc(analyser, 3500, 300)) << "a block from before going on";
        ASSERT_TRUE(device.WaitQueued(2));
        ASSERT_TRUE(device.Feed(400));
        EXPECT_TRUE(WaitForDc(analyser, 400));
        ASSERT_TRUE(device.WaitQueued(1));
        ASSERT_TRUE(device.Feed(-600));
        EXPECT_TRUE(WaitForDc(analyser, -600));
    }
}

}  // namespace
