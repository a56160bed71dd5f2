// The song-to-song logic driving the play controller as the main window
// does, over a play list held by the test, the test decoder and zrwavout on
// its virtual clock: gapless hand-over from entry to entry, sub-songs, the
// pre-open of the next entry and the end of the list (random operations
// with the engine's threads running: the controller stress test); and on
// zrwavout's real clock, what a listener hears at the songs' ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/play_control.h"
#include "midi/lcd_control.h"
#include "tests/midi/lcd_test_access.h"
#include "playback/media_player.h"
#include "tests/playback/controller_rig.h"
#include "tests/playback/list_host.h"
#include "tests/playback/real_clock_runs.h"

namespace {

struct Starts {
    int count = 0;
    ZrPlayerCallbacks Table() {
        ZrPlayerCallbacks table = {};
        table.userData = this;
        table.OnSongStarted = [](ZrPlayStatus*, void* self) {
            ++static_cast<Starts*>(self)->count;
        };
        return table;
    }
};

class PlayControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=3000");
        rig.AddDecoder(L"cnb.gix", "exts=.cnb\nformat=-64\nrate=8000\nframes=2000");
        rig.AddDecoder(L"multi.gix",
                       "exts=.msf\nmulti=.msf\nformat=-64\nrate=8000\nsongs=3\nframes=1600\n"
                       "frames2=800");
    }
    // zrwavout plays a block the moment it is written, so a song whose data
    // ended drains at once; a device that cannot overlap two streams keeps
    // the play thread waiting for the next song, as a slow real device would.
    void StartWaitingDevice() { rig.Start("flags=8"); }

    // Runs the window until playback stopped by itself; false after 30 s.
    bool RunToListEnd(ListHost& host) {
        for (int turn = 0; turn < 30000; ++turn) {
            host.Turn();
            if (host.Idle() && controller.GetState() == 3)
                return true;
            Sleep(1);
        }
        return false;
    }

    ControllerRig rig;
    ZrMediaPlayer controller;
};

TEST_F(PlayControlTest, ThePlayListPlaysWithoutAGapFromEntryToEntry) {
    StartWaitingDevice();
    ListHost host;
    host.Add(rig.Song(L"a.cnt"));
    host.Add(rig.Song(L"b.cnb"));
    host.Add(ZrFileName(rig.tree.Root(L"missing.cnt").c_str()));
    host.Add(rig.Song(L"c.cnt"));
    TZrLCD lcd;
    Starts starts;
    ZrPlayerCallbacks table = starts.Table();
    controller.SetCallbacks(&table);
    controller.SetLCD(&lcd);
    ZrPlayControl control(&controller, &host);
    host.control = &control;
    ASSERT_TRUE(control.OpenEntry(host.entries[0], true, true, false));
    ASSERT_TRUE(RunToListEnd(host));
    // The missing entry was passed over by the pre-open, never made the
    // current one, and marked once the list reached the song after it.
    EXPECT_EQ(host.opened, (std::vector<int>{0, 1, 3}));
    EXPECT_TRUE(host.played[2]);
    EXPECT_EQ(starts.count, 3);
    controller.Close(false);
    const WavContents wav = rig.Wav(1);
    ASSERT_TRUE(wav.valid);
    const std::vector<uint64_t> frames = ControllerRig::Frames(wav);
    EXPECT_EQ(frames.size(), 8000u);
    EXPECT_EQ(ControllerRig::Runs(frames), "0-2999 0-1999 0-2999");
    EXPECT_FALSE(rig.Wav(2).valid) << "a second device was opened";
}

TEST_F(PlayControlTest, SubSongsOfOneFileFollowEachOtherWithoutAGap) {
    StartWaitingDevice();
    ListHost host;
    rig.Song(L"game.msf");
    for (const wchar_t* item : {L"game.msf::1", L"game.msf::2", L"game.msf::3"})
        host.Add(ZrFileName(rig.tree.Root(item).c_str()));
    TZrLCD lcd;
    controller.SetLCD(&lcd);
    ZrPlayControl control(&controller, &host);
    host.control = &control;
    ASSERT_TRUE(control.OpenEntry(host.entries[0], true, true, false));
    ASSERT_TRUE(RunToListEnd(host));
    EXPECT_EQ(host.opened, (std::vector<int>{0, 1, 2}));
    controller.Close(false);
    const WavContents wav = rig.Wav(1);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(ControllerRig::Runs(ControllerRig::Frames(wav)), "0-1599 0-799 0-799")
        << "second device: " << ControllerRig::Runs(ControllerRig::Frames(rig.Wav(2)));
}

