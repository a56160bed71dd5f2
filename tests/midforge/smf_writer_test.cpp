// The byte-level writers: variable-length numbers, running status and the
// controller cache, tempo, volume steps, programs, bends and exclusives.
#include <gtest/gtest.h>

#include "midforge/smf_writer.h"
#include "midforge/tracked_memory.h"
#include "tests/midforge/writer_harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(VariableLengthNumbers, ShortestForm) {
    struct Case {
        int32_t value;
        Bytes bytes;
    } cases[] = {{0, {0x00}},
                 {127, {0x7F}},
                 {128, {0x81, 0x00}},
                 {0x3FFF, {0xFF, 0x7F}},
                 {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
                 {-5, {0x7B}}};
    for (const Case& c : cases) {
        WriterHarness h;
        h.conv().chunks[1].putVarLen(c.value);
        EXPECT_EQ(h.events(), c.bytes) << c.value;
    }
}

TEST(TempoEvents, MicrosecondsTruncatedOrRounded) {
    struct Case {
        uint32_t tempo;
        bool round;
        Bytes bytes;
    } cases[] = {{120, false, {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
                 {150, false, {0x00, 0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80}},
                 {36, false, {0x00, 0xFF, 0x51, 0x03, 0x19, 0x6E, 0x6A}},
                 {36, true, {0x00, 0xFF, 0x51, 0x03, 0x19, 0x6E, 0x6B}}};
    for (const Case& c : cases) {
        WriterHarness h;
        roundTempo = c.round;
        putTempo(h.conv().chunks[1], 0, c.tempo, h.conv().song);
        EXPECT_EQ(h.events(), c.bytes) << c.tempo;
        EXPECT_EQ(h.conv().song.tempo, c.tempo);
    }
}

TEST(TempoEvents, OutOfRangeTempoIsWarnedAbout) {
    WriterHarness h;
    std::string err = captureRun([&] { putTempo(h.conv().chunks[1], 0, 301, h.conv().song); }).err;
    EXPECT_EQ(err, "Warning: tempo value(301) must be in between 30 to 300.\n");
    EXPECT_EQ(h.events().size(), 7u);
    err = captureRun([&] { putTempo(h.conv().chunks[1], 0, 0, h.conv().song); }).err;
    EXPECT_EQ(err, "Warning: tempo value(0) must be in between 30 to 300.\n");
    EXPECT_EQ(h.events().size(), 7u) << "a tempo of 0 writes no event";
}

TEST(ChannelMessages, RunningStatusAndSwitchS) {
    for (uint8_t off : {254, 255}) {
        WriterHarness h;
        resetControllerCache(off);
        putTrackChannelEvent(h.conv(), h.track(), 0, 0x90, 60, 100);
        putTrackChannelEvent(h.conv(), h.track(), 5, 0x90, 64, 100);
        Bytes expected = off == 254 ? Bytes{0x00, 0x90, 60, 100, 0x05, 64, 100}
                                    : Bytes{0x00, 0x90, 60, 100, 0x05, 0x90, 64, 100};
        EXPECT_EQ(h.events(), expected);
        EXPECT_EQ(h.track().lastEventTick, 5u);
    }
}

TEST(ChannelMessages, MetaEventKeepsRunningStatus) {
    WriterHarness h;
    putTrackChannelEvent(h.conv(), h.track(), 0, 0x90, 60, 100);
    const uint8_t text[] = {'a'};
    putTrackMeta(h.conv(), h.track(), 0, 0x01, text, 1);
    putTrackChannelEvent(h.conv(), h.track(), 0, 0x90, 60, 0);
    EXPECT_EQ(h.events(), (Bytes{0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x01, 'a', 0x00, 60, 0}));
}

TEST(ChannelMessages, ControllerCacheSharedByTracksOnAChannel) {
    {
        WriterHarness h;
        putTrackChannelEvent(h.conv(), h.track(), 0, 0xB0, 7, 100);
        putTrackChannelEvent(h.conv(), h.track(), 1, 0xB0, 7, 100);
        putTrackChannelEvent(h.conv(), h.secondTrack(), 2, 0xB0, 7, 100);
        EXPECT_EQ(h.events(1), (Bytes{0x00, 0xB0, 7, 100}));
        EXPECT_EQ(h.events(2), Bytes{});
    }
    // Bank select and all-sound-off are written every time.
    for (uint8_t controller : {0, 32, 120}) {
        WriterHarness w;
        putTrackChannelEvent(w.conv(), w.track(), 0, 0xB0, controller, 0);
        putTrackChannelEvent(w.conv(), w.track(), 0, 0xB0, controller, 0);
        EXPECT_EQ(w.events(), (Bytes{0x00, 0xB0, controller, 0, 0x00, controller, 0}));
    }
}

TEST(ChannelMessages, ParameterNumberReopensDataEntry) {
    WriterHarness h;
    putTrackChannelEvent(h.conv(), h.track(), 0, 0xB0, 6, 12);
    putTrackChannelEvent(h.conv(), h.track(), 0, 0xB0, 101, 0);
    putTrackChannelEvent(h.conv(), h.track(), 0, 0xB0, 6, 12);
    EXPECT_EQ(h.events(), (Bytes{0x00, 0xB0, 6, 12, 0x00, 101, 0, 0x00, 6, 12}));
}

TEST(ChannelMessages, FirstDataByteOutsideRangeEndsTheProgram) {
    WriterHarness h;
    CapturedRun run =
        captureRun([&] { putTrackChannelEvent(h.conv(), h.track(), 0, 0x90, 128, 1); });
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.err, "err in Code3(p2=128)\n");
}

TEST(DerivedWriters, VolumeSteps) {
    struct Case {
        uint32_t volume;
        uint32_t songFade;
        uint8_t written;
    } cases[] = {{136, 0x800000, 0x40},
                 {144, 0x800000, 0x7F},
                 {150, 0x800000, 0x7F},
                 {127, 0x400000, 63},
                 {100, 0x800000, 100}};
    for (const Case& c : cases) {
        WriterHarness h;
        h.conv().song.fadeLevel = c.songFade;
        putVolume(h.conv(), h.track(), 0, c.volume);
        EXPECT_EQ(h.events(), (Bytes{0x00, 0xB0, 0x07, c.written})) << c.volume;
    }
}

TEST(DerivedWriters, ProgramWithAndWithoutBank) {
    {
        WriterHarness h;
        putProgram(h.conv(), h.track(), 0, 0x0085);
        EXPECT_EQ(h.events(), (Bytes{0x00, 0xB0, 0x00, 0x00, 0x00, 0x20, 0x01, 0x00, 0xC0, 0x05}));
    }
    WriterHarness plain;
    putProgram(plain.conv(), plain.track(), 0, 5);
    EXPECT_EQ(plain.events(), (Bytes{0x00, 0xC0, 0x05}));
}

TEST(DerivedWriters, PitchBendOnlyWhenChangedAndLimited) {
    WriterHarness h;
    putPitchBend(h.conv(), h.track(), 0, 100);
    putPitchBend(h.conv(), h.track(), 1, 100);
    putPitchBend(h.conv(), h.track(), 2, 9000);
    // 100 + 8192 = 8292 = 0x2064; 8191 + 8192 = 0x3FFF.
    EXPECT_EQ(h.events(), (Bytes{0x00, 0xE0, 0x64, 0x40, 0x02, 0x7F, 0x7F}));
}

TEST(DerivedWriters, RolandExclusiveWithChecksum) {
    // maker 41, comment "GS", length 4, data 40 00 7F 00
    WriterHarness h({0x41, 0x02, 'G', 'S', 0x00, 0x00, 0x00, 0x04, 0x40, 0x00, 0x7F, 0x00, 0x90});
    h.track().exclusiveId[0] = 0x41;
    h.track().exclusiveId[1] = 0x10;
    h.track().exclusiveId[2] = 0x42;
    h.track().readPos = 0;
    putRolandExclusive(h.conv(), h.track(), 0);
    EXPECT_EQ(h.events(), (Bytes{0x00, 0xFF, 0x01, 0x02, 'G', 'S', 0x00, 0xF0, 0x0A, 0x41, 0x10,
                                 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
    EXPECT_EQ(h.track().readPos, 12u);
}

TEST(DerivedWriters, OtherMakersExclusiveIsSteppedOver) {
    WriterHarness h({0x43, 0x00, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03, 0x90});
    h.track().readPos = 0;
    putRolandExclusive(h.conv(), h.track(), 0);
    EXPECT_EQ(h.events(), Bytes{});
    EXPECT_EQ(h.track().readPos, 9u);
}

}  // namespace
