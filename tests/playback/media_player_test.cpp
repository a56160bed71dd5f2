// The play controller over copies of the test decoder and zrwavout on its
// virtual clock: what it opens into which player, the gapless hand-over of a
// pre-opened song, sub-songs from a tag file, the finishing pool, play
// control and the callbacks it makes; and a cross-fade as heard on
// zrwavout's real clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/media_info.h"
#include "midi/lcd_control.h"
#include "tests/midi/lcd_test_access.h"
#include "midi/midi_data.h"
#include "playback/media_player.h"
#include "playback/midi_out_settings.h"
#include "playback/play_status.h"
#include "tests/media/fetch_test_files.h"
#include "tests/midi/midi_out_recorder.h"
#include "playback/out_device_host.h"
#include "playback/cd_toc_cache.h"
#include "tests/playback/controller_rig.h"
#include "tests/playback/mci_recorder.h"
#include "tests/playback/heard_timeline.h"
#include "tests/playback/real_clock_runs.h"
#include "tests/playback/looping_midi_song.h"
#include "tests/playback/virtual_clock.h"

namespace {

// The callbacks as calls in order: "open 0", "close 2", "started", "stopping".
struct CallLog {
    std::vector<std::string> calls;
    ZrPlayStatus* started = nullptr;

    ZrPlayerCallbacks Table() {
        ZrPlayerCallbacks table = {};
        table.userData = this;
        table.OnOpenWrd = [](IGixFile*, IGixFile*, IGixFolder*, const ZrTempoMap*, int32_t kind,
                             void* self) {
            static_cast<CallLog*>(self)->calls.push_back("open " + std::to_string(kind));
        };
        table.OnSongStarted = [](ZrPlayStatus* status, void* self) {
            static_cast<CallLog*>(self)->calls.push_back("started");
            static_cast<CallLog*>(self)->started = status;
        };
        table.OnStopping = [](void* self) {
            static_cast<CallLog*>(self)->calls.push_back("stopping");
        };
        table.OnCloseWrd = [](int32_t kind, void* self) {
            static_cast<CallLog*>(self)->calls.push_back("close " + std::to_string(kind));
        };
        return table;
    }
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }
};

// Waits (real time) until the condition holds; false after 20 s.
template <class Condition>
bool WaitFor(Condition condition) {
    for (int waited = 0; waited < 20000; ++waited) {
        if (condition())
            return true;
        Sleep(1);
    }
    return false;
}

// Frames 0..count-1 of the counter, as the device heard them.
std::vector<uint64_t> Counting(uint64_t count) {
    std::vector<uint64_t> frames(count);
    for (uint64_t f = 0; f < count; ++f)
        frames[f] = f;
    return frames;
}

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=3000");
        rig.AddDecoder(L"cnb.gix", "exts=.cnb\nformat=-64\nrate=8000\nframes=2000");
        rig.AddDecoder(L"fast.gix", "exts=.cnf\nformat=-64\nrate=16000\nframes=2000");
        rig.AddDecoder(L"slow.gix",
                       "exts=.cns\nformat=-64\nrate=8000\nframes=8000\nstallat=100\nstallms=1500");
        rig.AddDecoder(L"multi.gix",
                       "exts=.msf\nmulti=.msf\nformat=-64\nrate=8000\nsongs=3\nframes=1600\n"
                       "frames2=800");
    }

    // Plays until the player reports stopped; the controller closes so that
    // the device writes its file.
    void PlayToEnd(ZrMediaPlayer& controller) {
        ASSERT_TRUE(WaitFor([&] { return log.started && log.started->state.load() == 3; }));
        controller.Close(false);
    }

    ControllerRig rig;
    CallLog log;
};

TEST_F(MediaPlayerTest, ADecoderItemPlaysExactlyIntoTheDevice) {
    rig.Start();
    const ZrFileName song = rig.Song(L"a.cnt");
    {
        ZrMediaPlayer controller;
        ZrPlayerCallbacks table = log.Table();
        controller.SetCallbacks(&table);
        ASSERT_TRUE(controller.Open(song, nullptr, false, nullptr));
        EXPECT_TRUE(controller.IsOpen());
        EXPECT_EQ(controller.GetLength(), 375u);
        EXPECT_EQ(controller.songCount, 1u);
        EXPECT_EQ(controller.currentSong, 1u);
        EXPECT_TRUE(controller.path.IsEqual(song));
        EXPECT_TRUE(controller.CanChangeVolume());
        GixSoundInfo sound;
        ASSERT_TRUE(controller.GetSoundInfo(&sound));
        EXPECT_EQ(sound.sampleRate, 8000u);
        ASSERT_TRUE(controller.Play(0, false, -1));
        EXPECT_EQ(log.Count("started"), 1);
        PlayToEnd(controller);
        EXPECT_FALSE(controller.IsOpen());
        EXPECT_EQ(controller.GetState(), 3);
    }
    const WavContents wav = rig.Wav(1);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(ControllerRig::Frames(wav), Counting(3000));
}

