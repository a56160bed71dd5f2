// The song-to-song logic driving the play controller as the main window
// does, over a play list held by the test, the test decoder and zrwavout on
// its virtual clock: gapless hand-over from entry to entry, sub-songs, the
// pre-open of the next entry, the end of the list, and random operations
// with the engine's threads running.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/play_control.h"
#include "midi/lcd_thread.h"
#include "playback/media_player.h"
#include "tests/playback/controller_rig.h"

namespace {

// A sequential play list, the window's message queue and its monitor timer.
class ListHost : public ZrPlayControlHost {
public:
    int ListCount() override { return static_cast<int>(entries.size()); }
    bool NextEntry(ZrFileName* out) override {
        for (size_t i = static_cast<size_t>(current + 1); i < entries.size(); ++i) {
            if (!onlyUnplayed || !played[i]) {
                *out = entries[i];
                return true;
            }
        }
        return false;
    }
    bool FirstEntry(ZrFileName* out) override {
        if (entries.empty())
            return false;
        *out = entries[0];
        return true;
    }
    bool IsInList(const ZrFileName& item) override { return IndexOf(item) >= 0; }
    void MarkPlayed(const ZrFileName& item) override {
        const int i = IndexOf(item);
        if (i >= 0)
            played[static_cast<size_t>(i)] = true;
    }
    void ClearPlayedMarks() override { played.assign(entries.size(), false); }
    void SetCurrentEntry(const ZrFileName* item) override {
        current = item ? IndexOf(*item) : -1;
        if (item)
            opened.push_back(current);
    }
    void PostAdvance(int reason) override { posted.push_back(reason); }
    void SendAdvance(int reason) override { control->OnAdvance(reason); }
    void StartMonitorTimer(uint32_t periodMs) override { period = periodMs; }
    void StopTimers() override { period = 0; }

    void Add(const ZrFileName& item) {
        entries.push_back(item);
        played.push_back(false);
    }
    int IndexOf(const ZrFileName& item) const {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].IsEqual(item))
                return static_cast<int>(i);
        }
        return -1;
    }
    // One turn of the window's message loop: a monitor tick when its timer
    // runs, then the posted messages.
    void Turn() {
        if (period)
            control->PlayMonitorTick();
        while (!posted.empty()) {
            const int reason = posted.front();
            posted.pop_front();
            control->OnAdvance(reason);
        }
    }
    bool Idle() const { return period == 0 && posted.empty(); }

    std::vector<ZrFileName> entries;
    std::vector<bool> played;
    std::vector<int> opened;  // entries made current, in order
    int current = -1;
    bool onlyUnplayed = false;
    std::deque<int> posted;
    uint32_t period = 0;
    ZrPlayControl* control = nullptr;
};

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