TEST_F(PlayControlTest, TheNextEntryIsPreOpenedOnceDecodingEnds) {
    StartWaitingDevice();
    ListHost host;
    host.Add(rig.Song(L"a.cnt"));
    host.Add(rig.Song(L"b.cnb"));
    ZrPlayControl control(&controller, &host);
    host.control = &control;
    ASSERT_TRUE(control.OpenEntry(host.entries[0], true, true, false));
    EXPECT_EQ(host.period, 50u);
    uint32_t remaining = 0;
    for (int turn = 0; turn < 20000 && !controller.IsDecodeFinished(&remaining); ++turn)
        Sleep(1);
    ASSERT_FALSE(controller.HasPreOpened());
    control.PlayMonitorTick();
    EXPECT_EQ(host.period, 25u);
    EXPECT_TRUE(controller.IsPreOpened(host.entries[1]));
    // The current entry is still the first one until the hand-over.
    EXPECT_EQ(host.current, 0);
    controller.Close(false);
}

// A song played with an empty list (a saved song resumed at start-up, a file
// played alone): once its decoding ended there is nothing to pre-open, and
// the song still plays to its end, whether the list repeats or not.
TEST_F(PlayControlTest, ASongWithNothingToPreOpenPlaysToItsEnd) {
    StartWaitingDevice();
    const ZrFileName song = rig.Song(L"a.cnt");
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "repeat on" : "repeat off");
        ListHost host;
        ZrPlayControl control(&controller, &host);
        host.control = &control;
        control.settings.repeat = repeat;
        ASSERT_TRUE(control.OpenEntry(song, true, true, false));
        ASSERT_TRUE(RunToListEnd(host));
        controller.Close(false);
        const WavContents wav = rig.Wav(repeat ? 2 : 1);
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(ControllerRig::Runs(ControllerRig::Frames(wav)), "0-2999");
    }
}

TEST_F(PlayControlTest, SingleRepeatRestartsTheSameSong) {
    StartWaitingDevice();
    ListHost host;
    host.Add(rig.Song(L"b.cnb"));
    host.Add(rig.Song(L"a.cnt"));
    ZrPlayControl control(&controller, &host);
    host.control = &control;
    control.settings.singleRepeat = true;
    ASSERT_TRUE(control.OpenEntry(host.entries[0], true, true, false));
    Starts starts;
    ZrPlayerCallbacks table = starts.Table();
    controller.SetCallbacks(&table);
    for (int turn = 0; turn < 30000 && starts.count < 2; ++turn) {
        host.Turn();
        Sleep(1);
    }
    EXPECT_GE(starts.count, 2);
    EXPECT_EQ(host.opened, (std::vector<int>{0}));
    EXPECT_TRUE(controller.path.IsEqual(host.entries[0]));
    control.StopPlayback();
}