TEST_F(MediaPlayerTest, AnItemThatFailsToOpenClosesTheSongButAnUnplayableOneIsRefused) {
    rig.Start();
    rig.Song(L"other.zzz");
    const struct {
        const wchar_t* name;
        bool songStays;
    } cases[] = {
        {L"other.zzz", true},     // no plug-in takes the extension: refused before anything
        {L"missing.cnt", false},  // opening fails: the controller closes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        ZrMediaPlayer controller;
        ASSERT_TRUE(controller.Open(rig.Song(L"a.cnt"), nullptr, false, nullptr));
        EXPECT_FALSE(
            controller.Open(ZrFileName(rig.tree.Root(c.name).c_str()), nullptr, false, nullptr));
        EXPECT_EQ(controller.IsOpen(), c.songStays);
        if (c.songStays)
            continue;
        EXPECT_EQ(controller.GetState(), 3);
        EXPECT_EQ(controller.GetFileTypeCode(), 255);
        EXPECT_STREQ(controller.GetTitle(), L"");
        EXPECT_TRUE(controller.path.full == nullptr || controller.path.full[0] == 0);
    }
}

TEST_F(MediaPlayerTest, APreOpenedSongIsHandedOverWithoutAGap) {
    // zrwavout plays a block the moment it is written; a device that cannot
    // overlap two streams keeps the play thread waiting for the next song.
    rig.Start("flags=8");
    const ZrFileName first = rig.Song(L"a.cnt");
    const ZrFileName second = rig.Song(L"b.cnb");
    TZrLCD lcd;
    {
        ZrMediaPlayer controller;
        ZrPlayerCallbacks table = log.Table();
        controller.SetCallbacks(&table);
        controller.SetLCD(&lcd);
        ASSERT_TRUE(controller.Open(first, nullptr, false, nullptr));
        ASSERT_TRUE(controller.Play(0, false, -1));
        ZrPlayStatus* status = log.started;
        uint32_t remaining = 0;
        ASSERT_TRUE(WaitFor([&] { return controller.IsDecodeFinished(&remaining); }));
        ZrLCDThreadTestAccess display(*lcd.Thread());
        display.ForgetAnnouncement();
        ASSERT_TRUE(controller.PreOpenNext(second));
        EXPECT_TRUE(controller.IsPreOpened(second));
        EXPECT_TRUE(controller.GetPreOpenedPath().IsEqual(second));
        ASSERT_TRUE(controller.CanPlayGapless());
        uint8_t handedOver = 0;
        ASSERT_TRUE(controller.Open(second, nullptr, true, &handedOver));
        EXPECT_EQ(handedOver, 1);
        EXPECT_FALSE(controller.HasPreOpened());
        EXPECT_TRUE(controller.path.IsEqual(second));
        EXPECT_EQ(controller.GetLength(), 250u);
        // The same player goes on: its status block, a song start told once more.
        EXPECT_EQ(log.started, status);
        EXPECT_EQ(log.Count("started"), 2);
        // The LCD turns to the new song when playback reaches it.
        EXPECT_TRUE(WaitFor([&] {
            controller.GetPosition();
            return display.Announced();
        }));
        EXPECT_FALSE(lcd.Thread()->IsPauseRequested());
        PlayToEnd(controller);
    }
    std::vector<uint64_t> expected = Counting(3000);
    const std::vector<uint64_t> next = Counting(2000);
    expected.insert(expected.end(), next.begin(), next.end());
    const WavContents wav = rig.Wav(1);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(ControllerRig::Frames(wav), expected);
}