std::vector<uint64_t> Counting(std::initializer_list<uint64_t> songs) {
    std::vector<uint64_t> frames;
    for (uint64_t count : songs) {
        for (uint64_t f = 0; f < count; ++f)
            frames.push_back(f);
    }
    return frames;
}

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
    // The missing entry was tried as the next one, marked and skipped.
    EXPECT_EQ(host.opened, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(host.played[2]);
    EXPECT_EQ(starts.count, 3);
    controller.Close(false);
    const WavContents wav = rig.Wav(1);
    ASSERT_TRUE(wav.valid);
    const std::vector<uint64_t> frames = ControllerRig::Frames(wav);
    EXPECT_EQ(frames.size(), 8000u);
    EXPECT_TRUE(frames == Counting({3000, 2000, 3000}));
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
    EXPECT_EQ(ControllerRig::Frames(wav), Counting({1600, 800, 800}));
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

// Random operations from the main thread while the engine's threads run.
// ORVAN_CONTROLLER_OPERATIONS sets how many (1000 by default),
// ORVAN_CONTROLLER_SEED replays a run.
TEST_F(PlayControlTest, RandomOperationsNeitherHangNorLeak) {
    const char* countText = std::getenv("ORVAN_CONTROLLER_OPERATIONS");
    const char* seedText = std::getenv("ORVAN_CONTROLLER_SEED");
    const int operations = countText ? atoi(countText) : 1000;
    const uint32_t seed = seedText ? static_cast<uint32_t>(strtoul(seedText, nullptr, 10))
                                   : static_cast<uint32_t>(GetTickCount());
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (ORVAN_CONTROLLER_SEED)");
    rig.Start();  // devices that overlap: cross-fades keep finishing players
    controller.SetDeviceRecord(rig.record);

    ListHost host;
    host.Add(rig.Song(L"a.cnt"));
    host.Add(rig.Song(L"b.cnb"));
    rig.Song(L"game.msf");
    host.Add(ZrFileName(rig.tree.Root(L"game.msf::2").c_str()));
    host.Add(ZrFileName(rig.tree.Root(L"gone.cnt").c_str()));
    host.Add(rig.Song(L"c.cnt"));
    TZrLCD lcd;
    controller.SetLCD(&lcd);
    ZrPlayControl control(&controller, &host);
    host.control = &control;

    // Whatever is made once per process (plug-in loads, the thread pool) is
    // made before the counts are taken.
    ASSERT_TRUE(control.OpenEntry(host.entries[0], false, true, false));
    control.StopPlayback();
    controller.Close(false);
    const DWORD handlesBefore = [] {
        DWORD count = 0;
        GetProcessHandleCount(GetCurrentProcess(), &count);
        return count;
    }();
    PROCESS_MEMORY_COUNTERS_EX memoryBefore = {};
    GetProcessMemoryInfo(GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memoryBefore),
                         sizeof(memoryBefore));

    std::atomic<int> done{0};
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        int last = -1;
        for (int quiet = 0; !finished; Sleep(100)) {
            const int now = done.load();
            quiet = now == last ? quiet + 100 : 0;
            last = now;
            if (quiet >= 60000) {
                fprintf(stderr, "controller stress: no progress after operation %d, seed %u\n", now,
                        seed);
                fflush(stderr);
                ExitProcess(3);
            }
        }
    });

    std::mt19937 random(seed);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    for (int op = 0; op < operations; ++op) {
        switch (pick(12)) {
        case 0:
        case 1:
            control.OpenEntry(host.entries[static_cast<size_t>(pick(host.ListCount()))], false,
                              true, false);
            break;
        case 2: control.StartPlayback(-1, false); break;
        case 3: control.TogglePause(); break;
        case 4: control.PlayFrom(pick(400), pick(2) ? 0 : 50); break;
        case 5: control.OnAdvance(ZrAdvanceSongEnded); break;
        case 6: control.StopPlayback(); break;
        case 7:
            controller.SetVolume(pick(260));
            controller.SetEcho(pick(1200), pick(1200));
            break;
        case 8:
            controller.SetSpeed(50 + pick(150), pick(6));
            controller.SetReplayGainMode(pick(4));
            break;
        case 9:
            controller.SetLoop(pick(4) == 0);
            control.settings.crossFade = pick(2) != 0;
            break;
        case 10: control.FadeToStop(); break;
        default:
            for (int turn = pick(20); turn >= 0; --turn) {
                host.Turn();
                Sleep(1);
            }
            break;
        }
        host.Turn();
        done = op + 1;
    }
    controller.Close(false);
    finished = true;
    watchdog.join();

    DWORD handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    PROCESS_MEMORY_COUNTERS_EX memoryAfter = {};
    GetProcessMemoryInfo(GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memoryAfter),
                         sizeof(memoryAfter));
    // A few handles may come and go with the thread pool's idle workers.
    EXPECT_LE(handlesAfter, handlesBefore + 8) << "handles before " << handlesBefore;
    EXPECT_LE(memoryAfter.PrivateUsage, memoryBefore.PrivateUsage + 8 * 1024 * 1024)
        << "private bytes before " << memoryBefore.PrivateUsage;
    if (HasFailure())
        fprintf(stderr, "controller stress failed, seed %u\n", seed);
}

}  // namespace
