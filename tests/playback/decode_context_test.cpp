// The decode context over copies of the test decoder: formats and widening,
// seeking, ranges, timing, loops by samples, fades, end padding, the plug-in
// volume and the dead song.
#include "playback/decode_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/audio/pcm_convert.h"
#include "playback/play_status.h"
#include "tests/playback/engine_test_support.h"

namespace {

// Fixture for one context over one decoder plug-in and song, opened through Open. Tests that walk
// a table of recipes leave these members alone and build their own plug-ins, song and context in
// each pass; what they still use is the saving and restoring of the play limits.
class DecodeContextTest : public ::testing::Test {
protected:
    // The limits are shared by the whole process. The saved copy is also the base that the tests
    // change, so fields they do not name keep their earlier values.
    void SetUp() override { ZrGetPlayLimits(&savedLimits); }
    void TearDown() override {
        // Runs after a failed ASSERT too, so one test's limits do not reach the next.
        ZrSetPlayLimits(savedLimits);
        // Null in tests that brought their own song.
        if (file)
            file->Release();
    }

    // One decoder plug-in for ".tdec" with the recipe; the context opened
    // on a song of it and song 1 selected.
    void Open(const std::string& recipe, uint32_t song = 1) {
        plugins.Add(L"dec.gix", "exts=.tdec\n" + recipe);
        plugins.Load();
        file = SongFile(L"song.tdec");
        // A failed ASSERT leaves just this helper, not the test that called it; the test goes on
        // with a context that is not ready.
        ASSERT_GT(context.OpenByExt(file, nullptr, nullptr, nullptr), 0u);
        ASSERT_EQ(context.SelectSong(song, nullptr), song);
    }

    // Renders everything (up to limit frames) in calls of chunk frames.
    std::vector<double> RenderAll(uint32_t chunk = 1000, size_t limit = 1000000) {
        // The limit is checked before each call, so the result can pass it by up to one chunk less
        // a frame.
        std::vector<double> all;
        const uint32_t channels = context.GetOutputInfo().channels;
        std::vector<double> block(static_cast<size_t>(chunk) * channels);
        while (all.size() / channels < limit) {
            uint32_t silence = 0;
            const uint32_t got = context.Render(block.data(), chunk, &silence);
            // Just the frames returned are taken over; the rest of the block holds leftovers of
            // the call before.
            all.insert(all.end(), block.begin(), block.begin() + got * channels);
            // A short block marks the end. A song of 24000 frames in chunks of 1000 takes 24 full
            // calls and a 25th that returns 0.
            if (got < chunk)
                break;
        }
        return all;
    }