// A gapless change between MIDI songs that a decoder plug-in plays: until
// the next song is heard the status block and the LCD follow the song that
// is heard, and the song before goes, with its event list, only once
// neither the status block (whose position the output chain keeps looking
// up in it) nor the LCD points at that list any more. The plug-in takes its
// time to let a song go, and notes in a file when it starts to.
TEST_F(MediaPlayerTest, AHandedOverMidiSongGoesOnlyOnceNothingPointsAtItsEvents) {
    const std::wstring closeLog = rig.tree.Root(L"close.log");
    rig.AddDecoder(L"mididec.gix", "exts=.mid\nformat=-64\nrate=8000\nframes=16000\nclosems=300\n"
                                   "closelog=" +
                                       rig.tree.RootNarrow(L"close.log"));
    // On zrwavout's real clock: the song before sounds for two seconds more.
    rig.Start("clock=real\nflags=8");
    const std::string tune(reinterpret_cast<const char*>(LoopingSong), sizeof(LoopingSong));
    const ZrFileName first = rig.Song(L"a.mid", tune);
    const ZrFileName second = rig.Song(L"b.mid", tune);
    TZrLCD lcd;
    ZrLCDThreadTestAccess display(*lcd.Thread());
    ZrMediaPlayer controller;
    ZrPlayerCallbacks table = log.Table();
    controller.SetCallbacks(&table);
    ZrMidiOutSettings ports;
    ports.SetPort(0, L"..\\x64\\Plugins\\mididec.gix");
    controller.SetMidiSettings(nullptr, &ports);
    controller.SetLCD(&lcd);
    ASSERT_TRUE(controller.Open(first, nullptr, false, nullptr));
    ASSERT_NE(controller.GetMidiData(), nullptr);
    ASSERT_TRUE(controller.Play(0, false, -1));
    ZrPlayStatus* status = log.started;
    ASSERT_NE(status, nullptr);
    const ZrMidiEvent* before = status->events;
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(display.EventList(), before);
    uint32_t remaining = 0;
    ASSERT_TRUE(WaitFor([&] { return controller.IsDecodeFinished(&remaining); }));
    ASSERT_TRUE(controller.PreOpenNext(second));

    // What points at the list when the song before starts to go.
    const size_t closes = ReadBytes(closeLog).size();
    std::atomic<bool> watching{true};
    std::atomic<bool> going{false};
    const ZrMidiEvent* statusList = nullptr;
    const ZrMidiEvent* lcdList = nullptr;
    std::thread watcher([&] {
        while (watching) {
            if (ReadBytes(closeLog).size() > closes) {
                statusList = status->events;
                lcdList = display.EventList();
                going = true;
                return;
            }
            Sleep(1);
        }
    });
    uint8_t handedOver = 0;
    const bool opened = controller.Open(second, nullptr, true, &handedOver);
    // The song before is still heard: the displays stay on it.
    EXPECT_EQ(status->events, before);
    EXPECT_EQ(display.EventList(), before);
    EXPECT_EQ(display.BoundStatus(), status);
    // Asking for the position passes the boundary once the next song is heard.
    const bool gone = WaitFor([&] {
        controller.GetPosition();
        return going.load();
    });
    watching = false;
    watcher.join();
    ASSERT_TRUE(opened);
    EXPECT_EQ(handedOver, 1);
    ASSERT_TRUE(gone);
    EXPECT_NE(statusList, before);
    EXPECT_NE(statusList, nullptr);  // the next song's
    EXPECT_NE(lcdList, before);
    EXPECT_EQ(display.EventList(), status->events);
    controller.Close(false);
}

// A stop right after a gapless change, before the next song is heard: the
// window shows the next song from then on, and so does the LCD, instead of
// keeping the song before.
TEST_F(MediaPlayerTest, AStopAtAGaplessChangeLeavesTheLcdOnTheNextSong) {
    rig.Start("flags=8");
    const ZrFileName first = rig.Song(L"a.cnt");
    const ZrFileName second = rig.Song(L"b.cnb");
    TZrLCD lcd;
    ZrLCDThreadTestAccess display(*lcd.Thread());
    ZrMediaPlayer controller;
    controller.SetLCD(&lcd);
    ASSERT_TRUE(controller.Open(first, nullptr, false, nullptr));
    ASSERT_TRUE(controller.Play(0, false, -1));
    EXPECT_STREQ(display.LastPath(), first.full);
    uint32_t remaining = 0;
    ASSERT_TRUE(WaitFor([&] { return controller.IsDecodeFinished(&remaining); }));
    ASSERT_TRUE(controller.PreOpenNext(second));
    uint8_t handedOver = 0;
    ASSERT_TRUE(controller.Open(second, nullptr, true, &handedOver));
    ASSERT_EQ(handedOver, 1);
    controller.Stop();
    EXPECT_STREQ(display.LastPath(), second.full);
    EXPECT_EQ(display.BoundStatus(), nullptr);  // stopped: the display was reset
    controller.Close(false);
}

// A callback of the controller that opens another song while an open runs
// (here the song-stop notice of a gapless hand-over) is refused, and the
// outer open goes on with its player and loaders untouched.
TEST_F(MediaPlayerTest, AnOpenFromACallbackDuringAnOpenIsRefusedWithoutSideEffects) {
    rig.Start("flags=8");
    const ZrFileName first = rig.Song(L"a.cnt");
    const ZrFileName second = rig.Song(L"b.cnb");
    const ZrFileName third = rig.Song(L"c.cnt");
    struct Nested {
        ZrMediaPlayer* controller = nullptr;
        const ZrFileName* item = nullptr;
        bool armed = false;
        int tries = 0;
        bool opened = false;
    } nested;
    ZrPlayerCallbacks table = {};
    table.userData = &nested;
    table.OnStopping = [](void* data) {
        auto* self = static_cast<Nested*>(data);
        if (!self->armed)
            return;
        self->armed = false;
        ++self->tries;
        self->opened = self->controller->Open(*self->item, nullptr, false, nullptr);
    };
    {
        ZrMediaPlayer controller;
        nested.controller = &controller;
        nested.item = &third;
        controller.SetCallbacks(&table);
        ASSERT_TRUE(controller.Open(first, nullptr, false, nullptr));
        ASSERT_TRUE(controller.Play(0, false, -1));
        uint32_t remaining = 0;
        ASSERT_TRUE(WaitFor([&] { return controller.IsDecodeFinished(&remaining); }));
        ASSERT_TRUE(controller.PreOpenNext(second));
        nested.armed = true;
        uint8_t handedOver = 0;
        ASSERT_TRUE(controller.Open(second, nullptr, true, &handedOver));
        EXPECT_EQ(nested.tries, 1);
        EXPECT_FALSE(nested.opened);
        EXPECT_EQ(handedOver, 1);
        EXPECT_TRUE(controller.path.IsEqual(second));
        EXPECT_EQ(controller.GetLength(), 250u);
        ASSERT_TRUE(WaitFor([&] { return controller.GetState() == 3; }));
        controller.Close(false);
    }
    const WavContents wav = rig.Wav(1);
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(ControllerRig::Runs(ControllerRig::Frames(wav)), "0-2999 0-1999");
}