// A fade-out asked for while nothing plays (F2 after a stop, "/fadeout" at
// start-up) has nothing to fade and leaves nothing behind: a song then
// started at a position (a resume, "/seek", a medley start) plays on into
// the next entry at its end, as one started from its beginning does.
TEST_F(PlayControlTest, AFadeWhileNothingPlaysLeavesTheNextStartPlayingOn) {
    StartWaitingDevice();
    const struct {
        const char* name;
        bool opened;  // the song open (and stopped) when the fade is asked for
    } cases[] = {{"song open and stopped", true}, {"nothing open", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListHost host;
        host.Add(rig.Song(L"a.cnt"));
        host.Add(rig.Song(L"b.cnb"));
        ZrPlayControl control(&controller, &host);
        host.control = &control;
        if (c.opened) {
            ASSERT_TRUE(control.OpenEntry(host.entries[0], true, false, false));
        }
        control.FadeToStop(400);
        if (!c.opened) {
            ASSERT_TRUE(control.OpenEntry(host.entries[0], true, false, false));
        }
        control.PlayFrom(100, 0);
        ASSERT_TRUE(RunToListEnd(host));
        EXPECT_EQ(host.opened, (std::vector<int>{0, 1})) << "the list went on after the song";
        controller.Close(false);
    }
}

// A switch the monitor posted is dropped when the user opened another song
// before it was handled: the song opened by hand plays on as the current
// entry (a gapless switch found nothing pre-opened and ended the list, a
// medley switch moved on past the song).
TEST_F(PlayControlTest, ASwitchPostedBeforeASongIsOpenedByHandIsDropped) {
    StartWaitingDevice();
    for (const int reason : {int(ZrAdvanceGapless), int(ZrAdvanceCrossFade)}) {
        SCOPED_TRACE(reason == ZrAdvanceGapless ? "gapless" : "medley");
        ListHost host;
        host.Add(rig.Song(L"a.cnt"));
        host.Add(rig.Song(L"c.cnt"));
        host.Add(rig.Song(L"b.cnb"));
        ZrPlayControl control(&controller, &host);
        host.control = &control;
        if (reason == ZrAdvanceCrossFade) {
            // Medley mode switches once the fade-out would reach the end.
            control.settings.playMode = ZrPlayModeMedley;
            control.settings.fadeOut = 10000;
        }
        ASSERT_TRUE(control.OpenEntry(host.entries[0], true, true, false));
        for (int turn = 0; turn < 20000 && host.posted.empty(); ++turn) {
            control.PlayMonitorTick();
            Sleep(1);
        }
        ASSERT_EQ(host.posted, std::deque<int>{reason});
        ASSERT_TRUE(control.OpenEntry(host.entries[1], true, true, false));
        host.HandlePosted();
        // Handed over behind the first song, the second one is shown once
        // it is heard.
        for (int turn = 0; turn < 20000 && host.current != 1; ++turn) {
            control.PlayMonitorTick();
            Sleep(1);
        }
        EXPECT_EQ(host.opened, (std::vector<int>{0, 1}));
        EXPECT_EQ(host.current, 1);
        EXPECT_FALSE(control.IsListEnd());
        EXPECT_TRUE(controller.path.IsEqual(host.entries[1]));
        EXPECT_EQ(controller.GetState(), 1);
        control.StopPlayback();
        controller.Close(false);
    }
}

// The window's long steps around the controller: a start of playback is
// one (the window counts it before the controller plays and until it does),
// and the pre-open of the next entry shows the hourglass while it runs.
TEST_F(PlayControlTest, AStartAndAPreOpenAreTheWindowsLongSteps) {
    StartWaitingDevice();
    struct StepHost : ListHost {
        ZrMediaPlayer* player = nullptr;
        std::vector<std::string> steps;
        std::string State() const { return ", state " + std::to_string(player->GetState()); }
        void OnStartStarting() override { steps.push_back("start begins" + State()); }
        void OnStartFinished() override { steps.push_back("start ends" + State()); }
        void OnPreOpenStarting() override {
            steps.push_back(std::string("pre-open begins") +
                            (player->HasPreOpened() ? ", one there" : ""));
        }
        void OnPreOpenFinished() override {
            steps.push_back(std::string("pre-open ends") +
                            (player->HasPreOpened() ? ", one there" : ""));
        }
    } host;
    host.player = &controller;
    host.Add(rig.Song(L"a.cnt"));
    host.Add(rig.Song(L"b.cnb"));
    ZrPlayControl control(&controller, &host);
    host.control = &control;
    ASSERT_TRUE(control.OpenEntry(host.entries[0], true, true, false));
    uint32_t remaining = 0;
    for (int turn = 0; turn < 20000 && !controller.IsDecodeFinished(&remaining); ++turn)
        Sleep(1);
    control.PlayMonitorTick();
    EXPECT_EQ(host.steps,
              (std::vector<std::string>{"start begins, state 3", "start ends, state 1",
                                        "pre-open begins", "pre-open ends, one there"}));
    controller.Close(false);
}

// On zrwavout's real clock a device holds what it was written and plays it
// at the sample rate: a reset before it played out cuts the song's end, and
// a play thread that waits at the end of its data leaves the device empty.
// Every row plays a list to its end: every frame is written and heard (no
// reset discards any), and between the first frame heard and the last the
// device never stands empty for longer than one block.
TEST(PlayControlRealClock, EveryFrameIsHeardAndSongsFollowWithinOneBlock) {
    struct Song {
        const wchar_t* name;
        uint32_t rate;
        uint32_t quarterBlocks;  // length, in quarters of a block at 8 kHz, or 1.2 s
    };
    const Song a = {L"a.cnt", 8000, 14}, b = {L"b.cnb", 8000, 10}, c = {L"c.cnc", 16000, 12},
               shortSong = {L"s.cns", 8000, 9}, missing = {L"missing.cnt", 0, 0};
    struct Case {
        const char* name;
        std::vector<Song> list;
    };
    const Case cases[] = {
        {"gapless", {a, b}},
        {"rate change", {a, c}},
        {"last song before an unplayable entry", {a, missing}},
        {"short song", {shortSong, b}},
    };
    for (const Case& row : cases) {
        for (const int32_t bufferMs : {100, 1000}) {
            for (const char* flags : {"flags=0", "flags=8"}) {
                SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(bufferMs) + " ms, " +
                             flags);
                const uint32_t block = static_cast<uint32_t>(8 * bufferMs / 2);
                ControllerRig rig;
                ListHost host;
                std::vector<uint64_t> expected[2];
                int file = 0;
                for (const Song& song : row.list) {
                    if (!song.rate) {
                        host.Add(ZrFileName(rig.tree.Root(song.name).c_str()));
                        continue;
                    }
                    const std::wstring name(song.name);
                    // Over a second: a song that ended sooner still counts as
                    // playing for its first second.
                    const uint64_t frames =
                        std::max<uint64_t>(uint64_t{block} * song.quarterBlocks / 4, 9600) *
                        song.rate / 8000;
                    rig.AddDecoder(name.substr(2) + L".gix",
                                   "exts=" + std::string(name.begin() + 1, name.end()) +
                                       "\nformat=-64\nrate=" + std::to_string(song.rate) +
                                       "\nframes=" + std::to_string(frames));
                    host.Add(rig.Song(song.name));
                    if (song.rate != a.rate)
                        file = 1;
                    for (uint64_t f = 0; f < frames; ++f)
                        expected[file].push_back(f);
                }
                StartRealClockRig(rig, bufferMs, flags);
                ASSERT_TRUE(PlayListToEnd(host));
                for (int n = 0; n < 2; ++n) {
                    const std::vector<uint64_t> frames = ControllerRig::Frames(rig.Wav(n + 1));
                    EXPECT_EQ(frames.size(), expected[n].size()) << "file " << n + 1;
                    EXPECT_TRUE(frames == expected[n]) << "file " << n + 1;
                }
                const HeardTimeline heard = ReadRigTimeline(rig);
                EXPECT_GE(heard.resets, 1);
                EXPECT_EQ(heard.discarded, 0u);
                // One block, and 400 ms for the scheduling of a loaded machine
                // (a play thread woken late leaves the device empty as well,
                // up to a quarter of a second seen with a full test run beside
                // it; the faults this catches leave it empty for seconds).
                EXPECT_LE(heard.longestSilenceUs, (bufferMs / 2 + 400) * 1000.0);
            }
        }
    }
}

