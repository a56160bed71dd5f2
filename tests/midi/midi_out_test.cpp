/*
 * Runs ZrMidiOut against MidiOutRecorder, which poses as a list of named devices and logs what
 * reaches them. Settings give each port a device name, Open turns the names into device numbers,
 * and the send calls spread a message over the copies. The eight slots are shared out as copies
 * times ports, so a message for a column goes to slot copy * Ports() + column. Each test sets up
 * its recorder first, then reads the log back.
 */
#include <gtest/gtest.h>

#include "midi/midi_out.h"
#include "midi_out_recorder.h"
#include "playback/midi_out_settings.h"

namespace {

TEST(MidiOut, DeviceNamesNumberDuplicates) {
    MidiOutRecorder recorder({L"SC-88", L"Synth", L"SC-88", L"SC-88"});
    wchar_t** names = nullptr;
    // Four devices plus the mapper in front make 5; the null that ends the array is not counted.
    // The first of a shared name stays bare, so {0001} marks the second one.
    ASSERT_EQ(ZrMidiOutGetDeviceNames(&names), 5);
    EXPECT_STREQ(names[0], L"Mapper");
    EXPECT_STREQ(names[1], L"SC-88");
    EXPECT_STREQ(names[2], L"Synth");
    EXPECT_STREQ(names[3], L"SC-88{0001}");
    EXPECT_STREQ(names[4], L"SC-88{0002}");
    EXPECT_EQ(names[5], nullptr);
    ZrMidiOutFreeDeviceNames(names);

    // Without devices the mapper is not listed either. The call must overwrite names, which still
    // holds the freed array.
    MidiOutRecorder none({});
    EXPECT_EQ(ZrMidiOutGetDeviceNames(&names), 0);
    EXPECT_EQ(names, nullptr);
}

TEST(MidiOut, OpensTheTemplatesDevices) {
    MidiOutRecorder recorder({L"SC-88", L"MU128", L"SC-88"});
    ZrMidiOutSettings settings;
    ZrMidiOut out;
    // Port A empty: the mapper; the second device of a shared name by its number.
    settings.SetPort(1, L"sc-88{0001}");
    ASSERT_TRUE(out.Open(settings, 1));
    // -1 is the mapper's device number and 2 the second SC-88, found although the setting is in
    // lower case. Ports C to H are empty and open nothing.
    EXPECT_EQ(recorder.opened, (std::vector<int>{-1, 2}));
    EXPECT_EQ(out.Copies(), 1);
    EXPECT_EQ(out.Ports(), 8);
    out.Close();

    // A device that is gone, or one that cannot be opened, closes everything.
    settings.SetPort(2, L"Unplugged");
    EXPECT_FALSE(out.Open(settings, 1));
    settings.SetPort(2, L"MU128");
    // Device 1 is the MU128 on port C, so ports A and B are already open when it fails and have to
    // be closed again.
    recorder.failOpen = {1};
    int closesBefore = recorder.closes;
    EXPECT_FALSE(out.Open(settings, 1));
    EXPECT_GT(recorder.closes, closesBefore);
    EXPECT_EQ(out.GetHandle(0, 0), nullptr);
}

TEST(MidiOut, CopiesAndColumns) {
    MidiOutRecorder recorder({L"D0", L"D1", L"D2", L"D3", L"D4", L"D5", L"D6", L"D7"});
    ZrMidiOutSettings settings;
    for (unsigned i = 0; i < 8; ++i)
        settings.SetPort(i, (L"D" + std::to_wstring(i)).c_str());
    ZrMidiOut out;
    ASSERT_TRUE(out.Open(settings, 2));
    EXPECT_EQ(out.Copies(), 2);
    EXPECT_EQ(out.Ports(), 4);
    // The status is in the low byte: 0x90, key 0x3C, velocity 0x40.
    out.SendShort(0x403C90, 1);  // port B: slots 1 and 5
    out.SendShort(0x403C91, 5);  // port F, beyond the 4 ports: column 0, slots 0 and 4
    auto sent = recorder.Messages();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].device, 1);
    EXPECT_EQ(sent[1].device, 5);
    EXPECT_EQ(sent[2].device, 0);
    EXPECT_EQ(sent[3].device, 4);

    recorder.Clear();
    uint8_t gm[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    MIDIHDR header = {};
    header.lpData = reinterpret_cast<LPSTR>(gm);
    header.dwBufferLength = sizeof(gm);
    out.SendLong(&header, 3);
    sent = recorder.Messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].device, 3);
    EXPECT_EQ(sent[1].device, 7);
    EXPECT_EQ(sent[0].bytes, std::vector<uint8_t>(gm, gm + 6));

    recorder.Clear();
    out.Silence(0, true);
    sent = recorder.Messages();
    // Two copies, each with controller 120 on 16 channels, 123 on 16 channels and one reset: 66
    // messages. A device gets its whole set before the next one starts, which puts the first reset
    // at index 32.
    ASSERT_EQ(sent.size(), 2u * (16 + 16 + 1));
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0xB0, 120, 0}));
    EXPECT_EQ(sent[16].bytes, (std::vector<uint8_t>{0xB0, 123, 0}));
    EXPECT_TRUE(sent[32].reset);
}

TEST(MidiOut, ClosedSlotsFallBackToTheFirstOfTheirCopy) {
    MidiOutRecorder recorder({L"A"});
    ZrMidiOutSettings settings;
    settings.SetPort(0, L"A");
    ZrMidiOut out;
    ASSERT_TRUE(out.Open(settings, 1));
    out.SendShort(0x90, 6);
    out.Silence(6, false);  // no fallback for silence
    auto sent = recorder.Messages();
    // Only the note arrives, moved from closed slot 6 to slot 0. A fallback in Silence would add
    // its controller messages here.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].device, 0);
}

TEST(MidiOut, ClosingWaitsForTheDeviceBoundedly) {
    MidiOutRecorder recorder({L"A"});
    ZrMidiOutSettings settings;
    settings.SetPort(0, L"A");
    ZrMidiOut out;
    ASSERT_TRUE(out.Open(settings, 1));
    recorder.stillPlayingCloses = 3;
    uint32_t before = recorder.clock;
    out.Close();
    // Three refused closes and the one that succeeds, with a 10 ms wait after each refusal: 3 * 10
    // = 30 on the recorder's clock.
    EXPECT_EQ(recorder.closes, 4);
    EXPECT_EQ(recorder.clock - before, 30u);  // 10 ms steps

    // A device that never lets go is reset and given up on.
    ASSERT_TRUE(out.Open(settings, 1));
    recorder.stillPlayingCloses = 1000000;
    out.Close();
    // The slot is emptied even though the device never agreed to close.
    EXPECT_EQ(out.GetHandle(0, 0), nullptr);
    auto sent = recorder.Messages();
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(sent.back().reset);
}

}  // namespace