// A finishing player whose fade ended goes when the controller is next asked
// about decoding, as with every state query: its device is given back.
TEST_F(MediaPlayerTest, AFinishedFadeLeavesThePoolAtTheNextDecodingQuery) {
    // On zrwavout's real clock the first song still plays when the second opens.
    rig.Start("clock=real\nbuffer=2\nlog=" + rig.tree.RootNarrow(L"device.log"));
    ZrMediaPlayer controller;
    controller.SetDeviceRecord(rig.record);  // a device that lets two songs overlap
    controller.crossFadeIn = 0;
    controller.crossFadeOut = 50;
    ASSERT_TRUE(controller.Open(rig.Song(L"a.cnt"), nullptr, false, nullptr));
    ASSERT_TRUE(controller.Play(0, false, -1));
    ASSERT_TRUE(controller.Open(rig.Song(L"b.cnb"), nullptr, true, nullptr));
    ASSERT_TRUE(controller.Play(0, false, -1));
    ZrOutDeviceHost* devices = ZrGetOutDeviceHost();
    ASSERT_NE(devices, nullptr);
    // Both songs ended: each play thread reset its device.
    ASSERT_TRUE(WaitFor(
        [&] { return ReadHeardTimeline(ReadBytes(rig.tree.Root(L"device.log"))).resets >= 2; }));
    EXPECT_EQ(devices->CountOpenDevices(), 2u);
    uint32_t remaining = 0;
    controller.IsDecodeFinished(&remaining);
    EXPECT_EQ(devices->CountOpenDevices(), 1u);
    controller.Close(false);
}

TEST_F(MediaPlayerTest, AHandOverThatCannotHappenFallsBackToACrossFade) {
    const struct {
        const wchar_t* playing;
        const wchar_t* next;
        bool waitForDecoding;
        const char* why;
    } cases[] = {
        {L"a.cnt", L"f.cnf", true, "another sample rate"},
        // Still decoding: queueing would be refused and the contexts lost.
        {L"s.cns", L"b.cnb", false, "the playing song is still being decoded"},
    };
    rig.Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ZrMediaPlayer controller;
        controller.SetDeviceRecord(rig.record);
        ZrPlayerCallbacks table = log.Table();
        controller.SetCallbacks(&table);
        ASSERT_TRUE(controller.Open(rig.Song(c.playing), nullptr, false, nullptr));
        ASSERT_TRUE(controller.Play(0, false, -1));
        uint32_t remaining = 0;
        if (c.waitForDecoding) {
            ASSERT_TRUE(WaitFor([&] { return controller.IsDecodeFinished(&remaining); }));
        }
        uint8_t handedOver = 1;
        ASSERT_TRUE(controller.Open(rig.Song(c.next), nullptr, true, &handedOver));
        EXPECT_EQ(handedOver, 0);
        ASSERT_TRUE(controller.Play(0, false, -1));
        EXPECT_TRUE(controller.IsOpen());
        EXPECT_TRUE(controller.path.IsEqual(rig.Song(c.next)));
        controller.Close(false);
    }
}

TEST_F(MediaPlayerTest, SubSongsTakeTheirTitleAndLengthFromTheTagFile) {
    rig.Start();
    rig.Song(L"game.tag", "[game.msf]\r\n"
                          "Title=Game\r\n"
                          "@Song1=Opening,0:01\r\n"
                          "@Song2=Boss,0:02\r\n");
    rig.Song(L"game.msf");
    rig.Song(L"listed.tag", "[listed.msf]\r\n@Song1=One\r\n@Song3=Three\r\n");
    rig.Song(L"listed.msf");
    const struct {
        const wchar_t* item;
        bool opens;
        uint32_t song;
        const wchar_t* title;
        uint32_t length;
    } cases[] = {
        {L"game.msf::2", true, 2, L"Boss", 2000},
        {L"game.msf", true, 1, L"Opening", 1000},
        {L"listed.msf::3", true, 3, L"Three", 100},
        {L"listed.msf::2", false, 0, nullptr, 0},  // the tag file lists songs 1 and 3
        {L"game.msf::4", false, 0, nullptr, 0},    // beyond the song count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item);
        ZrMediaPlayer controller;
        const bool opened =
            controller.Open(ZrFileName(rig.tree.Root(c.item).c_str()), nullptr, false, nullptr);
        ASSERT_EQ(opened, c.opens);
        if (!c.opens) {
            EXPECT_FALSE(controller.IsOpen());
            continue;
        }
        EXPECT_EQ(controller.songCount, 3u);
        EXPECT_EQ(controller.currentSong, c.song);
        EXPECT_TRUE(controller.IsMultiSong());
        EXPECT_STREQ(controller.GetTitle(), c.title);
        EXPECT_EQ(controller.GetLength(), c.length);
        // Selecting the selected song again changes nothing.
        EXPECT_EQ(controller.SelectSubSong(c.song), c.song);
        EXPECT_EQ(controller.SelectSubSong(9), 0u);
        EXPECT_EQ(controller.currentSong, c.song);
    }
}

