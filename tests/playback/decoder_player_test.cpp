// The decoder player with its play and decode-ahead threads, from the test
// decoder to a device that plays instantly: the bit-exact path, gapless
// songs, seeks, pause, stop, the faults, and random control sequences.
#include "playback/gix_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/audio/pcm_convert.h"
#include "base/shell/message_box.h"
#include "base/text/string_table.h"
#include "playback/decode_context.h"
#include "playback/play_status.h"
#include "tests/harness/scoped_seam.h"
#include "tests/playback/control_sequences.h"
#include "tests/playback/engine_test_support.h"
#include "tests/playback/fake_device.h"

// The test seam beside the scheduler binding: binds its functions without a library.
void ZrBindAvrtFunctions(HANDLE(WINAPI* set)(const wchar_t*, DWORD*), BOOL(WINAPI* revert)(HANDLE),
                         BOOL(WINAPI* priority)(HANDLE, int));

namespace {

// Polls about every 2 ms and returns whether the condition came true. The limit counts the sleeps,
// not the clock, so the real wait can be longer; the last check covers a change during the final
// sleep.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 2) {
        if (done())
            return true;
        Sleep(2);
    }
    return done();
}

// Fixture for a player whose own threads decode and write to the fake device, while the test
// steers it and watches status.state: 1 is playing, 2 paused, 3 stopped, and 0 the end after a
// device fault. What the device received can be read back through the host.
class PlayerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The player goes first, as its threads may still be writing to the host's device; the
        // song file is released when neither is left.
        player.reset();
        host.reset();
        if (file)
            file->Release();
    }

    // The player with a song of the test decoder queued and selected.
    void Load(const std::string& recipe, uint32_t song = 1) {
        plugins.Add(L"dec.gix", "exts=.tdec\n" + recipe);
        plugins.Load();
        file = SongFile(L"song.tdec");
        player = std::make_unique<ZrGixPlayer>();
        ASSERT_TRUE(player->QueueNextSong(Context(song), nullptr));
        ASSERT_EQ(player->SelectSong(song, nullptr), song);
    }
    // Makes a context with the song already selected. The tests hand it to QueueNextSong and do
    // not delete it. It returns a value, so it has to use EXPECT: ASSERT works just in void
    // functions.
    ZrDecodeContext* Context(uint32_t song) {
        ZrDecodeContext* context = new ZrDecodeContext;
        EXPECT_GT(context->OpenByExt(file, nullptr, nullptr, nullptr), 0u);
        EXPECT_EQ(context->SelectSong(song, nullptr), song);
        return context;
    }
    bool WaitStopped(int ms = 10000) {
        // State 3 is reached both by Stop and by a song that ends by itself.
        return WaitFor([&] { return player->status.state.load() == 3; }, ms);
    }
    // The device host; the one before (and its record) goes first.
    void MakeHost(const char* allowed = "100000") {
        // Without this the new host would be built while the old one still exists, as the
        // assignment destroys the old one last.
        host.reset();
        host = std::make_unique<FakeDeviceHost>(allowed);
    }
    // The device's samples as doubles (a -64 device).
    std::vector<double> Heard(FakeDeviceHost& device) {
        // Right just for a device that takes -64, as the default host does; other formats would be
        // read as garbage.
        std::vector<uint8_t> bytes = device.Last()->Bytes();
        std::vector<double> samples(bytes.size() / 8);
        memcpy(samples.data(), bytes.data(), samples.size() * 8);
        return samples;
    }

    DecoderPlugins plugins;
    IGixFile* file = nullptr;
    std::unique_ptr<FakeDeviceHost> host;
    std::unique_ptr<ZrGixPlayer> player;
};

TEST_F(PlayerTest, TheCounterPatternArrivesUnchangedAtEveryDepth) {
    struct Case {
        const char* allowed;
        int32_t bits;
    };
    // Each place in the allowed string stands for one format, in the order of this table, and a
    // single 1 forces the player to convert to it.
    const Case cases[] = {{"100000", -64}, {"010000", -32}, {"001000", 32},
                          {"000100", 24},  {"000010", 16},  {"000001", 8}};
    Load("rate=8000\nframes=5000\nformat=-64");
    // One player replays the same song from the start for each format, with a new host in each
    // pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        MakeHost(c.allowed);
        ASSERT_TRUE(player->Play(0, 0, 0));
        ASSERT_TRUE(WaitStopped());
        // Brings the player to rest before the next pass takes its host away.
        player->Stop();
        std::vector<double> expected(5000 * 2);
        for (size_t f = 0; f < 5000; ++f) {
            expected[2 * f] = CounterSample(f);
            expected[2 * f + 1] = 0.5;
        }
        std::vector<uint8_t> bytes(expected.size() * 8);
        ZrPcmFromDouble(bytes.data(), expected.data(), 5000, c.bits, 2);
        // The buffer was sized for the widest format, 8 bytes a sample, and is cut to what the
        // format needs: 10000 samples of 24 bits are 30000 bytes.
        bytes.resize(expected.size() * static_cast<size_t>(c.bits < 0 ? -c.bits : c.bits) / 8);
        EXPECT_TRUE(host->Last()->Bytes() == bytes);
        // The comparison above says just equal or not; this one shows whether the length is what
        // differs.
        EXPECT_EQ(host->Last()->Bytes().size(), bytes.size());
    }
    player.reset();
}

