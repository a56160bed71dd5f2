// The sequencer against recorded devices and a clock that moves only when
// the sequencer sleeps: every message's time is the song time it was sent at.
#include <gtest/gtest.h>

#include <chrono>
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
    int setupLsb = 0;
    for (size_t i = 0; i < firstNote; ++i) {
        if (sent[i].bytes.size() > 3 && sent[i].device == 0)
            longs.push_back(sent[i].bytes);
        if (sent[i].bytes.size() == 3 && sent[i].bytes[1] == 0x20 && sent[i].bytes[2] == 2)
            ++setupLsb;
    }
    ASSERT_EQ(longs.size(), 2u);
    EXPECT_EQ(longs[0], (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(longs[1].size(), 11u);
    EXPECT_EQ(longs[1][5], 0x40);  // GS Reset
    EXPECT_EQ(setupLsb, 16 * 8);   // every port of the template, all channels
}

TEST_F(SequencerTest, LoopsPlayTheirPasses) {
    TrackBuilder t;
    t.Tempo(0, 1000000).Event(0, {0x90, 60, 100}).Event(1000, {0x80, 60, 0});
    t.Event(0, {0xB0, 111, 0}).Event(0, {0x90, 62, 100}).Event(1000, {0x80, 62, 0}).End();
    Open(Smf(0, 1000, {t}));
    ASSERT_TRUE(sequencer->Play(0, 0, 0));
    ASSERT_TRUE(WaitStopped());
    int loopNotes = 0;
    for (const auto& m : recorder.Messages())
        loopNotes += m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[1] == 62;
    EXPECT_EQ(loopNotes, 2);  // loop count 2, no fade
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
    EXPECT_TRUE(NoteOns().empty());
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

}  // namespace