TEST_F(MediaPlayerTest, ReplayGainTagsScaleTheSongByTheChosenMode) {
    rig.Start();
    const struct {
        const char* tags;
        int32_t mode;
        double factor;
    } cases[] = {
        {"Replaygain_Track_Gain=+30 dB", 2, 16.0},  // clamped; the only factor serves both
        {"Replaygain_Track_Gain=-6 dB\r\nReplaygain_Album_Gain=+6 dB", 1, 0.501187233627272},
        {"Replaygain_Track_Gain=-6 dB\r\nReplaygain_Album_Gain=+6 dB", 2, 1.99526231496888},
        {"Replaygain_Track_Gain=-6 dB", 0, 1.0},
        {"Replaygain_Track_Gain=-6.5 dB", 1, 0.473151258961480},
        // Only a decimal number at the start counts; anything else is 0 dB.
        {"Replaygain_Track_Gain=loud", 2, 1.0},
        {"Replaygain_Track_Gain=nan", 1, 1.0},
        {"Replaygain_Track_Gain=inf", 1, 1.0},
        {"Replaygain_Track_Gain=0x10", 1, 1.0},  // the leading 0, not 16 dB
        {"", 2, 1.0},
    };
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tags << " mode " << c.mode);
        const std::wstring name = L"g" + std::to_wstring(++file) + L".cnb";
        rig.Song(L"g" + std::to_wstring(file) + L".tag",
                 "[" + std::string(name.begin(), name.end()) + "]\r\n" + c.tags + "\r\n");
        ZrMediaPlayer controller;
        ZrPlayerCallbacks table = log.Table();
        controller.SetCallbacks(&table);
        controller.SetReplayGainMode(c.mode);
        ASSERT_TRUE(controller.Open(rig.Song(name), nullptr, false, nullptr));
        ASSERT_TRUE(controller.Play(0, false, -1));
        PlayToEnd(controller);
        const WavContents wav = rig.Wav(file);
        ASSERT_TRUE(wav.valid);
        ASSERT_GE(wav.data.size(), 16u);
        double right;
        memcpy(&right, wav.data.data() + 8, sizeof(right));
        EXPECT_NEAR(right, 0.5 * c.factor, 1e-9);
    }
}

// A CD item's length is that of what the drive plays: a track number the
// disc does not have (a kept entry of another disc) plays the whole disc.
TEST_F(MediaPlayerTest, ACdItemTakesTheLengthOfWhatPlays) {
    rig.Start();
    ZrClearCdTocCache();
    MciRecorder drive;
    drive.AudioDisc(12, 300000);
    const struct {
        const wchar_t* path;
        uint32_t length;
    } cases[] = {
        {L"E:\\::AudioCD::03", 300000},    {L"E:\\::AudioCD::12", 300000},
        {L"E:\\::AudioCD::####", 3600000}, {L"E:\\::AudioCD::13", 3600000},
        {L"E:\\::AudioCD::99", 3600000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path);
        ZrMediaPlayer controller;
        ASSERT_TRUE(controller.Open(ZrFileName(c.path), nullptr, false, nullptr));
        EXPECT_EQ(controller.GetLength(), c.length);
    }
    ZrClearCdTocCache();
}

TEST_F(MediaPlayerTest, PlayFromForwardKeepsTheDisplayAndTellsNoSongStart) {
    rig.Start();
    TZrLCD lcd;
    ZrMediaPlayer controller;
    ZrPlayerCallbacks table = log.Table();
    controller.SetCallbacks(&table);
    controller.SetLCD(&lcd);
    ASSERT_TRUE(controller.Open(rig.Song(L"s.cns"), nullptr, false, nullptr));
    ASSERT_TRUE(controller.Play(0, false, -1));
    EXPECT_EQ(log.Count("started"), 1);
    ZrLCDThreadTestAccess display(*lcd.Thread());
    EXPECT_TRUE(display.Announced());
    display.ForgetAnnouncement();
    display.MarkDisplay();
    ASSERT_TRUE(controller.PlayFrom(500, 0));
    EXPECT_EQ(log.Count("started"), 1);
    EXPECT_FALSE(display.DisplayWasReset());
    // Back to an earlier place is a new start of the display, not announced.
    ASSERT_TRUE(controller.PlayFrom(0, 0));
    EXPECT_EQ(log.Count("started"), 2);
    EXPECT_TRUE(display.DisplayWasReset());
    EXPECT_FALSE(display.Announced());
    controller.Stop();
    EXPECT_EQ(log.calls.back(), "stopping");
    EXPECT_EQ(display.BoundStatus(), nullptr);
    EXPECT_EQ(controller.GetPosition(), 0u);
}