TEST_F(PlayerTest, TheNextSongFollowsWithoutAFrameInsertedOrDropped) {
    MakeHost();
    host->noOverlap = true;  // the player waits at the end for the next song
    Load("rate=8000\nframes=3000\nframes2=2000\nsongs=2\nformat=-64");
    ASSERT_TRUE(player->Play(0, 0, 0));
    uint32_t left = 0;
    // The second song may be selected once the first is fully decoded, not before; the test after
    // this one shows the refusal.
    ASSERT_TRUE(WaitFor([&] { return player->IsDecodeFinished(&left); }));
    ASSERT_EQ(player->SelectSong(2, nullptr), 2u);
    ASSERT_TRUE(WaitFor([&] { return player->IsDecodeFinished(&left); }));
    // Until here the player holds the end open for another song; with 0 it may finish.
    player->endWait = 0;
    ASSERT_TRUE(WaitStopped());
    const std::vector<double> heard = Heard(*host);
    ASSERT_EQ(heard.size(), 5000u * 2);
    // Device frame 3000 must be frame 0 of the second song: silence or a lost frame at the join
    // would shift the rest.
    for (size_t f = 0; f < 5000; ++f)
        ASSERT_EQ(heard[2 * f], CounterSample(f < 3000 ? f : f - 3000)) << f;
    player.reset();
}

TEST_F(PlayerTest, QueueingWhileTheSongStillDecodesIsRefused) {
    MakeHost();
    host->waitMs = 5;
    host->store = false;
    // 1000 s of song with a stall of 500 ms at frame 4000, so decoding cannot be finished when the
    // next song is offered.
    Load("rate=8000\nframes=8000000\nformat=-64\nstallat=4000\nstallms=500");
    ASSERT_TRUE(player->Play(0, 0, 0));
    EXPECT_FALSE(player->QueueNextSong(Context(1), nullptr));
    EXPECT_EQ(player->SelectSong(1, nullptr), 0u);
    // Stop has to work in the middle of the song as well, and the state is already 3 when it
    // returns.
    player->Stop();
    EXPECT_EQ(player->status.state, 3);
    player.reset();
}

TEST_F(PlayerTest, SeeksPauseAndStopFromAnotherThreadFollowTheStatusBlock) {
    for (const char* seek : {"seek=1", "seek=0"}) {
        SCOPED_TRACE(seek);
        MakeHost();
        host->waitMs = 5;
        host->store = false;
        plugins.Add(L"dec.gix", std::string("exts=.tdec\nrate=8000\nframes=400000\n") + seek);
        if (!plugins.manager)
            plugins.Load();
        if (!file)
            file = SongFile(L"song.tdec");
        player = std::make_unique<ZrGixPlayer>();
        player->endWait = 0;  // no song follows: the end is not held for one
        // The context comes with its song selected, so Play can follow without a SelectSong on the
        // player.
        ASSERT_TRUE(player->QueueNextSong(Context(1), nullptr));
        // The first argument is the start in milliseconds; the song lasts 400000 / 8000 = 50 s.
        ASSERT_TRUE(player->Play(20000, 0, 0));  // forward
        ASSERT_TRUE(WaitFor([&] { return player->GetPosition() >= 20000; }));
        EXPECT_EQ(player->status.state, 1);
        ASSERT_TRUE(player->Play(10000, 0, 0));  // back
        ASSERT_TRUE(WaitFor([&] { return player->GetPosition() >= 10000; }));
        // The wait above would also be met by the old position beyond 20000, so this check is what
        // proves the jump back.
        EXPECT_LT(player->GetPosition(), 20000u);
        player->Pause();
        EXPECT_EQ(player->GetState(), 2);
        const uint32_t at = player->GetPosition();
        Sleep(50);
        // A small advance is allowed after the pause, but not steady playing.
        EXPECT_LE(player->GetPosition(), at + 100);
        player->Resume();
        EXPECT_EQ(player->GetState(), 1);
        // 60 s lies beyond the song's 50 s. Play still succeeds, and the song ends as if it had
        // played out.
        ASSERT_TRUE(player->Play(60000, 0, 0));  // past the end: the song ends
        ASSERT_TRUE(WaitStopped());
        ASSERT_TRUE(player->Play(0, 0, 0));
        std::thread stopper([&] { player->Stop(); });
        stopper.join();
        EXPECT_EQ(player->GetState(), 3);
        // Stop also takes the position back to the start, whatever had been played.
        EXPECT_EQ(player->GetPosition(), 0u);
        player.reset();
    }
}