// Two songs of 2 s gaplessly on zrwavout's real clock: the window (the
// list's current entry, and the LCD) turns to the second song when it is
// heard, within one block, not when it was handed over about a second
// before. Times are those of zrwavout's log: what it heard from its writes,
// and its last call when the window turned (the position just asked).
TEST(PlayControlRealClock, AGaplessChangeIsShownWhenItIsHeard) {
    constexpr int32_t BufferMs = 400;
    constexpr double BlockUs = BufferMs / 2 * 1000.0;
    constexpr uint64_t Frames = 16000;  // 2 s at 8 kHz
    ControllerRig rig;
    rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=16000");
    StartRealClockRig(rig, BufferMs);
    const std::wstring log = rig.tree.Root(L"device.log");
    // The time of zrwavout's last logged call.
    auto lastCallUs = [&]() {
        const std::string text = ReadBytes(log);
        const size_t end = text.find_last_not_of('\n');
        if (end == std::string::npos)
            return -1.0;
        const size_t begin = text.rfind('\n', end);
        return std::atof(text.c_str() + (begin == std::string::npos ? 0 : begin + 1));
    };
    struct ShowingHost : ListHost {
        std::function<double()> now;
        double shownUs[2] = {-1.0, -1.0};
        void SetCurrentEntry(const ZrFileName* item) override {
            ListHost::SetCurrentEntry(item);
            if (current >= 0 && current < 2 && shownUs[current] < 0)
                shownUs[current] = now();
        }
    } host;
    host.now = lastCallUs;
    host.Add(rig.Song(L"a.cnt"));
    host.Add(rig.Song(L"b.cnt"));
    TZrLCD lcd;
    ZrLCDThreadTestAccess display(*lcd.Thread());
    double lcdUs = -1.0;
    {
        ZrMediaPlayer controller;
        controller.SetLCD(&lcd);
        ZrPlayControl control(&controller, &host);
        host.control = &control;
        ASSERT_TRUE(control.OpenEntry(host.entries[0], true, true, false));
        display.ForgetAnnouncement();  // the first song's
        bool ended = false;
        for (int turn = 0; turn < 30000 && !ended; ++turn) {
            host.Turn();
            if (lcdUs < 0 && display.Announced())
                lcdUs = lastCallUs();
            ended = host.Idle() && controller.GetState() == 3;
            Sleep(1);
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(host.opened, (std::vector<int>{0, 1}));
        controller.Close(false);
    }
    EXPECT_EQ(ControllerRig::Frames(rig.Wav(1)).size(), 2 * Frames) << "one device, no gap";
    const HeardTimeline heard = ReadRigTimeline(rig);
    ASSERT_FALSE(heard.writes.empty());
    const double boundaryUs = heard.HeardAt(heard.writes.front().device, Frames);
    ASSERT_GT(boundaryUs, 0.0);
    for (const auto& [what, atUs] : {std::pair<const char*, double>{"list", host.shownUs[1]},
                                     std::pair<const char*, double>{"LCD", lcdUs}}) {
        SCOPED_TRACE(what);
        ASSERT_GE(atUs, 0.0) << "never shown";
        printf("%s shown %.1f ms after the change was heard\n", what, (atUs - boundaryUs) / 1000);
        EXPECT_GE(atUs - boundaryUs, -5000.0) << "shown before it was heard";
        EXPECT_LE(atUs - boundaryUs, BlockUs) << "shown later than one block after";
    }
}

// A fade-out the user starts (F2, "/fadeout", Ctrl+Stop) ends in a stop on
// the song it faded, whether the song played or was paused; a fade of 0
// stops at once. The play monitor does not take that stop for the song's
// end and move on to the next entry. From a pause the song resumes to fade
// and the monitor runs again: the position shown moves until the fade ends.
TEST(PlayControlRealClock, AFadeToStopEndsOnTheSongItFaded) {
    struct Case {
        const char* name;
        bool paused;
        int32_t fadeMs;
    };
    const Case cases[] = {
        {"fade of 0 while playing", false, 0},
        {"fade of 0 while paused", true, 0},
        {"fade while playing", false, 400},
        {"fade while paused", true, 400},
    };
    ControllerRig rig;
    rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=80000");  // 10 s
    StartRealClockRig(rig, 200);
    struct ShowingHost : ListHost {
        std::vector<uint32_t> shown;
        void ShowPosition(uint32_t ms) override { shown.push_back(ms); }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowingHost host;
        host.Add(rig.Song(L"a.cnt"));
        host.Add(rig.Song(L"b.cnt"));
        ZrMediaPlayer controller;
        ZrPlayControl control(&controller, &host);
        host.control = &control;
        ASSERT_TRUE(control.OpenEntry(host.entries[0], true, true, false));
        for (int turn = 0; turn < 10000 && controller.GetPosition() < 500; ++turn) {
            host.Turn();
            Sleep(1);
        }
        ASSERT_EQ(controller.GetState(), 1);
        if (c.paused) {
            control.TogglePause();
            ASSERT_EQ(controller.GetState(), 2);
        }
        host.shown.clear();
        control.FadeToStop(c.fadeMs);
        if (c.fadeMs > 0) {
            EXPECT_EQ(controller.GetState(), 1) << "heard while it fades";
            EXPECT_EQ(host.period, 50u) << "the play monitor runs";
        } else {
            EXPECT_EQ(host.period, 0u) << "the play monitor stopped with the song";
        }
        bool ended = false;
        for (int turn = 0; turn < 10000 && !ended; ++turn) {
            host.Turn();
            ended = host.Idle() && controller.GetState() == 3;
            Sleep(1);
        }
        // What a monitor left running would do with the stop.
        for (int turn = 0; turn < 5; ++turn)
            host.Turn();
        EXPECT_TRUE(ended);
        EXPECT_EQ(controller.GetState(), 3);
        EXPECT_EQ(host.opened, std::vector<int>{0}) << "nothing after the faded song opened";
        EXPECT_TRUE(controller.path.IsEqual(host.entries[0]));
        if (c.fadeMs > 0) {
            ASSERT_FALSE(host.shown.empty());
            EXPECT_GT(*std::max_element(host.shown.begin(), host.shown.end()), host.shown.front())
                << "the position moved during the fade";
        }
        EXPECT_EQ(host.shown.empty() ? 1u : host.shown.back(), 0u) << "stopped at 0:00";
        controller.Close(false);
    }
}

}  // namespace