TEST_F(MediaPlayerTest, AFreshlyStartedSongCountsAsPlayingForOneSecond) {
    rig.Start();
    VirtualClock clock(50000);
    ZrMediaPlayer controller;
    ZrPlayerCallbacks table = log.Table();
    controller.SetCallbacks(&table);
    ASSERT_TRUE(controller.Open(rig.Song(L"b.cnb"), nullptr, false, nullptr));
    // The play thread's sleeps move the clock too: the start is read first.
    const DWORD started = clock.Read();
    ASSERT_TRUE(controller.Play(0, false, -1));
    controller.SetEndWait(false);
    ASSERT_TRUE(WaitFor([&] { return log.started->state.load() == 3; }));
    clock.Set(started + 999);
    EXPECT_EQ(controller.GetState(), 1);
    clock.Set(started + 1000);
    EXPECT_EQ(controller.GetState(), 3);
}

TEST_F(MediaPlayerTest, PauseResumeAndAFadeOutOfAPausedSong) {
    rig.Start();
    ZrMediaPlayer controller;
    ZrPlayerCallbacks table = log.Table();
    controller.SetCallbacks(&table);
    ASSERT_TRUE(controller.Open(rig.Song(L"s.cns"), nullptr, false, nullptr));
    ASSERT_TRUE(controller.Play(0, false, -1));
    EXPECT_FALSE(controller.Resume());  // not paused
    ASSERT_TRUE(controller.Pause());
    ASSERT_TRUE(WaitFor([&] { return controller.GetState() == 2; }));
    controller.FadeOut(0, 100);
    EXPECT_NE(controller.GetState(), 2);
    ASSERT_TRUE(WaitFor([&] { return log.started->state.load() == 3; }));
    controller.Close(false);
    // A fade-out of 100 ms ends the song long before its 8000 frames.
    const WavContents wav = rig.Wav(1);
    ASSERT_TRUE(wav.valid);
    EXPECT_LT(wav.data.size() / 16, 8000u);
}

TEST_F(MediaPlayerTest, SettingsOutsideTheirRangeAreIgnored) {
    rig.Start();
    ZrMediaPlayer controller;
    controller.SetVolume(150);
    controller.SetVolume(201);
    EXPECT_EQ(controller.GetVolume(), 150);
    controller.SetVolume(200);
    EXPECT_EQ(controller.GetVolume(), 200);
    controller.SetSpeed(0, 0);
    controller.SetSpeed(-5, 0);
    EXPECT_EQ(controller.GetSpeed(), 100);
    controller.SetSpeed(120, 0);  // stored without a player
    EXPECT_EQ(controller.GetSpeed(), 120);
}

TEST_F(MediaPlayerTest, ClearingTheCallbacksClosesEveryWrdKindButCloseKeepsTheOutsideViewer) {
    rig.Start();
    ZrMediaPlayer controller;
    ZrPlayerCallbacks table = log.Table();
    controller.SetCallbacks(&table);
    ASSERT_TRUE(controller.Open(rig.Song(L"a.cnt"), nullptr, false, nullptr));
    log.calls.clear();
    controller.Close(false);
    EXPECT_EQ(log.Count("close 0"), 1);
    EXPECT_EQ(log.Count("close 1"), 1);
    EXPECT_EQ(log.Count("close 2"), 0);
    log.calls.clear();
    controller.SetCallbacks(nullptr);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"close 0", "close 1", "close 2"}));
}

TEST_F(MediaPlayerTest, WrdCompanionsAreAnnouncedInTheirOrder) {
    rig.Start();
    const ZrFileName song = rig.Song(L"w.cnt");
    rig.Song(L"w.sry");
    rig.Song(L"w.nbf");
    ZrMediaPlayer controller;
    ZrPlayerCallbacks table = log.Table();
    controller.SetCallbacks(&table);
    log.calls.clear();
    ASSERT_TRUE(controller.Open(song, nullptr, false, nullptr));
    EXPECT_EQ(controller.sherryWrd, 1);
    EXPECT_EQ(controller.neoWrd, 1);
    EXPECT_EQ(controller.mimpiWrd, 0);
    const std::vector<std::string> expected = {"close 2", "open 0", "open 1"};
    ASSERT_GE(log.calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.calls.end() - 3, log.calls.end()), expected);
}

// The song's file is read for the tags the decoder plug-in left out; the
// plug-in's own come first.
TEST_F(MediaPlayerTest, TheFileTagsFillWhatThePluginLeftOut) {
    rig.AddDecoder(L"mpc.gix", "exts=.mpc\nformat=-64\nrate=8000\nframes=800");
    rig.Start();
    const ZrFileName song =
        rig.Song(L"tagged.mpc", ApeSong({{"Artist", "Tester"}, {"Title", "From the tag"}}));
    ZrMediaPlayer controller;
    ASSERT_TRUE(controller.Open(song, nullptr, false, nullptr));
    EXPECT_STREQ(controller.GetArtist(), L"Tester");
    EXPECT_STREQ(controller.GetTitle(), L"Song 1");
}

