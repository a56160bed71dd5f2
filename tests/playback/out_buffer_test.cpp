// The output chain over a device that plays instantly: format choice and
// conversion, volume split between device and software, speed limits, track
// gains and boundaries, fades, the pause gate and DSD streams.
#include "playback/out_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/audio/pcm_convert.h"
#include "playback/pitch_scaler.h"
#include "playback/play_status.h"
#include "playback/player.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/playback/fake_device.h"

namespace {

// At 1000 frames a second a frame lasts one millisecond, so lengths and positions in these tests
// read the same in either unit, and a block is 100 of them.
constexpr int32_t Rate = 1000;
constexpr int32_t Block = 100;

// Fills the current block with a ramp and the constant 0.5.
void FillBlock(ZrOutBuffer& chain, int32_t first) {
    double* block = chain.CurrentBlock();
    for (int32_t f = 0; f < Block; ++f) {
        // Samples are interleaved, left at 2f and right at 2f + 1. Dividing by 1024 is exact in
        // binary, and three blocks reach at most 299/1024, below full scale.
        block[2 * f] = (first + f) / 1024.0;
        block[2 * f + 1] = 0.5;
    }
}

// Fits only a device opened at -64 bits, where a stereo frame is two 8-byte doubles. The right
// sample of frame f is then element 2f + 1.
std::vector<double> Doubles(FakeDevice* device) {
    std::vector<uint8_t> bytes = device->Bytes();
    std::vector<double> samples(bytes.size() / 8);
    memcpy(samples.data(), bytes.data(), samples.size() * 8);
    return samples;
}

// The chain works on a player's status block, and this player exists just to supply one. The tests
// declare it before the chain, so that it is destroyed later and the chain's pointer to its status
// stays valid.
class StatusHolder : public ZrPlayer {
public:
    StatusHolder() : ZrPlayer(false) {}
    int Open(IGixFile*, IGixFolder*) override { return 0; }
    uint32_t SelectSong(uint32_t, ZrMediaInfo*) override { return 0; }
    void Close() override {}
    bool Play(uint32_t, uint32_t, uint32_t) override { return false; }
    void Stop() override {}
    bool Pause() override { return false; }
    bool Resume() override { return false; }
    uint32_t GetPosition() override { return 0; }
    int GetState() override { return 0; }
    void FadeOut(int32_t, int32_t) override {}
    void SetLoop(bool) override {}
};

TEST(OutBuffer, TheFirstAllowedDepthIsOpenedAndSamplesAreConvertedToIt) {
    struct Case {
        const char* allowed;
        int32_t bits;
    };
    // Each digit allows one depth, in the order -64, -32, 32, 24, 16, 8, where negative numbers
    // are floating point. Taking the digits away from the left makes the next depth the first
    // allowed one: "000111" opens at 24.
    const Case cases[] = {{"111111", -64}, {"011111", -32}, {"001111", 32},
                          {"000111", 24},  {"000011", 16},  {"000001", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        FakeDeviceHost host(c.allowed);
        StatusHolder holder;
        ZrOutBuffer chain;
        ASSERT_TRUE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
        EXPECT_EQ(host.openedBits, c.bits);
        FillBlock(chain, 0);
        chain.CurrentBlock()[0] = 1.5;  // beyond full scale: clipped by integer depths
        // Copied before the write, so that the expected bytes do not depend on what Write does
        // with the block.
        std::vector<double> sent(chain.CurrentBlock(), chain.CurrentBlock() + 2 * Block);
        ASSERT_EQ(chain.Write(Block), 1u);
        std::vector<uint8_t> expected(2 * Block * 8);
        ZrPcmFromDouble(expected.data(), sent.data(), Block, c.bits, 2);
        // The buffer was sized for the widest depth and is cut to what this one fills: 200 samples
        // take 600 bytes at 24 bits and 1600 at -64.
        expected.resize(static_cast<size_t>(2 * Block) * (c.bits < 0 ? -c.bits : c.bits) / 8);
        EXPECT_EQ(host.Last()->Bytes(), expected);
    }
}

TEST(OutBuffer, NoAllowedDepthOrADsdStreamOnA16BitDeviceFailsToOpen) {
    {
        FakeDeviceHost host("000000");
        StatusHolder holder;
        ZrOutBuffer chain;
        EXPECT_FALSE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
        EXPECT_EQ(host.opens, 0);
    }
    FakeDeviceHost host("000010");
    StatusHolder holder;
    ZrOutBuffer chain;
    EXPECT_FALSE(chain.Open(&holder.status, 1, Rate, 2, -64, Block));
    EXPECT_FALSE(chain.Open(&holder.status, 2, Rate, 2, -64, Block));
    // The same chain and device accept stream kind 0, so it was the kinds 1 and 2 that were
    // refused, and a failed Open leaves the chain usable.
    EXPECT_TRUE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
}

TEST(OutBuffer, VolumeAboveHundredIsSoftwareAndBelowGoesToADeviceThatTakesIt) {
    struct Case {
        bool deviceVolume;
        int32_t percent;
        int expectedDevice;
        double factor;
        int32_t shown;
    };
    // At 150 the device gets its full 100 and the samples are multiplied by 1.5, so 0.5 goes out
    // as 0.75. At 50 a device without volume still receives the call, but the samples are halved
    // and the status shows 100; a device with volume gets unchanged samples and the status shows
    // 50.
    const Case cases[] = {
        {true, 150, 100, 1.5, 100}, {false, 50, 50, 0.5, 100}, {true, 50, 50, 1.0, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        FakeDeviceHost host;
        host.volumeSupported = c.deviceVolume;
        StatusHolder holder;
        ZrOutBuffer chain;
        ASSERT_TRUE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
        chain.SetVolume(c.percent);
        EXPECT_EQ(host.Last()->lastVolume, c.expectedDevice);
        EXPECT_EQ(holder.status.volume, c.shown);
        FillBlock(chain, 0);
        chain.Write(Block);
        EXPECT_DOUBLE_EQ(Doubles(host.Last())[1], 0.5 * c.factor);
    }
}

TEST(OutBuffer, SpeedIsClampedAndGoesToTheDeviceWithoutATimeStretch) {
    FakeDeviceHost host;
    StatusHolder holder;
    ZrOutBuffer chain;
    ASSERT_TRUE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
    // Speeds are held to 50 to 200, so 30 arrives as 50 and 250 as 200; GetSpeed returns the
    // clamped value, not the one asked for.
    chain.SetSpeed(30);
    EXPECT_EQ(host.Last()->lastSpeed, 50);
    chain.SetSpeed(250);
    EXPECT_EQ(host.Last()->lastSpeed, 200);
    EXPECT_EQ(chain.GetSpeed(), 200);
}

TEST(OutBuffer, EachTrackKeepsItsGainAndThePositionStartsAgainAtEachBoundary) {
    FakeDeviceHost host;
    StatusHolder holder;
    ZrOutBuffer chain;
    ASSERT_TRUE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
    // The order matters: this gain belongs to the track before the boundary, and the one set after
    // AddTrackBoundary to the track behind it. Frame 149 is therefore 0.5 * 2.0 = 1.0 and frame
    // 150 is 0.5 * 0.5 = 0.25, although both lie in the same block.
    chain.SetGain(2.0);
    // The next track begins 150 frames into the timeline, inside the second block.
    chain.AddTrackBoundary(150, nullptr);
    EXPECT_EQ(holder.status.boundaryPending, 1);
    chain.SetGain(0.5);
    for (int32_t b = 0; b < 3; ++b) {
        FillBlock(chain, b * Block);
        ASSERT_EQ(chain.Write(Block), 1u);
    }
    const std::vector<double> out = Doubles(host.Last());
    EXPECT_DOUBLE_EQ(out[2 * 149 + 1], 1.0);
    EXPECT_DOUBLE_EQ(out[2 * 150 + 1], 0.25);
    // 300 frames heard: 150 of the new track.
    EXPECT_EQ(chain.GetPosition(), 150u);
    EXPECT_EQ(holder.status.boundaryPending, 0);
    EXPECT_EQ(holder.status.position, 150u);
}

TEST(OutBuffer, FadesAreExactToTheFrameAndADelayedFadeOutWaits) {
    FakeDeviceHost host;
    StatusHolder holder;
    ZrOutBuffer chain;
    ASSERT_TRUE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
    chain.StartFadeOut(100, 150);  // 100 frames, starting 150 frames on
    for (int32_t b = 0; b < 3; ++b) {
        FillBlock(chain, b * Block);
        chain.Write(Block);
    }
    const std::vector<double> out = Doubles(host.Last());
    // The gain at frame f is 1 - (f - 150) / 100: still full at 150, half at 200, one hundredth at
    // 249 and zero from 250. The fade crosses from the second block into the third, so its
    // progress must carry over between writes.
    EXPECT_DOUBLE_EQ(out[2 * 149 + 1], 0.5);
    EXPECT_DOUBLE_EQ(out[2 * 150 + 1], 0.5);
    EXPECT_DOUBLE_EQ(out[2 * 200 + 1], 0.25);
    EXPECT_DOUBLE_EQ(out[2 * 249 + 1], 0.5 / 100);
    EXPECT_DOUBLE_EQ(out[2 * 250 + 1], 0.0);
    EXPECT_EQ(holder.status.fadeOutPercent, 100);
    EXPECT_FALSE(chain.IsFadeOutRunning());

    FakeDeviceHost second;
    ZrOutBuffer fadeIn;
    // The status block still carries the finished fade-out, which must not silence the new chain.
    ASSERT_TRUE(fadeIn.Open(&holder.status, 0, Rate, 2, -64, Block));
    fadeIn.StartFadeIn(200);
    for (int32_t b = 0; b < 3; ++b) {
        FillBlock(fadeIn, b * Block);
        fadeIn.Write(Block);
    }
    const std::vector<double> in = Doubles(second.Last());
    // The gain at frame f is f / 200: zero at the first frame, half at 100, full at 200.
    EXPECT_DOUBLE_EQ(in[1], 0.0);
    EXPECT_DOUBLE_EQ(in[2 * 100 + 1], 0.25);
    EXPECT_DOUBLE_EQ(in[2 * 200 + 1], 0.5);
    EXPECT_EQ(holder.status.fadeInRunning, 0);
}

TEST(OutBuffer, APausedWriterWaitsAtTheGateUntilResumeOrStop) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        FakeDeviceHost host;
        StatusHolder holder;
        ZrOutBuffer chain;
        ASSERT_TRUE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
        FillBlock(chain, 0);
        chain.Write(Block);
        chain.Pause();
        EXPECT_EQ(host.Last()->pauses, 1);
        // Atomic because this thread reads it while the writer may be setting it; result is plain
        // and is read only after the join.
        std::atomic<int> done{0};
        uint32_t result = 0;
        // Write blocks while the chain is paused, so it needs a thread of its own; otherwise the
        // test could never reach Resume or Stop.
        std::thread writer([&] {
            FillBlock(chain, Block);
            result = chain.Write(Block);
            done = 1;
        });
        Sleep(100);
        EXPECT_EQ(done, 0);
        if (stop)
            chain.Stop();
        else
            chain.Resume();
        writer.join();
        EXPECT_EQ(result, 1u);
        // A stop consumes the write: nothing more reaches the device.
        EXPECT_EQ(host.Last()->Bytes().size(), (stop ? 1u : 2u) * Block * 16);
    }
}

// DSD samples carry a bit stream, which scaling would destroy, so volume and fades must leave them
// alone.
TEST(OutBuffer, ADsdStreamIsNeverFadedOrGained) {
    FakeDeviceHost host("100000");
    StatusHolder holder;
    ZrOutBuffer chain;
    ASSERT_TRUE(chain.Open(&holder.status, 1, Rate, 2, -64, Block));
    chain.SetVolume(150);
    chain.StartFadeOut(50, 0);
    // Set by hand, so that the write surely meets a fade marked as running; it must clear the mark
    // without counting any progress.
    holder.status.fadeOutRunning = 1;
    FillBlock(chain, 0);
    chain.Write(Block);
    const std::vector<double> out = Doubles(host.Last());
    // With the volume applied this would be 0.75, and after a 50-frame fade 0.0.
    EXPECT_DOUBLE_EQ(out[2 * 99 + 1], 0.5);
    EXPECT_EQ(holder.status.fadeOutRunning, 0);
    EXPECT_EQ(holder.status.fadeOutPercent, 0);
}

}  // namespace

