// The sequencer against recorded devices and a clock that moves only when
// the sequencer sleeps: every message's time is the song time it was sent at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "midi/midi_memory_file.h"
#include "midi/midi_sequencer.h"
#include "midi_out_recorder.h"
#include "base/threads/zr_random.h"
#include "smf_builder.h"
#include "tests/base/shell/message_box_recorder.h"

namespace {

using Sent = MidiOutRecorder::Sent;

// Waits (real time) until the condition holds; false after 20 s.
template <class F>
bool WaitFor(F condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class SequencerTest : public ::testing::Test {
protected:
    // The program's start-up readies the random generator that names the
    // hidden window of the self-closing error box.
    static void SetUpTestSuite() { ZrRandomInit(); }

    SequencerTest() : recorder({L"Dev0", L"Dev1", L"Dev2", L"Dev3", L"Dev4", L"Dev5"}) {
        ZrPlayLimits limits;
        limits.DefaultFadeOut = 0;
        limits.DefaultLoopCount = 2;
        ZrSetPlayLimits(limits);
        out.SetPort(0, L"Dev0");
        out.SetPort(1, L"Dev1");
        out.Reset = 0;
        out.midiOutReset = 0;
        out.ResetWait = 200;
    }
    ~SequencerTest() override {
        sequencer.reset();
        ZrSetPlayLimits(ZrPlayLimits());
    }

    void Open(const Bytes& song, const wchar_t* name = L"song.mid") {
        sequencer = std::make_unique<ZrMidiSequencer>();
        sequencer->ApplySettings(&seq, &out);
        IGixFile* file = ZrMidiMemoryFile::Create(song, name);
        ASSERT_EQ(sequencer->Open(file, nullptr), 1);
        file->Release();
    }
    bool WaitStopped() {
        return WaitFor([&] { return sequencer->GetState() == 3; });
    }
    // Note ons sent: device, time.
    std::vector<std::pair<int, uint32_t>> NoteOns() {
        std::vector<std::pair<int, uint32_t>> notes;
        for (const auto& m : recorder.Messages())
            if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90 && m.bytes[2])
                notes.push_back({m.device, m.time});
        return notes;
    }

    MidiOutRecorder recorder;
    ZrMidiOutSettings out;
    ZrSeqSettings seq;
    std::unique_ptr<ZrMidiSequencer> sequencer;
};

// 1000 ticks per quarter note at 1000000 us: one tick per millisecond.
Bytes TwoPortSong() {
    TrackBuilder a, b;
    a.Tempo(0, 1000000).Event(0, {0x90, 60, 100}).Event(500, {0x80, 60, 0});
    a.Event(500, {0x90, 62, 100}).Event(500, {0x80, 62, 0}).End();
    b.Event(0, {0xFF, 0x21, 0x01, 0x01}).Event(500, {0x91, 64, 100}).Event(500, {0x81, 64, 0});
    b.End();
    return Smf(1, 1000, {a, b});
}

TEST_F(SequencerTest, EventsReachEveryCopyAtTheirTimes) {
    out.NumDevice = 2;  // two copies of four ports: port A on 0 and 4, B on 1 and 5
    out.SetPort(4, L"Dev4");
    out.SetPort(5, L"Dev5");
    for (int speedPercent : {100, 150}) {
        recorder.Clear();
        Open(TwoPortSong());
        sequencer->SetSpeed(speedPercent);
        ASSERT_TRUE(sequencer->Play(0, 0, 0));
        ASSERT_TRUE(WaitStopped());
        auto notes = NoteOns();
        ASSERT_EQ(notes.size(), 6u) << speedPercent;
        uint32_t t0 = notes[0].second;
        std::vector<int> devices;
        for (const auto& n : notes)
            devices.push_back(n.first);
        EXPECT_EQ(devices, (std::vector<int>{0, 4, 1, 5, 0, 4}));
        double scale = 100.0 / speedPercent;
        EXPECT_NEAR(double(notes[2].second - t0), 500 * scale, 3.0);
        EXPECT_NEAR(double(notes[4].second - t0), 1000 * scale, 3.0);
    }
}

TEST_F(SequencerTest, StartResetsAndMapSetupComeFirst) {
    out.Reset = 2;  // "GS RESET": GM System On, then the GS Reset
    out.midiOutReset = 1;
    seq.mapMode = 3;
    Open(TwoPortSong());
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    auto sent = recorder.Messages();
    size_t firstNote = 0;
    while (firstNote < sent.size() &&
           !(sent[firstNote].bytes.size() == 3 && (sent[firstNote].bytes[0] & 0xF0) == 0x90))
        ++firstNote;
    ASSERT_LT(firstNote, sent.size());
    std::vector<std::vector<uint8_t>> longs;
    int setupLsb[2] = {}, controllerResets[2] = {};
    for (size_t i = 0; i < firstNote; ++i) {
        const Sent& m = sent[i];
        if (m.bytes.size() > 3 && m.device == 0)
            longs.push_back(m.bytes);
        ASSERT_TRUE(m.device == 0 || m.device == 1) << m.device;
        if (m.bytes.size() == 3 && m.bytes[1] == 0x20 && m.bytes[2] == 2)
            ++setupLsb[m.device];
        if (m.bytes.size() == 3 && m.bytes[1] == 0x79)
            ++controllerResets[m.device];
    }
    ASSERT_EQ(longs.size(), 2u);
    EXPECT_EQ(longs[0], (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(longs[1].size(), 11u);
    EXPECT_EQ(longs[1][5], 0x40);  // GS Reset
    // Once on each open device, all channels: the template's empty slots do
    // not repeat them on the first device.
    EXPECT_EQ(setupLsb[0], 16);
    EXPECT_EQ(setupLsb[1], 16);
    EXPECT_EQ(controllerResets[0], 16);
    EXPECT_EQ(controllerResets[1], 16);
}

// The pause after a reset lasts ResetWait on the clock however late the
// thread's sleeps wake it: the start resets (the GS Reset left to the song's
// own cell on its port) and the song's reset cell before its first note.
TEST_F(SequencerTest, ResetPausesLastTheirTimeWhenSleepsWakeLate) {
    out.Reset = 3;  // "SYSTEM MODE SET": GM System On, GS Reset, System Mode Set 1
    recorder.sleepOverrun = 4;
    TrackBuilder t;
    t.Tempo(0, 1000000).SysEx(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    t.Event(0, {0x90, 60, 100}).Event(100, {0x80, 60, 0}).End();
    Open(Smf(0, 1000, {t}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    // GM System On, System Mode Set 1, the song's GS Reset, the first note.
    std::vector<uint8_t> kinds;
    std::vector<uint32_t> times;
    for (const Sent& m : recorder.Messages()) {
        if (m.bytes.size() > 5)
            kinds.push_back(m.bytes[m.bytes.size() == 6 ? 3 : 5]);
        else if (m.bytes.size() == 3 && m.bytes[0] == 0x90)
            kinds.push_back(0x90);
        else
            continue;
        times.push_back(m.time);
        if (kinds.back() == 0x90)
            break;
    }
    ASSERT_EQ(kinds, (std::vector<uint8_t>{0x09, 0x00, 0x40, 0x90}));
    for (size_t n = 1; n < times.size(); ++n)
        EXPECT_NEAR(double(times[n] - times[n - 1]), 200.0, 10.0) << n;
}

TEST_F(SequencerTest, LoopsPlayTheirPasses) {
    // The loop ends with a SysEx message that holds the thread 35 ms after
    // it is sent: the next pass still runs on the song's clock.
    TrackBuilder t;
    t.Tempo(0, 1000000).Event(0, {0x90, 60, 100}).Event(1000, {0x80, 60, 0});
    t.Event(0, {0xB0, 111, 0}).Event(0, {0x90, 62, 100}).Event(500, {0x90, 63, 100});
    t.SysEx(500, {0x7D, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,  19,
                  20,   21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 0xF7});
    t.End();
    Open(Smf(0, 1000, {t}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    std::vector<uint32_t> loopNotes, laterNotes;
    for (const auto& m : recorder.Messages()) {
        if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[1] == 62)
            loopNotes.push_back(m.time);
        if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[1] == 63)
            laterNotes.push_back(m.time);
    }
    ASSERT_EQ(loopNotes.size(), 2u);  // loop count 2, no fade
    ASSERT_EQ(laterNotes.size(), 2u);
    EXPECT_EQ(laterNotes[1] - laterNotes[0], 1000u);  // one loop length apart
}

// The loop count 2 and fade time 5000 of a song whose loop is 3000 ms long
// (shorter than the fade): the fade starts right after the second pass,
// runs on through the passes it takes and stops the song at its end, with
// the volume then near silence.
TEST_F(SequencerTest, TheLoopFadeStartsAfterTheLoopCountsPasses) {
    ZrPlayLimits limits;
    limits.DefaultFadeOut = 5000;
    limits.DefaultLoopCount = 2;
    ZrSetPlayLimits(limits);
    TrackBuilder t;
    t.Tempo(0, 1000000).Event(0, {0xB0, 7, 100}).Event(0, {0x90, 60, 100});
    t.Event(1000, {0xB0, 111, 0});  // the loop point at 1000, its end at 4000
    for (int i = 0; i < 6; ++i)
        t.Event(i ? 500 : 0, {0x90, 62, 100});
    t.Event(500, {0x80, 62, 0}).End();
    Open(Smf(0, 1000, {t}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    const auto notes = NoteOns();
    ASSERT_FALSE(notes.empty());
    const uint32_t t0 = notes[0].second;
    std::vector<std::pair<uint32_t, int>> faded;  // (ms from the start, volume)
    for (const auto& m : recorder.Messages())
        if (m.bytes.size() == 3 && m.bytes[0] == 0xB0 && m.bytes[1] == 7 && m.bytes[2] < 100)
            faded.push_back({m.time - t0, m.bytes[2]});
    ASSERT_FALSE(faded.empty());
    // Passes: 0-4000, 4000-7000, then the fade from 7000 to 12000.
    EXPECT_GE(faded.front().first, 7000u);
    EXPECT_LE(faded.front().first, 7250u);
    EXPECT_LE(faded.back().second, 25) << "ended at " << faded.back().first << " ms";
    const uint32_t lastNote = notes.back().second - t0;
    EXPECT_GE(lastNote, 11000u);
    EXPECT_LE(lastNote, 12000u);
}

TEST_F(SequencerTest, SeekIntoALaterPassKeepsTheSongsPace) {
    // The loop point at 1000, the end at 2000; 2250 is 1250 in the second pass.
    TrackBuilder t;
    t.Tempo(0, 1000000).Event(0, {0x90, 60, 100}).Event(1000, {0xB0, 111, 0});
    t.Event(0, {0x90, 61, 100}).Event(500, {0x90, 62, 100}).Event(499, {0x90, 63, 100}).End(1);
    for (bool keep : {false, true}) {
        recorder.Clear();
        Open(Smf(0, 1000, {t}));
        sequencer->SetKeepRealTime(keep);
        ASSERT_TRUE(sequencer->Play(2250, 0, 0));
        ASSERT_TRUE(WaitFor([&] { return NoteOns().size() >= 2; })) << keep;
        sequencer->Stop();
        auto sent = recorder.Messages();
        std::vector<std::pair<int, uint32_t>> notes;
        for (const auto& m : sent)
            if (m.bytes.size() == 3 && m.bytes[0] == 0x90)
                notes.push_back({m.bytes[1], m.time});
        ASSERT_GE(notes.size(), 2u) << keep;
        EXPECT_EQ(notes[0].first, 62) << keep;
        EXPECT_EQ(notes[1].first, 63) << keep;
        EXPECT_EQ(notes[1].second - notes[0].second, 499u) << keep;
    }
}

TEST_F(SequencerTest, FadeOutRescalesTheChannelVolumes) {
    TrackBuilder t;
    t.Tempo(0, 1000000).Event(0, {0xB0, 7, 100}).Event(0, {0x90, 60, 100});
    for (int i = 0; i < 30; ++i)
        t.Event(100, {0x90, 60, 100});
    t.End(10);
    recorder.realClock = true;  // the fade starts while the song plays
    Open(Smf(0, 1000, {t}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return !NoteOns().empty(); }));
    sequencer->FadeOut(0, 1000);
    ASSERT_TRUE(WaitStopped());
    // Volumes go down by sqrt(1 - fraction) at least every 200 ms.
    std::vector<std::pair<uint32_t, int>> volumes;
    for (const auto& m : recorder.Messages())
        if (m.bytes.size() == 3 && m.bytes[0] == 0xB0 && m.bytes[1] == 7)
            volumes.push_back({m.time, m.bytes[2]});
    ASSERT_GE(volumes.size(), 4u);
    for (size_t i = 2; i < volumes.size(); ++i)
        EXPECT_LE(volumes[i].second, volumes[i - 1].second);
    EXPECT_LE(volumes.back().second, 50);  // the last refresh before the fade ends
    EXPECT_LT(NoteOns().size(), 31u);      // the fade stopped the song
}

TEST_F(SequencerTest, SeekChasesTheControllers) {
    TrackBuilder t;
    t.Tempo(0, 1000000).Event(0, {0xC0, 5}).Event(0, {0xB0, 10, 20}).Event(0, {0xB0, 7, 90});
    t.Event(0, {0x90, 60, 100}).Event(100, {0xB0, 10, 30}).Event(0, {0xE0, 0, 70});
    t.Event(0, {0xB0, 1, 5}).Event(1000, {0x90, 62, 100}).Event(100, {0x80, 62, 0}).End();
    Open(Smf(0, 1000, {t}));
    ASSERT_TRUE(sequencer->Play(1000, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return !NoteOns().empty(); }));
    ASSERT_TRUE(WaitStopped());
    auto sent = recorder.Messages();
    std::vector<std::vector<uint8_t>> before;
    size_t i = 0;
    for (; i < sent.size(); ++i) {
        if (sent[i].bytes.size() == 3 && sent[i].bytes[0] == 0x90)
            break;
        if (!sent[i].bytes.empty() && sent[i].device == 0)
            before.push_back(sent[i].bytes);
    }
    ASSERT_LT(i, sent.size());
    EXPECT_EQ(sent[i].bytes[1], 62);  // no note before the target sounds
    // The program at once, then pan, modulation, pitch bend, volume in that order.
    std::vector<std::vector<uint8_t>> expected = {
        {0xC0, 5}, {0xB0, 10, 30}, {0xB0, 1, 5}, {0xE0, 0, 70}, {0xB0, 7, 90}};
    std::vector<std::vector<uint8_t>> tail(before.end() - long(expected.size()), before.end());
    EXPECT_EQ(tail, expected);
}

TEST_F(SequencerTest, UnpluggedDeviceShowsTheErrorBox) {
    out.SetPort(2, L"Unplugged");
    MessageBoxRecorder boxes(IDCANCEL);
    Open(TwoPortSong());
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return !boxes.boxes.empty() && sequencer->GetState() == 0; }))
        << boxes.boxes.size() << " boxes, state " << sequencer->GetState();
    EXPECT_EQ(boxes.boxes[0].caption, L"MIDI Device Error");
    // Shown at normal priority, as the devices are opened: it was shown at
    // the song's (time critical by default).
    EXPECT_EQ(boxes.boxes[0].priority, THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(NoteOns().empty());
}

// A box that closed itself lets the failed open go once more and the next
// failure stop without a box; a later start that fails asks again.
TEST_F(SequencerTest, OnlyTheFailureRightAfterABoxThatClosedItselfGoesWithoutOne) {
    out.SetPort(2, L"Unplugged");
    MessageBoxRecorder boxes(-1);  // every box closes itself
    Open(TwoPortSong());
    for (size_t round = 1; round <= 2; ++round) {
        ASSERT_TRUE(sequencer->Play(0, 0, 0));
        ASSERT_TRUE(WaitFor([&] { return sequencer->GetState() == 0; })) << round;
        EXPECT_EQ(boxes.boxes.size(), round);
        sequencer->Stop();
    }
    EXPECT_TRUE(NoteOns().empty());
}

// The device error box is the real one here; a stop or a close while it is
// up answers it with Cancel and comes back at once, not after the box's own
// time-out.
TEST_F(SequencerTest, StopOrCloseWhileTheDeviceBoxIsUpAnswersAtOnce) {
    out.SetPort(2, L"Unplugged");
    const struct {
        const char* what;
        bool close;
    } cases[] = {{"stop", false}, {"close", true}};
    for (const auto& c : cases) {
        Open(TwoPortSong());
        ASSERT_TRUE(sequencer->Play(0, 0, 0)) << c.what;
        auto box = [] { return OwnBox(L"MIDI Device Error"); };
        ASSERT_TRUE(WaitFor([&] { return box() && IsWindowVisible(box()); })) << c.what;
        const auto start = std::chrono::steady_clock::now();
        if (c.close)
            sequencer.reset();
        else
            sequencer->Stop();
        // Well before the 10 s after which a stop gives up and the box's own
        // 15 s: under Wine and a display without a window manager the box
        // alone takes 2 s to go, and more on a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.what;
        EXPECT_TRUE(WaitFor([&] { return box() == nullptr; })) << c.what;
        if (!c.close) {
            EXPECT_EQ(sequencer->GetState(), 3) << c.what;
        }
        EXPECT_TRUE(NoteOns().empty()) << c.what;
    }
}

TEST_F(SequencerTest, PortsBeyondTheTableGoToTheFirstColumn) {
    TrackBuilder t;
    t.Event(0, {0xFF, 0x21, 0x01, 0xC8}).Event(0, {0x90, 60, 100}).Event(10, {0xB0, 7, 50});
    t.Event(0, {0x80, 60, 0}).End();
    Open(Smf(0, 96, {t}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    auto notes = NoteOns();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, 0);
}

TEST_F(SequencerTest, StateAndSettersOfThePlayer) {
    Open(TwoPortSong());
    EXPECT_EQ(sequencer->GetState(), 3);
    EXPECT_FALSE(sequencer->Pause());
    sequencer->SetVolume(150);  // ignored
    EXPECT_EQ(sequencer->status.volume, 100);
    sequencer->SetVolume(50);
    EXPECT_EQ(sequencer->status.volume, 50);
    ZrPlayLimits limits;
    limits.DefaultFadeOut = 3000;
    limits.DefaultLoopCount = 3;
    ZrSetPlayLimits(limits);
    EXPECT_EQ(sequencer->SetTiming(-1, -1, -1, 0), 1500);  // no loop point: the song's length
    sequencer->Close();
    EXPECT_EQ(sequencer->GetState(), 3);
}

// One tick per millisecond: note ons at the given times, the end 10 ms after the last.
Bytes NotesAt(std::initializer_list<uint32_t> times) {
    TrackBuilder t;
    t.Tempo(0, 1000000);
    uint32_t last = 0;
    uint8_t key = 60;
    for (uint32_t at : times) {
        t.Event(at - last, {0x90, key++, 100});
        last = at;
    }
    t.End(10);
    return Smf(0, 1000, {t});
}

TEST_F(SequencerTest, SongInformationGoesToTheRecordAndTheStatusBlock) {
    Open(TwoPortSong());
    ZrMidiModuleInfo facts;
    std::memcpy(&facts, sequencer->status.midiInfo, sizeof(facts));
    EXPECT_EQ(facts.module, 253);    // no reset, no bank: GM
    EXPECT_EQ(facts.secondPort, 1);  // notes on port B
    EXPECT_EQ(sequencer->status.fileType, 253);
    ZrMediaInfo* record = new ZrMidiInfo();
    EXPECT_EQ(sequencer->SelectSong(1, record), 1u);
    EXPECT_STREQ(record->Lookup(L"MIDIFormat"), L"Standard MIDI File Format 1");
    EXPECT_FALSE(record->BuiltinReaderWanted());
    record->Release();
    sequencer->CloseSong();
    EXPECT_EQ(sequencer->status.fileType, 255);
    EXPECT_EQ(sequencer->status.midiInfo[4], 0);
}

TEST_F(SequencerTest, PauseHoldsTheSongAndResumeGoesOnFromThere) {
    recorder.manualClock = true;
    Open(NotesAt({0, 1000, 2000, 3000}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 1; }));
    recorder.Advance(1500);
    ASSERT_TRUE(WaitFor([&] { return sequencer->GetPosition() >= 1500; }));
    EXPECT_EQ(NoteOns().size(), 2u);
    ASSERT_TRUE(sequencer->Pause());
    EXPECT_EQ(sequencer->GetState(), 2);
    EXPECT_EQ(sequencer->GetPosition(), 1500u);
    recorder.Advance(10000);  // time passes while paused
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(NoteOns().size(), 2u);
    ASSERT_TRUE(sequencer->Resume());
    EXPECT_EQ(sequencer->GetState(), 1);
    recorder.Advance(600);  // song time 2100: the third note only
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(NoteOns().size(), 3u);
    recorder.Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 4; }));
    recorder.Advance(100);
    EXPECT_TRUE(WaitStopped());
}

TEST_F(SequencerTest, PlayPauseResumeAndStopAnswerAtOnceRoundAfterRound) {
    recorder.manualClock = true;  // the song stands still: every command meets it playing
    Open(NotesAt({0, 1000, 2000}));
    auto bounded = [](const char* what, int round, auto call) {
        auto start = std::chrono::steady_clock::now();
        call();
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(1)) << what << " in round " << round;
        return took < std::chrono::seconds(1);
    };
    for (int round = 0; round < 300; ++round) {
        bool fast = bounded("Play", round, [&] { EXPECT_TRUE(sequencer->Play(0, 0, 0)); }) &&
                    bounded("Pause", round, [&] { EXPECT_TRUE(sequencer->Pause()); }) &&
                    bounded("Resume", round, [&] { EXPECT_TRUE(sequencer->Resume()); }) &&
                    bounded("Stop", round, [&] { sequencer->Stop(); });
        ASSERT_TRUE(fast);
        ASSERT_EQ(sequencer->GetState(), 3) << round;
    }
}