// A MIDI song for the player plug-in that port A names reaches it as one flat
// Standard MIDI File, and the controller answers for its MIDI data.
TEST_F(MediaPlayerTest, AMidiSongForAPlayerPluginIsPlayedAsItsFlatFile) {
    const std::string logPath = rig.tree.RootNarrow(L"player.log");
    rig.AddPlayer(L"midi.gix", "exts=.mid\nlength=3000\nlog=" + logPath);
    rig.Start();
    const ZrFileName song = rig.Song(
        L"tune.mid", std::string(reinterpret_cast<const char*>(LoopingSong), sizeof(LoopingSong)));
    ZrMidiOutSettings ports;
    ports.SetPort(0, L"..\\x64\\Player\\midi.gix");
    ZrMediaPlayer controller;
    controller.SetMidiSettings(nullptr, &ports);
    ASSERT_TRUE(controller.Open(song, nullptr, false, nullptr));
    EXPECT_FALSE(controller.IsSequencerPlaying());
    EXPECT_NE(controller.GetMidiData(), nullptr);
    ASSERT_NE(controller.GetMidiInfo(), nullptr);
    EXPECT_STRNE(controller.GetMediaInfo()->Lookup(L"MIDIFormat"), L"");
    EXPECT_EQ(controller.GetFileTypeCode(), controller.GetMidiData()->FileType());
    // The plug-in read the written file (loops and fade written out), not
    // the song's own bytes.
    const std::string log = ReadBytes(rig.tree.Root(L"player.log"));
    const size_t bytes = log.find("Bytes ");
    ASSERT_NE(bytes, std::string::npos) << log;
    EXPECT_NE(std::atoll(log.c_str() + bytes + 6), static_cast<long long>(sizeof(LoopingSong)));
}

// A MIDI song that the decoder plug-in named by port A refuses was read for
// the internal sequencer, and plays there: the open does not fail.
TEST_F(MediaPlayerTest, AMidiSongThePortsDecoderRefusesPlaysOnTheSequencer) {
    rig.AddDecoder(L"mididec.gix", "exts=.mid\nopenfail=1");
    rig.Start();
    const ZrFileName song = rig.Song(
        L"tune.mid", std::string(reinterpret_cast<const char*>(LoopingSong), sizeof(LoopingSong)));
    MidiOutRecorder devices({L"Dev0"});
    ZrMidiOutSettings ports;
    ports.SetPort(0, L"..\\x64\\Plugins\\mididec.gix");
    ASSERT_EQ(ports.PlayerChoice(), 1);
    ZrMediaPlayer controller;
    controller.SetMidiSettings(nullptr, &ports);
    ASSERT_TRUE(controller.Open(song, nullptr, false, nullptr));
    EXPECT_TRUE(controller.IsSequencerPlaying());
    EXPECT_NE(controller.GetMidiData(), nullptr);
    EXPECT_GT(controller.GetLength(), 0u);
    controller.Close(false);
}

// A lyric file beside a song inside its archive is found through the song's
// archive node.
TEST_F(MediaPlayerTest, LyricsBesideASongInsideItsArchive) {
    rig.AddArchive(L"tar\\tar.gix", "exts=.tar");
    rig.Start();
    const ZrFileName tar = rig.Song(
        L"songs.tar", Ustar({{"disc/song.cnt", "song"},
                             {"disc/song.lrc", "[00:01.00]first\r\n[00:02.50]second\r\n"}}));
    ZrMediaPlayer controller;
    TZrLCD lcd;
    controller.SetLCD(&lcd);
    ASSERT_TRUE(controller.Open(ZrFileName(tar.full, L"disc/song.cnt"), nullptr, false, nullptr));
    EXPECT_TRUE(controller.HasLyrics());
    EXPECT_EQ(controller.GetLyricKind(), 2);
    EXPECT_STREQ(controller.GetLyricFile().member, L"disc/song.lrc");
    ASSERT_TRUE(controller.Play(0, false, -1));
    controller.Close(false);
}

// WRD screens beside a song inside its archive are its companions too: they are
// found through the song's archive node.
TEST_F(MediaPlayerTest, WrdCompanionsBesideASongInsideItsArchive) {
    rig.AddArchive(L"tar\\tar.gix", "exts=.tar");
    rig.Start();
    const ZrFileName tar = rig.Song(
        L"wrd.tar", Ustar({{"disc/w.cnt", "song"}, {"disc/w.sry", "x"}, {"disc/w.dv", "x"}}));
    ZrMediaPlayer controller;
    ASSERT_TRUE(controller.Open(ZrFileName(tar.full, L"disc/w.cnt"), nullptr, false, nullptr));
    EXPECT_EQ(controller.sherryWrd, 1);
    EXPECT_EQ(controller.neoWrd, 0);
    EXPECT_EQ(controller.mimpiWrd, 1);
    ASSERT_TRUE(controller.Play(0, false, -1));
    controller.Close(false);
}