    // Members are destroyed in reverse order, so the context goes before the plug-ins whose
    // decoder it opened.
    DecoderPlugins plugins;
    ZrDecodeContext context;
    IGixFile* file = nullptr;
    ZrPlayLimits savedLimits;
};

TEST_F(DecodeContextTest, EveryFormatArrivesAsDoublesAndMonoPcmIsWidened) {
    struct Case {
        const char* recipe;
        // Negative formats are floating point and positive ones integers, the number being the
        // bits of a sample.
        int32_t format;
        uint32_t channels;
        uint32_t outChannels;
    };
    // Mono comes out as two channels, except in the last recipe, where kind=1 keeps the single
    // one.
    const Case cases[] = {
        {"format=-64\nchannels=2", -64, 2, 2}, {"format=-32\nchannels=2", -32, 2, 2},
        {"format=32\nchannels=1", 32, 1, 2},   {"format=24\nchannels=2", 24, 2, 2},
        {"format=16\nchannels=1", 16, 1, 2},   {"format=8\nchannels=2", 8, 2, 2},
        {"format=-64\nchannels=1", -64, 1, 2}, {"format=16\nchannels=1\nkind=1", 16, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        DecoderPlugins local;
        local.Add(L"dec.gix", std::string("exts=.tdec\nframes=5000\nblock=0\n") + c.recipe);
        local.Load();
        IGixFile* song = SongFile(L"song.tdec");
        ZrDecodeContext dc;
        ASSERT_EQ(dc.OpenByExt(song, nullptr, nullptr, nullptr), 1u);
        ASSERT_EQ(dc.SelectSong(1, nullptr), 1u);
        ASSERT_EQ(dc.GetOutputInfo().channels, c.outChannels);
        EXPECT_EQ(dc.GetOutputInfo().sampleFormat, -64);
        std::vector<double> out(6000 * 2);
        uint32_t silence = 0;
        // More frames are asked for than the song has, so the short count shows where it ends.
        ASSERT_EQ(dc.Render(out.data(), 6000, &silence), 5000u);
        for (uint32_t f = 0; f < 5000; f += 997) {
            // What the decoder wrote, read back through the conversion.
            double expected = CounterSample(f);
            // The expected value takes the same trip through the plug-in's format, so the rounding
            // of that format does not count as an error of the context.
            if (c.format != -64) {
                unsigned char bytes[8] = {};
                double in = expected;
                double back = 0;
                ZrPcmFromDouble(bytes, &in, 1, c.format, 1);
                ZrPcmToDouble(&back, bytes, 1, c.format, 1);
                // For floats the plain cast replaces the round trip, and the comparison below is
                // exact.
                if (c.format == -32)
                    back = static_cast<float>(expected);
                expected = back;
            }
            const double* frame = &out[static_cast<size_t>(f) * c.outChannels];
            if (c.format == -64 || c.format == -32) {
                EXPECT_EQ(frame[0], expected) << f;
            } else {
                // The tolerance is one step of the integer format over -1 to 1: 2^-15 for 16 bits,
                // 2^-7 for 8 bits.
                EXPECT_NEAR(frame[0], expected, std::ldexp(1.0, 1 - c.format)) << f;
            }
            // Widening copies the sample to both sides at its full level.
            if (c.channels == 1 && c.outChannels == 2) {
                EXPECT_EQ(frame[1], frame[0]);
            }
        }
        // The context lets go of the song before the test gives up its own reference; each table
        // test keeps this order.
        dc.Reset();
        song->Release();
    }
}

TEST_F(DecodeContextTest, SeeksLandOnTheTargetFrameWhetherThePluginSeeksOrNot) {
    // With seek=0 the plug-in does not seek by itself, yet the context has to land on the same
    // frames, backwards as well as forwards.
    for (const char* seek : {"seek=1", "seek=0"}) {
        SCOPED_TRACE(seek);
        DecoderPlugins local;
        local.Add(L"dec.gix", std::string("exts=.tdec\nrate=8000\nframes=80000\n") + seek);
        local.Load();
        IGixFile* song = SongFile(L"song.tdec");
        ZrDecodeContext dc;
        ASSERT_EQ(dc.OpenByExt(song, nullptr, nullptr, nullptr), 1u);
        ASSERT_EQ(dc.SelectSong(1, nullptr), 1u);
        std::vector<double> out(200 * 2);
        uint32_t silence = 0;
        // Ahead 2 s, ahead 5 s, back to 1 s, past the end.
        for (int64_t target : {16000, 56000, 8000, 79990}) {
            ASSERT_EQ(dc.Seek(target, true), target);
            const uint32_t got = dc.Render(out.data(), 100, &silence);
            // From 79990 just 10 of the 80000 frames are left, so that call comes back short.
            ASSERT_EQ(got, target == 79990 ? 10u : 100u);
            // The first and the last frame are both checked; samples are interleaved in pairs,
            // hence the factor 2.
            EXPECT_EQ(out[0], CounterSample(static_cast<uint64_t>(target)));
            EXPECT_EQ(out[2 * (got - 1)], CounterSample(static_cast<uint64_t>(target) + got - 1));
        }
        // A target beyond the end is cut to the song's length, and the return value tells where
        // the seek landed.
        EXPECT_EQ(dc.Seek(90000, true), 80000);
        dc.Reset();
        song->Release();
    }
}

TEST_F(DecodeContextTest, ACueRangePlaysExactlyFromItsStartToItsEnd) {
    Open("rate=8000\nframes=80000");
    context.SetRangeTimes(30000000, 60000000);  // 3 s .. 6 s
    // Times go in as units of 100 ns and the total comes back in milliseconds. A -1 leaves the
    // value to the song, here to its range.
    EXPECT_EQ(context.SetTiming(-1, -1, -1, -1), 3000);
    // Moves to the start of the range, 3 s at 8000 Hz, which is frame 24000.
    context.Rewind(true);
    std::vector<double> all = RenderAll(1000);
    ASSERT_EQ(all.size(), 24000u * 2);
    EXPECT_EQ(all[0], CounterSample(24000));
    // The end is exclusive: 6 s is frame 48000, so 47999 is the last one heard.
    EXPECT_EQ(all[all.size() - 2], CounterSample(47999));
    // In integers this is 512 / 10 = 51. The divisor matches the 10 s of the whole file, not the 3
    // s of the range.
    EXPECT_EQ(context.GetAverageBitRate(), 64 * 8 / 10);
    // An end before the start (a sheet's track without INDEX 01 after it)
    // plays to the end of the file: 6 s .. 10 s.
    context.SetRangeTimes(60000000, 30000000);
    EXPECT_EQ(context.SetTiming(-1, -1, -1, -1), 4000);
}

TEST_F(DecodeContextTest, TimingFollowsTheLimitsAndTheCallersValues) {
    struct Case {
        const char* name;
        int32_t loopFlags;
        // In units of 100 ns, where -1 means not given and 0 means none.
        int64_t length, loop, fade;
        int32_t count;
        int32_t expectedMs;
    };
    // A song of 10 s at 1000 Hz that loops 4 s by itself, count 5 and fade 2 s reported.
    const Case cases[] = {
        {"song's own values", 3, -1, -1, -1, -1, 10000 + 4 * 4000 + 2000},
        {"count ignored without bit 0", 2, -1, -1, -1, -1, 10000 + 1 * 4000 + 2000},
        {"default fade without bit 1", 1, -1, -1, -1, -1, 10000 + 4 * 4000 + 5000},
        {"caller's length, loop, fade, count", 3, 60000000, 10000000, 30000000, 3,
         6000 + 2 * 1000 + 3000},
        {"no loop: fade only when given", 3, 60000000, 0, 30000000, 3, 9000},
        {"no loop, no fade", 3, 60000000, 0, -1, 3, 6000},
    };
    // The total is the length, plus the loop times one less than the count, plus the fade. The
    // first case gives 10000 + 4 * 4000 + 2000 = 28000 ms, as the first pass is already part of
    // the length.
    Open("rate=1000\nframes=10000\nlooplen=4000\nloopcount=5\nfade=2000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the saved limits, not from those of the case before. The song stays open
        // throughout, so new limits must take effect at the next SetTiming.
        ZrPlayLimits limits = savedLimits;
        limits.LoopFlags = c.loopFlags;
        limits.DefaultFadeOut = 5000;
        limits.DefaultLoopCount = 2;
        ZrSetPlayLimits(limits);
        EXPECT_EQ(context.SetTiming(c.length, c.loop, c.fade, c.count), c.expectedMs);
    }
}

TEST_F(DecodeContextTest, ShortTagLoopsAreDroppedAndLongOnesRepeatExactly) {
    struct Case {
        int32_t ignoreLoopLength;
        int64_t loopFrames;
        bool kept;
    };
    // A 240-s song at 1000 Hz.
    const Case cases[] = {{2000, 50, false}, {2000, 1000, false}, {500, 1000, true}};
    // At 1000 Hz a frame is a millisecond, so loops of 50 and 1000 frames fall below the limit of
    // 2000 and the loop of 1000 lies above 500.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignoreLoopLength);
        ZrPlayLimits limits = savedLimits;
        limits.IgnoreLoopLength = c.ignoreLoopLength;
        limits.IgnoreOutro = 1000;
        limits.DefaultLoopCount = 2;
        limits.LoopFlags = 3;
        limits.DefaultFadeOut = 5000;
        ZrSetPlayLimits(limits);
        DecoderPlugins local;
        local.Add(L"dec.gix", "exts=.tdec\nrate=1000\nframes=240000");
        local.Load();
        IGixFile* song = SongFile(L"song.tdec");
        ZrDecodeContext dc;
        ASSERT_EQ(dc.OpenByExt(song, nullptr, nullptr, nullptr), 1u);
        ASSERT_EQ(dc.SelectSong(1, nullptr), 1u);
        // Taken before a loop is set, as the total that a dropped loop must leave unchanged.
        const int32_t plain = dc.SetTiming(-1, -1, -1, -1);
        // The loop ends at frame 239000, which leaves an outro of exactly the 1000 ms set in
        // IgnoreOutro.
        dc.SetLoopFrames(239000 - c.loopFrames, c.loopFrames);
        const int32_t looped = dc.SetTiming(-1, 10000000, -1, 2);
        EXPECT_EQ(dc.GetLoopLengthFrames(), c.kept ? c.loopFrames : 0);
        // A kept loop adds one repeat and the default fade: 240000 + 1000 + 5000 = 246000 ms. A
        // dropped one adds neither, although a loop time and a count were passed.
        EXPECT_EQ(looped, c.kept ? 240000 + c.loopFrames + 5000 : plain);
        dc.Reset();
        song->Release();
    }
}

TEST_F(DecodeContextTest, ALoopBySamplesRepeatsWithoutAGapAndEndsByFadeOrOutro) {
    // A 6-s song at 1000 Hz with a tag loop of 2 s .. 5 s, three passes.
    struct Case {
        const char* name;
        int64_t length;  // given to SetTiming
        size_t frames;   // rendered in all
        bool faded;
    };
    const Case cases[] = {
        // The loop ends 1 s before the song: the loops go on through a 2-s
        // fade that starts after the third pass.
        {"fade", -1, 14000, true},
        // Played as a 4-s song, the loop's end lies 1 s beyond it (more than
        // the 100 ms allowed): after the passes the rest plays to the end.
        {"outro", 40000000, 12000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZrPlayLimits limits = savedLimits;
        limits.IgnoreLoopLength = 100;
        limits.IgnoreOutro = 100;
        limits.DefaultLoopCount = 3;
        limits.DefaultFadeOut = 2000;
        ZrSetPlayLimits(limits);
        DecoderPlugins local;
        local.Add(L"dec.gix", "exts=.tdec\nrate=1000\nframes=6000");
        local.Load();
        IGixFile* song = SongFile(L"song.tdec");
        ZrDecodeContext dc;
        ASSERT_EQ(dc.OpenByExt(song, nullptr, nullptr, nullptr), 1u);
        ASSERT_EQ(dc.SelectSong(1, nullptr), 1u);
        dc.SetLoopFrames(2000, 3000);
        // The loop set by samples wins over the 1 s passed here: the fade case renders 6000 + 2 *
        // 3000 + 2000 = 14000 frames, where a loop of 1 s would give 10000.
        dc.SetTiming(c.length, 10000000, -1, 3);
        dc.Rewind(true);
        std::vector<double> all;
        // 700 divides neither 5000 nor 3000, so the jumps back fall inside a block: the first
        // comes 100 frames into the eighth.
        std::vector<double> block(700 * 2);
        for (;;) {
            uint32_t silence = 0;
            const uint32_t got = dc.Render(block.data(), 700, &silence);
            all.insert(all.end(), block.begin(), block.begin() + got * 2);
            // The second condition stops a song that would loop without end after about 50000
            // frames, so the count below fails instead of the test hanging.
            if (got < 700 || all.size() > 100000)
                break;
        }
        ASSERT_EQ(all.size() / 2, c.frames);
        std::vector<uint64_t> expected;
        for (uint64_t f = 0; f < 5000; ++f)
            expected.push_back(f);
        while (expected.size() < c.frames) {
            // After the first pass of 5000 frames and two repeats of 3000, the outro case goes on
            // with frames 5000 to 5999 and ends at 12000.
            const bool outro = !c.faded && expected.size() >= 11000;
            for (uint64_t f = outro ? 5000 : 2000; f < (outro ? 6000 : 5000); ++f)
                expected.push_back(f);
        }
        // From frame 12000 the fade scales the counter channel, so the pattern is held to the
        // frames before it and the level is checked on the second channel below.
        for (size_t i = 0; i < c.frames; ++i)
            ASSERT_EQ(all[2 * i], c.faded && i >= 12000 ? all[2 * i] : CounterSample(expected[i]))
                << i;
        if (c.faded) {
            // The second channel is a constant 0.5, which makes the level readable: full at the
            // fade's first frame, half of it 1000 frames into 2000.
            EXPECT_DOUBLE_EQ(all[2 * 12000 + 1], 0.5);
            EXPECT_DOUBLE_EQ(all[2 * 13000 + 1], 0.25);
        }
        dc.Reset();
        song->Release();
    }
}

TEST_F(DecodeContextTest, AFadeOutStartsAtTheGivenLengthAndEndsTheSong) {
    Open("rate=1000\nframes=10000\nchannels=2");
    EXPECT_EQ(context.SetTiming(40000000, 0, 20000000, 0), 6000);  // 4 s, fade 2 s
    context.Rewind(true);
    // 333 does not divide 4000, so the fade begins in the middle of a block, 4 frames into the
    // thirteenth.
    std::vector<double> all = RenderAll(333);
    ASSERT_EQ(all.size(), 6000u * 2);
    EXPECT_EQ(all[2 * 3999], CounterSample(3999));
    EXPECT_DOUBLE_EQ(all[2 * 4000 + 1], 0.5);  // the first faded frame: full level
    // The level falls in a straight line as (6000 - frame) / 2000 and does not reach zero: the
    // last frame still has 1/2000 of it.
    EXPECT_DOUBLE_EQ(all[2 * 5000 + 1], 0.5 * 1000 / 2000);
    EXPECT_DOUBLE_EQ(all[2 * 5999 + 1], 0.5 * 1 / 2000);
}

TEST_F(DecodeContextTest, EndPaddingAppendsSilenceUpToItsEnd) {
    Open("rate=1000\nframes=3000");
    // The value is the position where the padding ends, not an amount to add: 7000 frames of
    // silence follow the 3000 of the song.
    context.SetEndPadding(10000);
    context.Rewind(true);
    std::vector<double> all = RenderAll(999);
    ASSERT_EQ(all.size(), 10000u * 2);
    EXPECT_EQ(all[2 * 2999], CounterSample(2999));
    // Looks at the second channel, which is 0.5 throughout the song, so a zero there cannot come
    // from the decoder.
    for (size_t f = 3000; f < 10000; f += 500)
        EXPECT_EQ(all[2 * f + 1], 0.0);
}

TEST_F(DecodeContextTest, ThePluginVolumeScalesPcm) {
    Open("rate=1000\nframes=100");
    context.GetRecord()->SetVolume(50);
    std::vector<double> out(200 * 2);
    uint32_t silence = 0;
    ASSERT_EQ(context.Render(out.data(), 200, &silence), 100u);
    // Half of the constant 0.5. Halving is exact in binary floating point, so both checks can ask
    // for equality.
    EXPECT_EQ(out[1], 0.25);
    EXPECT_EQ(out[2 * 99], CounterSample(99) / 2);
}

TEST_F(DecodeContextTest, ASongOfNoFramesIsDead) {
    Open("rate=1000\nframes=0");
    std::vector<double> out(10 * 2);
    uint32_t silence = 0;
    // An empty song returns one frame, not 0, so the count alone does not reveal it; IsDead does.
    EXPECT_EQ(context.Render(out.data(), 10, &silence), 1u);
    EXPECT_TRUE(context.IsDead());
}

TEST_F(DecodeContextTest, SongSelectionChecksTheReportedFormat) {
    struct Case {
        const char* recipe;
        uint32_t song;
        uint32_t expected;
    };
    const Case cases[] = {
        {"songs=3", 3, 3}, {"songs=3", 4, 0},      {"channels=3", 1, 0},
        {"rate=0", 1, 0},  {"block=300000", 1, 0}, {"songs=2\nframes2=50", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        DecoderPlugins local;
        local.Add(L"dec.gix", std::string("exts=.tdec\n") + c.recipe);
        local.Load();
        IGixFile* song = SongFile(L"song.tdec");
        ZrDecodeContext dc;
        // Opening succeeds even with a format that cannot be played. The refusal comes from
        // SelectSong, which returns 0 for a song number out of range or a format it rejects.
        ASSERT_GT(dc.OpenByExt(song, nullptr, nullptr, nullptr), 0u);
        EXPECT_EQ(dc.SelectSong(c.song, nullptr), c.expected);
        dc.Reset();
        song->Release();
    }
}

TEST_F(DecodeContextTest, ABlockSizedPluginIsAskedForWholeBlocksAndNothingIsLost) {
    // A call for 1000 frames is not a multiple of 256: four blocks bring 1024, and the 24 left
    // over must open the next call. The song also ends in a partial block of 136 frames.
    Open("rate=1000\nframes=5000\nformat=-64\nblock=256");
    std::vector<double> all = RenderAll(1000);
    ASSERT_EQ(all.size(), 5000u * 2);
    // Every frame is compared, since one lost or repeated where blocks meet would shift all that
    // follow.
    for (size_t f = 0; f < 5000; ++f)
        ASSERT_EQ(all[2 * f], CounterSample(f)) << f;
}

}  // namespace