TEST_F(SequencerTest, EndPaddingKeepsTheSongPlayingSilently) {
    recorder.manualClock = true;
    Open(NotesAt({0, 990}));
    const ZrPlayStatus& status = sequencer->status;
    uint32_t last = status.events[status.eventCount - 1].time;
    sequencer->SetEndPadding(5000);
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 1; }));
    recorder.Advance(last);  // the song's last cell is due
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    recorder.Advance(3000);
    ASSERT_TRUE(WaitFor([&] { return sequencer->GetPosition() >= last + 3000; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sequencer->GetState(), 1);
    EXPECT_EQ(sequencer->GetPosition(), last + 3000);
    recorder.Advance(5000 - last - 3000);  // 5000 ms since the start
    EXPECT_TRUE(WaitStopped());
    EXPECT_EQ(NoteOns().size(), 2u);
}

// A seek while the song waits out its end padding plays on from the target.
TEST_F(SequencerTest, ASeekDuringTheEndPaddingPlaysOn) {
    recorder.manualClock = true;
    Open(NotesAt({0, 990}));
    const ZrPlayStatus& status = sequencer->status;
    const uint32_t last = status.events[status.eventCount - 1].time;
    sequencer->SetEndPadding(5000);
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 1; }));
    recorder.Advance(last);
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 2; }));
    recorder.Advance(1000);  // well into the padding
    ASSERT_TRUE(WaitFor([&] { return sequencer->GetPosition() >= last + 1000; }));
    ASSERT_TRUE(sequencer->Play(500, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 3; }));
    EXPECT_EQ(sequencer->GetState(), 1);
    recorder.Advance(5000);  // the padding, counted again from the last cell
    EXPECT_TRUE(WaitStopped());
    EXPECT_EQ(NoteOns().size(), 3u);
}