// A kept sequencer still sounding goes to the finishing pool when a decoder
// song cross-fades in; with the do-not-keep flag set it is then taken out of
// the pool and deleted, once.
TEST_F(MediaPlayerTest, AFadingSequencerIsDeletedOnceWhenItMayNotBeKept) {
    rig.Start();
    MidiOutRecorder ports({L"Dev0"});
    ports.manualClock = true;  // the song plays on while the test opens the next
    const ZrFileName tune = rig.Song(
        L"tune.mid", std::string(reinterpret_cast<const char*>(LoopingSong), sizeof(LoopingSong)));
    const ZrFileName song = rig.Song(L"a.cnt");
    struct ReleaseFlag {
        ~ReleaseFlag() { ZrMediaPlayer::SetReleaseSequencer(false); }
    } resetAtTheEnd;
    ZrMediaPlayer controller;
    controller.SetDeviceRecord(rig.record);  // a device that lets two songs overlap
    ZrMidiOutSettings midi;
    midi.SetPort(0, L"Dev0");
    controller.SetMidiSettings(nullptr, &midi);
    ASSERT_TRUE(controller.Open(tune, nullptr, false, nullptr));
    ASSERT_TRUE(controller.IsSequencerPlaying());
    ASSERT_TRUE(controller.Play(0, false, -1));
    ASSERT_EQ(controller.GetState(), 1);
    ZrMediaPlayer::SetReleaseSequencer(true);
    EXPECT_TRUE(controller.Open(song, nullptr, true, nullptr));
    EXPECT_FALSE(controller.IsSequencerPlaying());
    EXPECT_TRUE(controller.Play(0, false, -1));
    controller.Close(true);
}

// Turning on the exclusive use of the devices lets go of the sequencer kept
// between MIDI songs, and with it of the MIDI ports, at once; a sequencer
// that plays the current song stays.
TEST_F(MediaPlayerTest, ReleasingTheSequencerClosesTheIdleOnesPorts) {
    rig.Start();
    const ZrFileName tune = rig.Song(
        L"tune.mid", std::string(reinterpret_cast<const char*>(LoopingSong), sizeof(LoopingSong)));
    const ZrFileName song = rig.Song(L"a.cnt");
    struct ReleaseFlag {
        ~ReleaseFlag() { ZrMediaPlayer::SetReleaseSequencer(false); }
    } resetAtTheEnd;
    for (const bool idle : {true, false}) {
        SCOPED_TRACE(idle ? "idle sequencer" : "sequencer playing");
        MidiOutRecorder ports({L"Dev0"});
        ZrMediaPlayer::SetReleaseSequencer(false);
        ZrMediaPlayer controller;
        ZrMidiOutSettings midi;
        midi.SetPort(0, L"Dev0");
        controller.SetMidiSettings(nullptr, &midi);
        ASSERT_TRUE(controller.Open(tune, nullptr, false, nullptr));
        ASSERT_TRUE(controller.Play(0, false, -1));
        ASSERT_TRUE(WaitFor([&] { return !ports.opened.empty(); }));
        if (idle) {
            ASSERT_TRUE(controller.Open(song, nullptr, false, nullptr));
            ASSERT_FALSE(controller.IsSequencerPlaying());
        }
        EXPECT_EQ(ports.closes, 0);
        ZrMediaPlayer::SetReleaseSequencer(true);
        EXPECT_EQ(ports.closes, idle ? 1 : 0);
        EXPECT_TRUE(controller.IsOpen());
        EXPECT_EQ(controller.IsSequencerPlaying(), !idle);
        controller.Close(true);
    }
}

// A cross-fade on zrwavout's real clock, where the old device still holds
// up to a buffer of sound when the switch comes and the new one starts
// empty: the overlap setting is what a listener hears between the new
// song's first frame and the start of the old song's fade-out (within one
// block), and the old song's fade starts that delay after a block's start
// and lasts the fade-out length.
TEST(MediaPlayerRealClock, ACrossFadeOverlapsByItsSettingInHeardTime) {
    constexpr int32_t FadeInMs = 200;
    constexpr int32_t FadeOutMs = 400;
    struct Case {
        int32_t overlapMs;
        int32_t bufferMs;
    };
    const Case cases[] = {{300, 100}, {-300, 100}, {300, 1000}, {-300, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE("overlap " + std::to_string(c.overlapMs) + " ms, buffer " +
                     std::to_string(c.bufferMs) + " ms");
        const int64_t block = 8 * c.bufferMs / 2;  // 8 kHz
        ControllerRig rig;
        rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=80000");
        rig.AddDecoder(L"cnb.gix", "exts=.cnb\nformat=-64\nrate=8000\nframes=" +
                                       std::to_string(8 * (c.bufferMs + 1200)));
        StartRealClockRig(rig, c.bufferMs);
        const HeardCrossFade heard = RunHeardCrossFade(rig, FadeInMs, FadeOutMs, c.overlapMs);
        ASSERT_TRUE(heard.problem.empty()) << heard.problem;
        EXPECT_TRUE(heard.played);
        // The fade starts its delay after the block the switch reached, and
        // lasts its length.
        const int64_t delay = std::max(c.overlapMs, 0) * 8;
        EXPECT_EQ((heard.fadeStart - delay) % block, 0) << "fade from frame " << heard.fadeStart;
        EXPECT_NEAR(static_cast<double>(heard.fadeLength), FadeOutMs * 8.0, 1.0);
        EXPECT_NEAR(heard.overlapUs, c.overlapMs * 1000.0, c.bufferMs / 2 * 1000.0);
    }
}

}  // namespace
