/*
 * Checks how MIDI bytes turn into event cells: the classifiers pick a kind, the cell's setters
 * store the payload with that kind, and the variable-length readers decode numbers. A cell starts
 * zeroed, setters replace what it held, and Clear or Discard empties it. The classifiers and the
 * bounded number reader are tested from tables of input and expected result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/timed_text.h"
#include "midi/midi_event.h"

namespace {

TEST(MidiEvent, ShortMessagesGetTheirKinds) {
    struct Case {
        // The status is in the low byte and the data bytes follow upward: 0x00403C90 is status
        // 0x90, note 0x3C, velocity 0x40. With velocity 0 the same message counts as a note off.
        // MIDI data bytes stay below 0x80, so 0x008007B0 and 0x00408090 expect ZrMidiKindNone.
        uint32_t message;
        uint8_t kind;
    } cases[] = {
        {0x00403C90, ZrMidiKindNoteOn},
        {0x00003C90, ZrMidiKindNoteOff},
        {0x00403C80, ZrMidiKindNoteOff},
        {0x00647B0, ZrMidiKindChannel},
        {0x006407B0, ZrMidiKindVolume},
        {0x00640BB3, ZrMidiKindExpression},
        {0x000000B0, ZrMidiKindBankSelect},
        {0x000120B0, ZrMidiKindBankSelect},
        {0x00006FB0, ZrMidiKindLoopPoint},
        {0x000005C0, ZrMidiKindProgram},
        {0x00004000 | 0xE0, ZrMidiKindChannel},
        {0x000040D0, ZrMidiKindChannel},
        {0x00003CA0, ZrMidiKindChannel},
        {0x000000F8, ZrMidiKindChannel},
        {0, ZrMidiKindNone},
        {0x008007B0, ZrMidiKindNone},
        {0x00408090, ZrMidiKindNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrMidiClassifyShortMsg(c.message), c.kind) << std::hex << c.message;
}

struct SysExCase {
    std::vector<uint8_t> bytes;
    uint8_t kind;
};

TEST(MidiEvent, SysExMessagesGetTheirKinds) {
    // 32 is the kind left when no closer pattern fits, as for the first message without its F7 and
    // for the last row. In the first row 0x41 before F7 is the Roland checksum: 0x40 + 0x00 + 0x7F
    // + 0x00 is 0xBF, and adding 0x41 gives 0x100, a multiple of 128.
    const SysExCase cases[] = {
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, 66},
        {{0xF0, 0x41, 0x11, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, 66},  // device 11
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41}, 32},        // F7 missing
        {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 64},
        {{0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7}, 65},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00, 0x01, 0xF7}, 67},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x01, 0x00, 0xF7}, 68},
        {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, 69},
        {{0xF0, 0x43, 0x12, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, 69},  // device 12 -> 10
        {{0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x7F, 0xF7}, 34},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x64, 0x58, 0xF7}, 35},
        {{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x04, 0x7F, 0xF7}, 36},
        {{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x00, 0x00, 0x41, 0xF7}, 37},
        {{0xF0, 0x43, 0x10, 0x4C, 0x06, 0x00, 0x00, 0x41, 0xF7}, 38},
        {{0xF0, 0x41, 0x10, 0x45, 0x12, 0x10, 0x01, 0x00, 0xF7}, 39},
        {{0xF0, 0x43, 0x10, 0x4C, 0x07, 0x00, 0x00, 0xF7}, 40},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x01, 0x00, 0xF7}, 33},
        {{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x00, 0x20, 0xF7}, 41},
        {{0xF0, 0x42, 0x30, 0x42, 0xF7}, 32},
    };
    for (const auto& c : cases) {
        // Zeroed, since the setter frees what the cell held and must not find leftover bytes
        // there.
        ZrMidiEvent cell{};
        cell.SetSysEx(c.bytes.data(), uint32_t(c.bytes.size()), false);
        EXPECT_EQ(cell.kind, c.kind)
            << "case of " << c.bytes.size() << " bytes, byte 2 " << int(c.bytes[2]);
        // The stored bytes keep their own device number.
        ASSERT_EQ(cell.SysExLength(), c.bytes.size());
        // The length is asserted first, because a shorter stored message would make memcmp read
        // past its end.
        EXPECT_EQ(0, std::memcmp(cell.SysExBytes(), c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(cell.payload.sysEx->dwBytesRecorded, 0u);
        EXPECT_EQ(cell.payload.sysEx->dwFlags, 0u);
        cell.Clear();
    }
    EXPECT_EQ(ZrMidiClassifySysEx(nullptr, 5), ZrMidiKindNone);
}

TEST(MidiEvent, SysExWithPrefixStoresTheF0) {
    const uint8_t afterF0[] = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    ZrMidiEvent cell{};
    // With true the missing 0xF0 is put in front, so 10 bytes are stored as 11.
    cell.SetSysEx(afterF0, sizeof(afterF0), true);
    ASSERT_EQ(cell.SysExLength(), 11u);
    EXPECT_EQ(cell.SysExBytes()[0], 0xF0);
    EXPECT_EQ(cell.SysExBytes()[10], 0xF7);
    EXPECT_EQ(cell.kind, ZrMidiKindGsReset);
    // A setter frees what the cell held before.
    cell.SetShortMsg(0x007F07B0);
    EXPECT_EQ(cell.kind, ZrMidiKindVolume);
    EXPECT_EQ(cell.payload.shortMsg, 0x007F07B0u);
    cell.Discard();
    EXPECT_EQ(cell.kind, ZrMidiKindNone);
    EXPECT_EQ(cell.payload.raw, 0u);
}

TEST(MidiEvent, TextsAndWaveCues) {
    ZrMidiEvent cell{};
    cell.time = 1234;
    cell.port = 3;
    const char lyric[] = "\xE3\x81\x82 la";
    // The length leaves out the terminating zero. 0xE3 0x81 0x82 is UTF-8 for 0x3000 + 0x40 + 0x02
    // = U+3042.
    cell.SetText(reinterpret_cast<const uint8_t*>(lyric), sizeof(lyric) - 1, true);
    EXPECT_EQ(cell.kind, ZrMidiKindText);
    EXPECT_STREQ(cell.payload.text, L"\x3042 la");
    const char cue[] = "  bell  ";
    cell.SetWaveCue(reinterpret_cast<const uint8_t*>(cue), sizeof(cue) - 1, false);
    EXPECT_EQ(cell.kind, ZrMidiKindWaveCue);
    EXPECT_STREQ(cell.payload.text, L"bell");
    auto* line = new ZrTimedText();
    line->parts = static_cast<ZrTimedText::Part*>(std::malloc(64));
    // The cell takes over the line and its malloc block, so the test frees neither.
    cell.SetTimedText(line);
    EXPECT_EQ(cell.kind, ZrMidiKindTimedText);
    cell.Clear();  // frees the line's block and the line
    EXPECT_EQ(cell.kind, ZrMidiKindEmpty);
    EXPECT_EQ(cell.time, 0u);
    EXPECT_EQ(cell.port, 0);
}

TEST(MidiEvent, VariableLengthNumbers) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t available;
        uint32_t used;
        uint32_t value;
    } cases[] = {
        {{0x00}, 4, 1, 0},
        {{0x7F}, 4, 1, 0x7F},
        {{0x81, 0x00}, 4, 2, 0x80},
        {{0x81, 0x80, 0x80, 0x00}, 4, 4, 0x200000},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 4, 4, 0x0FFFFFFF},
        {{0x81, 0x80, 0x80, 0x80}, 4, 0, 0},
        {{0x81, 0x80}, 2, 0, 0xDEAD},
        {{0x81}, 0, 0, 0xDEAD},
    };
    for (const auto& c : cases) {
        // Shows whether the reader wrote a result: input that runs out leaves 0xDEAD, while four
        // bytes with the top bit set return 0 and write 0. Each byte adds 7 bits, so 0x81 0x00 is
        // 1 * 128 + 0.
        uint32_t value = 0xDEAD;
        EXPECT_EQ(ZrMidiReadVarLenBounded(c.bytes.data(), &value, c.available), c.used);
        EXPECT_EQ(value, c.value);
    }
    const uint8_t runaway[] = {0x81, 0x80, 0x80, 0x80};
    // Starts at 1 so that the 0 expected below must come from the reader, which gets no length and
    // has to stop by itself.
    uint32_t value = 1;
    EXPECT_EQ(ZrMidiReadVarLen(runaway, &value), 0u);
    EXPECT_EQ(value, 0u);
}

TEST(MidiEvent, EventArrayFreesEveryCell) {
    ZrMidiEvent* events = ZrMidiAllocEvents(3);
    ASSERT_NE(events, nullptr);
    const uint8_t gm[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    events[0].SetSysEx(gm, sizeof(gm), false);
    events[1].SetText(reinterpret_cast<const uint8_t*>("x"), 1, false);
    events[2].SetShortMsg(0x403C90);
    events[3].time = 0xFFFFFFFF;
    events[3].kind = ZrMidiKindNone;
    // Cells 0 and 1 own memory and cell 2 holds a plain number, so freeing has to go by kind.
    ZrMidiFreeEvents(events);
    ZrMidiFreeEvents(nullptr);
}

}  // namespace