TEST_F(PlayerTest, AStartPositionLandsOnItsExactFrame) {
    // 12345 ms at 44.1 kHz is frame 544414.5: a millisecond round trip of the
    // decoder's position lost 44 frames there.
    struct Case {
        uint32_t rate;
        uint32_t ms;
    };
    const Case cases[] = {{44100, 12345}, {44100, 17001}, {48000, 12345}, {8000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.ms) + " ms");
        MakeHost();
        DecoderPlugins local;
        // The song goes on for 200 ms after the start position, so something is left to hear: 8000
        // Hz and 1 ms give 1608 frames, played from frame 8.
        local.Add(L"dec.gix", "exts=.tdec\nformat=-64\nframes=" +
                                  std::to_string(uint64_t{c.rate} * (c.ms + 200) / 1000) +
                                  "\nrate=" + std::to_string(c.rate));
        local.Load();
        IGixFile* song = SongFile(L"song.tdec");
        {
            // The inner block destroys the player before its song is released and before the
            // device's record is read.
            ZrGixPlayer seeking;
            ZrDecodeContext* context = new ZrDecodeContext;
            ASSERT_EQ(context->OpenByExt(song, nullptr, nullptr, nullptr), 1u);
            ASSERT_EQ(context->SelectSong(1, nullptr), 1u);
            ASSERT_TRUE(seeking.QueueNextSong(context, nullptr));
            seeking.endWait = 0;
            ASSERT_TRUE(seeking.Play(c.ms, 0, 0));
            ASSERT_TRUE(WaitFor([&] { return seeking.status.state.load() == 3; }));
        }
        song->Release();
        const std::vector<double> heard = Heard(*host);
        ASSERT_FALSE(heard.empty());
        // The frame is rounded down, 544414 for the first case. As it is the first sample heard,
        // nothing from before the start may reach the device.
        EXPECT_EQ(heard[0], CounterSample(uint64_t{c.rate} * c.ms / 1000));
    }
}

TEST_F(PlayerTest, FaultsEndTheSongWithTheStateThatSaysWhatHappened) {
    struct Case {
        const char* name;
        const char* recipe;
        int failAtWrite;
        bool refuse;
        int answer;  // the device-error box's answer
        int32_t state;
        int boxes;
    };
    // A decoder fault ends the song like its normal end, with state 3 and no box. A device fault
    // leaves 0, and the box appears just when the device refuses to open; an answer of 0 ends it
    // as Cancel does.
    const Case cases[] = {
        {"decoder fails mid-song", "renderfail=1000", 0, false, 0, 3, 0},
        {"decoder stalls", "stallat=2000\nstallms=300", 0, false, 0, 3, 0},
        {"device write fails", "", 3, false, 0, 0, 0},
        {"device refused, Cancel", "", 0, true, IDCANCEL, 0, 1},
        {"device refused, box not shown", "", 0, true, 0, 0, 1},
    };
    // The box's texts come from the string table, and the caption is compared below.
    ZrStringTableCreate();
    // Static because the replacement below becomes a plain function pointer and cannot capture
    // locals; atomic because the box may be shown from another thread.
    static std::atomic<int> boxes{0};
    static int answer = 0;
    // Puts the real message box functions back when the test is left, also by a failed ASSERT.
    const ScopedSeam<ZrMessageBoxApi> boxesBack(ZrMessageBoxes);
    ZrMessageBoxes.show = [](HWND, const wchar_t* text, const wchar_t* caption, UINT) {
        ++boxes;
        EXPECT_STREQ(caption, L"WAVE Device Error");
        EXPECT_NE(wcsstr(text, L"Device Name = Fake"), nullptr);
        return answer;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes = 0;
        answer = c.answer;
        MakeHost();
        // The faults have to be in place before Play, which opens the device.
        host->failAtWrite = c.failAtWrite;
        host->refuse = c.refuse;
        DecoderPlugins local;
        local.Add(L"dec.gix", std::string("exts=.tdec\nrate=8000\nframes=5000\n") + c.recipe);
        local.Load();
        IGixFile* song = SongFile(L"song.tdec");
        ZrGixPlayer faulty;
        faulty.endWait = 0;  // no song follows: the end is not held for one
        ZrDecodeContext* context = new ZrDecodeContext;
        ASSERT_EQ(context->OpenByExt(song, nullptr, nullptr, nullptr), 1u);
        ASSERT_EQ(context->SelectSong(1, nullptr), 1u);
        ASSERT_TRUE(faulty.QueueNextSong(context, nullptr));
        // The result is not checked here, as the outcome is judged by the state and the number of
        // boxes.
        faulty.Play(0, 0, 0);
        ASSERT_TRUE(WaitFor([&] {
            const int s = faulty.status.state.load();
            return s == 0 || s == 3;
        }));
        // Leaves time for a late second change of state or another box, which the checks below
        // would then catch.
        Sleep(20);
        EXPECT_EQ(faulty.status.state, c.state);
        EXPECT_EQ(boxes, c.boxes);
        faulty.Close();
        song->Release();
    }
    ZrStringTableDestroy();
}