// A pause while the song waits out its end padding holds the padding too:
// after the resume it goes on from where it stood.
TEST_F(SequencerTest, APauseDuringTheEndPaddingHoldsThePadding) {
    recorder.manualClock = true;
    Open(NotesAt({0, 990}));
    const ZrPlayStatus& status = sequencer->status;
    const uint32_t last = status.events[status.eventCount - 1].time;
    sequencer->SetEndPadding(5000);
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 1; }));
    recorder.Advance(last);
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 2; }));
    recorder.Advance(1000);  // into the padding
    ASSERT_TRUE(WaitFor([&] { return sequencer->GetPosition() >= last + 1000; }));
    ASSERT_TRUE(sequencer->Pause());
    recorder.Advance(10000);  // longer than the padding
    ASSERT_TRUE(sequencer->Resume());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sequencer->GetState(), 1);
    EXPECT_EQ(sequencer->GetPosition(), last + 1000);
    recorder.Advance(2000);
    ASSERT_TRUE(WaitFor([&] { return sequencer->GetPosition() >= last + 3000; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sequencer->GetState(), 1);
    EXPECT_EQ(sequencer->GetPosition(), last + 3000);
    recorder.Advance(5000 - last - 3000);  // 5000 ms of song since the start
    EXPECT_TRUE(WaitStopped());
}

// A pause and a resume keep the song's pace in any pass and with a latency
// offset: the cell due 1 s after the pause comes 1 s after the resume.
TEST_F(SequencerTest, AResumeGoesOnFromTheSongTimeOfThePause) {
    recorder.manualClock = true;
    // The loop point at 1000, a cell at 3500, the last cell at 4000.
    TrackBuilder t;
    t.Tempo(0, 1000000).Event(0, {0x90, 60, 100}).Event(1000, {0xB0, 111, 0});
    t.Event(0, {0x90, 61, 100}).Event(2500, {0x90, 62, 100}).Event(500, {0x80, 62, 0}).End();
    const Bytes song = Smf(0, 1000, {t});
    const struct {
        const char* name;
        int32_t offset;
        uint32_t pass;
    } cases[] = {
        {"second pass", 0, 2},
        {"latency offset", 300, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Clear();
        out.Offset = c.offset;
        Open(song);
        ASSERT_TRUE(sequencer->Play(0, 0, 0));
        ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 1; }));
        uint32_t loopOffset = 0;
        if (c.pass == 2) {
            // The first pass to its end: the second starts with the loop point.
            for (uint32_t step : {1000u, 2500u, 500u}) {
                const size_t before = recorder.Messages().size();
                recorder.Advance(step);
                ASSERT_TRUE(WaitFor([&] { return recorder.Messages().size() > before; }));
            }
            ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 4; }));
            loopOffset = 3000;
            recorder.Advance(1500);  // 2500 ms of song time in the second pass
        } else {
            recorder.Advance(1000);
            ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 2; }));
            recorder.Advance(1500);
        }
        const uint32_t shown = loopOffset + 2500 - uint32_t(c.offset);
        ASSERT_TRUE(WaitFor([&] { return sequencer->GetPosition() >= shown; }));
        ASSERT_TRUE(sequencer->Pause());
        EXPECT_EQ(sequencer->GetPosition(), shown);
        const size_t notes = NoteOns().size();
        recorder.Advance(1000);
        ASSERT_TRUE(sequencer->Resume());
        const uint32_t resumed = recorder.clock;
        recorder.Advance(999);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(NoteOns().size(), notes);
        recorder.Advance(1);
        ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == notes + 1; }));
        EXPECT_EQ(NoteOns().back().second, resumed + 1000);
        sequencer->Stop();
    }
}