namespace {

// Our time-stretch stand-in in the program folder (a scratch one, not the
// test program's), as the program ships it.
bool InstallPitchScaler(const HostFolders& folders) {
    const char* source = std::getenv("ORVAN_PITCHSCALER");
    if (!source)
        return false;
    const std::wstring target = folders.program() + L"pitchscaler.dll";
    // Widens the path byte by byte, which suits plain ASCII paths.
    const std::wstring from(source, source + strlen(source));
    return CopyFileW(from.c_str(), target.c_str(), FALSE) != 0;
}

TEST(OutBuffer, ASpeedChangeGoesThroughTheTimeStretchAndReachesTheDeviceTwoWritesLater) {
    HostFolders folders;
    // The library must be in the program folder before the chain looks for it; without the
    // environment variable the test fails here.
    ASSERT_TRUE(InstallPitchScaler(folders));
    ZrSetScalerQuality(3);
    FakeDeviceHost host;
    StatusHolder holder;
    ZrOutBuffer chain;
    ASSERT_TRUE(chain.Open(&holder.status, 0, Rate, 2, -64, Block));
    chain.SetSpeed(150);
    // -1 means that the device has not been given a speed: with the time stretch present, SetSpeed
    // does not pass it on at once.
    EXPECT_EQ(host.Last()->lastSpeed, -1);
    std::vector<int> seen;
    for (int32_t b = 0; b < 3; ++b) {
        FillBlock(chain, b * Block);
        ASSERT_EQ(chain.Write(Block), 1u);
        seen.push_back(host.Last()->lastSpeed);
    }
    // The first write still leaves the device without a speed; the 150 is there once the second
    // has returned.
    EXPECT_EQ(seen, (std::vector<int>{-1, 150, 150}));
    const std::vector<double> out = Doubles(host.Last());
    ASSERT_EQ(out.size(), 3u * Block * 2);
    // The scaler's line starts empty: the first frames come out delayed.
    EXPECT_NE(out[2 * 10 + 1], 0.5);
    // The quality and the loaded library outlast this test, so both are put back for the others.
    // The chain is closed first, so that it no longer uses the scaler when the library goes.
    ZrSetScalerQuality(0);
    chain.Close();
    ZrFreePitchScaler();
}

}  // namespace