// A Play that comes while the play thread is ending after the song's end
// (here held for a while in its last steps, where it gives its scheduler
// registration back) plays the song again on a new thread: it never reports
// playing while nothing plays.
TEST_F(PlayerTest, APlayWhileTheRunEndsByItselfPlaysTheSongAgain) {
    struct SlowRevert {
        SlowRevert() {
            ZrBindAvrtFunctions(
                [](const wchar_t*, DWORD*) { return reinterpret_cast<HANDLE>(0x100); },
                [](HANDLE) {
                    // Holds the ending play thread for half a second after the state has become 3,
                    // so the second Play falls inside that time.
                    Sleep(500);
                    return TRUE;
                },
                [](HANDLE, int) { return TRUE; });
        }
        ~SlowRevert() { ZrBindAvrtFunctions(nullptr, nullptr, nullptr); }
    } avrt;
    MakeHost();
    Load("rate=8000\nframes=800\nformat=-64");
    player->endWait = 0;
    // The held step is the return of the scheduler registration, so the player has to be told to
    // register.
    player->SetMmcss(0, 1);
    ASSERT_TRUE(player->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    ASSERT_EQ(host->opens, 1);
    ASSERT_TRUE(player->Play(0, 0, 0));
    // State 3 alone would still be true from the first run; the second opened device shows that
    // the song really played again.
    EXPECT_TRUE(WaitFor([&] { return host->opens == 2 && player->status.state.load() == 3; }))
        << "state " << player->status.state.load() << ", devices opened " << host->opens;
    // The record is that of the last device, so this is the whole song once more, not the rest of
    // the first run.
    EXPECT_EQ(Heard(*host).size(), 800u * 2);
    // The player ends while the replaced scheduler functions are still bound; avrt unbinds them
    // when the body is left.
    player.reset();
}

TEST_F(PlayerTest, RandomControlSequencesNeverDeadlock) {
    MakeHost();
    host->waitMs = 1;
    host->store = false;
    Load("rate=8000\nframes=40000\nformat=-32\nsongs=2");
    // A given seed replays a run; otherwise the tick count varies it, and the seed is printed and
    // added to the failure messages.
    const char* seedText = std::getenv("ORVAN_ENGINE_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::atoi(seedText))
                                   : static_cast<unsigned>(GetTickCount());
    // A few in CI; bench_playback runs a thousand.
    const char* countText = std::getenv("ORVAN_ENGINE_SEQUENCES");
    const int sequences = countText ? std::atoi(countText) : 150;
    printf("control sequences: %d from seed %u (ORVAN_ENGINE_SEED replays them)\n", sequences,
           seed);
    int step = -1;
    const double longest = RunControlSequences(*player, seed, sequences, &step);
    // The longest time is compared with 10 s, and step tells where in the sequence it occurred.
    EXPECT_LT(longest, 10000.0) << "seed " << seed << ", step " << step;
    // The sequences may leave the player in any state, and Stop must bring it to 3 from there.
    player->Stop();
    EXPECT_EQ(player->GetState(), 3) << "seed " << seed;
    player.reset();
}

}  // namespace