TEST_F(SequencerTest, SpeedChangeMidSongContinuesFromThePosition) {
    recorder.manualClock = true;
    Open(NotesAt({0, 1000, 2000, 3000}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 1; }));
    recorder.Advance(1000);
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 2; }));
    sequencer->SetSpeed(150);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the thread re-bases
    recorder.Advance(400);  // 600 ms of song; re-basing truncates to whole ms
    ASSERT_TRUE(WaitFor([&] { return sequencer->GetPosition() >= 1598; }));
    EXPECT_NEAR(double(sequencer->GetPosition()), 1600.0, 2.0);
    EXPECT_EQ(NoteOns().size(), 2u);
    recorder.Advance(300);  // 2050
    ASSERT_TRUE(WaitFor([&] { return NoteOns().size() == 3; }));
    const auto notes = NoteOns();
    EXPECT_EQ(notes[2].second - notes[1].second, 700u);
    sequencer->Stop();
}

TEST_F(SequencerTest, SetLoopRepeatsWithoutEndOrFade) {
    TrackBuilder looped;
    looped.Tempo(0, 1000000).Event(0, {0xB0, 7, 100}).Event(0, {0x90, 60, 100});
    looped.Event(100, {0xB0, 111, 0}).Event(0, {0x90, 62, 100}).Event(100, {0x80, 62, 0}).End();
    struct Case {
        const char* what;
        Bytes song;
        uint8_t repeatedKey;
    } cases[] = {{"no loop point", NotesAt({0, 100}), 61},
                 {"loop point", Smf(0, 1000, {looped}), 62}};
    for (const Case& c : cases) {
        recorder.Clear();
        Open(c.song);
        sequencer->SetLoop(true);
        ASSERT_TRUE(sequencer->Play(0, 0, 0));
        auto repeats = [&] {
            int n = 0;
            for (const auto& m : recorder.Messages())
                n += m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[1] == c.repeatedKey;
            return n;
        };
        ASSERT_TRUE(WaitFor([&] { return repeats() >= 6; })) << c.what;  // loop count is 2
        EXPECT_EQ(sequencer->GetState(), 1) << c.what;
        EXPECT_EQ(sequencer->status.fadeOutRunning, 0) << c.what;
        for (const auto& m : recorder.Messages()) {
            if (m.bytes.size() == 3 && m.bytes[0] == 0xB0 && m.bytes[1] == 7) {
                EXPECT_EQ(m.bytes[2], 100) << c.what;  // no fade lowers the volume
            }
        }
        sequencer->Stop();
        EXPECT_EQ(sequencer->GetState(), 3) << c.what;
    }
}

TEST_F(SequencerTest, LeadInSendsOneCellPerMillisecond) {
    TrackBuilder t;
    t.Tempo(0, 1000000).SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});  // GM System On
    t.Event(0, {0xB0, 7, 90}).Event(0, {0xB0, 10, 64}).Event(0, {0xC0, 5});
    t.Event(100, {0xB0, 1, 3}).Event(500, {0x90, 60, 100}).End(10);
    Open(Smf(0, 1000, {t}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    std::vector<uint32_t> times;
    for (const auto& m : recorder.Messages()) {
        bool gmOn = m.bytes.size() == 6 && m.bytes[1] == 0x7E;
        bool song =
            m.bytes.size() >= 2 &&
            ((m.bytes[0] == 0xB0 && (m.bytes[1] == 7 || m.bytes[1] == 10 || m.bytes[1] == 1)) ||
             m.bytes[0] == 0xC0 || m.bytes[0] == 0x90);
        if (m.device == 0 && (gmOn || song))
            times.push_back(m.time);
    }
    ASSERT_EQ(times.size(), 6u);
    uint32_t t0 = times[0];
    // The GM System On holds the song for the reset wait (200 ms, less the
    // time to the next cell, 0); the three cells at 0 then go one per
    // millisecond, and the rest keep their distance from the last of them.
    EXPECT_EQ(times, (std::vector<uint32_t>{t0, t0 + 201, t0 + 202, t0 + 203, t0 + 303, t0 + 803}));
}

// A pause in the lead-in (a pan at 0:00, a volume at 0:25, the first note at
// 0:50, paused at 0:20 for 5 s) holds the song there: after the resume the
// volume comes 5 s later and the note 30 s later, not at once.
TEST_F(SequencerTest, APauseInTheLeadInKeepsTheCellsTimes) {
    recorder.manualClock = true;
    TrackBuilder t;
    t.Tempo(0, 1000000).Event(0, {0xB0, 10, 64}).Event(25000, {0xB0, 7, 90});
    t.Event(25000, {0x90, 60, 100}).End(10);
    Open(Smf(0, 1000, {t}));
    auto sentAt = [&](uint8_t status, uint8_t first) -> int64_t {
        for (const auto& m : recorder.Messages())
            if (m.bytes.size() == 3 && m.bytes[0] == status && m.bytes[1] == first)
                return m.time;
        return -1;
    };
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return sentAt(0xB0, 10) >= 0; }));
    const int64_t start = sentAt(0xB0, 10);
    recorder.Advance(20000);
    ASSERT_TRUE(WaitFor([&] { return sequencer->GetPosition() >= 20000; }));
    ASSERT_TRUE(sequencer->Pause());
    recorder.Advance(5000);
    ASSERT_TRUE(sequencer->Resume());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sentAt(0xB0, 7), -1) << "the lead-in's next cell went at once";
    recorder.Advance(5000);
    ASSERT_TRUE(WaitFor([&] { return sentAt(0xB0, 7) >= 0; }));
    EXPECT_NEAR(double(sentAt(0xB0, 7) - start), 30000.0, 5.0);
    recorder.Advance(25000);
    ASSERT_TRUE(WaitFor([&] { return sentAt(0x90, 60) >= 0; }));
    EXPECT_NEAR(double(sentAt(0x90, 60) - start), 55000.0, 5.0);
    sequencer->Stop();
}

TEST_F(SequencerTest, ChordsAMomentApartAreSentWholeOnTime) {
    // Six chords of three notes 50 ms apart: the 3-ms pause after a burst
    // belongs to cells sent in a row, so no chord is split by it, the third
    // (the eighth and ninth notes) included.
    TrackBuilder t;
    t.Tempo(0, 1000000);
    for (int chord = 0; chord < 6; ++chord) {
        t.Event(chord ? 50 : 0, {0x90, uint8_t(60 + chord), 100});
        t.Event(0, {0x90, uint8_t(64 + chord), 100}).Event(0, {0x90, uint8_t(67 + chord), 100});
    }
    t.End(10);
    Open(Smf(0, 1000, {t}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    auto notes = NoteOns();
    ASSERT_EQ(notes.size(), 18u);
    std::vector<uint32_t> late;
    for (size_t i = 0; i < notes.size(); ++i)
        late.push_back(notes[i].second - notes[0].second - uint32_t(50 * (i / 3)));
    EXPECT_EQ(late, std::vector<uint32_t>(18, 0));
}

}  // namespace
