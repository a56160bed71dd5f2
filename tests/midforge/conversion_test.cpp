// Fixture songs converted by the midforge program and read back with
// midicsv: notes, rests, ties, chords, tracks and channels, tempo, the common
// area, signatures, masks and format 0.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/midforge/midforge_runner.h"
#include "tests/midforge/zmd_assembler.h"

namespace {

// One song and everything its conversion must yield. Unlike the command tests, csv is compared
// whole, with the header, track starts and ends, so a row also fixes the track count and the 48
// ticks per quarter.
struct ConversionCase {
    const char* name;
    // Held as a value: the helpers below build it while the table is initialized, and the test
    // assembles it into bytes only when it runs.
    ZmdSong song;
    std::vector<std::string> switches;
    std::string csv;       // midicsv's text of the result
    // The default lets a row stop after csv; such a row demands that standard error stays empty.
    std::string err = "";  // standard error after the banner
};

// In the data a note is number, step, gate, velocity: "3C 18 0C 64" starts note 60 with velocity
// 100, releases it after 12 ticks and moves on by 24. A rest is 80, step, gate. The default assign
// 0x8000 is port 0; 0x8001 shows up in the csv as MIDI_port 1.
ZmdSong oneTrack(const std::string& data, uint16_t assign = 0x8000, uint16_t channel = 0) {
    ZmdSong song;
    song.tracks.push_back({assign, channel, data, ""});
    return song;
}

// Takes the song by value and returns the changed copy, so calls can be nested inside a table row,
// as in withCommon(oneTrack(...), ...).
ZmdSong withCommon(ZmdSong song, const std::string& common) {
    song.common = common;
    return song;
}

// The signatures are packed in two bytes each. 0x0608 is 6 over 8, printed as 6 and 3 because MIDI
// stores the denominator as a power of two. 0xFD01 holds -3 as a signed byte, three flats, and 1
// for minor. A tempo of 0xFFFF writes no tempo event, and signatures of 0 write no signature
// events.
ZmdSong withHeader(ZmdSong song, uint16_t tempo, uint16_t timeSignature, uint16_t keySignature) {
    song.tempo = tempo;
    song.timeSignature = timeSignature;
    song.keySignature = keySignature;
    return song;
}

// For songs where the tracks differ in port, channel or name. Their order in the list is their
// order in the file, where the conductor comes first as track 1.
ZmdSong tracks(std::vector<ZmdTrack> list) {
    ZmdSong song;
    song.tracks = list;
    return song;
}

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

// The exit code is checked first, with standard error as the message, because a refused song has
// no result worth comparing with the csv.
TEST_P(ConversionTest, ConvertsToTheExpectedEvents) {
    const ConversionCase& c = GetParam();
    MidforgeRun run;
    std::string smf = convertWithMidforge(assembleZmd(c.song), c.switches, &run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The text must match line by line, so the order of events at the same tick counts too: in the
    // Chord row note 67 is released before 60 and 64.
    EXPECT_EQ(midiToCsv(smf), c.csv);
    EXPECT_EQ(run.err, c.err);
}

// A two-byte step or gate sets the top bit of its first byte: 81 00 is 0x100 = 256 ticks. In
// VelocityForms, after 93 64 sets 100, a velocity of 80 repeats it, C5 adds 5 to give 105, and FF
// stops at 127. HeldNoteEndsAfterRest holds its note through gate FF FF until the rest's gate
// ends, at 16 + 8 = 24. With -x10 the four common events lie 10 ticks apart, at 10, 20, 30 and 40.
// Where the common area takes time, the tracks start at 192, four quarters of 48.
const ConversionCase kConversionCases[] = {
    {"SingleNote",
     oneTrack("3C 30 30 64 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n"
     "2, 0, Start_track\n2, 0, Note_on_c, 0, 60, 100\n2, 48, Note_on_c, 0, 60, 0\n2, 48, "
     "End_track\n"
     "0, 0, End_of_file\n"},
    {"RestThenNote",
     oneTrack("80 18 18 3C 18 0C 64 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 24, Note_on_c, 0, 60, 100\n"
     "2, 36, Note_on_c, 0, 60, 0\n"
     "2, 48, End_track\n"
     "0, 0, End_of_file\n"},
    {"TieIntoSamePitch",
     oneTrack("3C 18 80 00 64 3C 18 0C 64 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 36, Note_on_c, 0, 60, 0\n"
     "2, 48, End_track\n"
     "0, 0, End_of_file\n"},
    {"TieIntoOtherPitch",
     oneTrack("3C 18 80 00 64 3E 18 0C 64 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 24, Note_on_c, 0, 60, 0\n"
     "2, 24, Note_on_c, 0, 62, 100\n"
     "2, 36, Note_on_c, 0, 62, 0\n"
     "2, 48, End_track\n"
     "0, 0, End_of_file\n"},
    {"Chord",
     oneTrack("3C 00 80 00 64 40 00 80 00 64 43 30 30 64 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 0, Note_on_c, 0, 64, 100\n"
     "2, 0, Note_on_c, 0, 67, 100\n"
     "2, 48, Note_on_c, 0, 67, 0\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Note_on_c, 0, 64, 0\n"
     "2, 48, End_track\n"
     "0, 0, End_of_file\n"},
    {"VelocityForms",
     oneTrack("93 64 3C 0C 0C 80 3C 0C 0C C5 3C 0C 0C FF 93 7F 3C 0C 0C FF FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 12, Note_on_c, 0, 60, 0\n"
     "2, 12, Note_on_c, 0, 60, 105\n"
     "2, 24, Note_on_c, 0, 60, 0\n"
     "2, 24, Note_on_c, 0, 60, 127\n"
     "2, 36, Note_on_c, 0, 60, 0\n"
     "2, 36, Note_on_c, 0, 60, 127\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, End_track\n"
     "0, 0, End_of_file\n"},
    {"TwoByteStepAndGate",
     oneTrack("3C 80 01 80 01 64 3C 81 00 81 00 64 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 1, Note_on_c, 0, 60, 0\n"
     "2, 1, Note_on_c, 0, 60, 100\n"
     "2, 257, Note_on_c, 0, 60, 0\n"
     "2, 257, End_track\n"
     "0, 0, End_of_file\n"},
    {"EndWaitsForGate",
     oneTrack("3C 08 30 64 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, End_track\n"
     "0, 0, End_of_file\n"},
    {"HeldNoteEndsAfterRest",
     oneTrack("3C 10 FF FF 64 80 10 08 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 24, Note_on_c, 0, 60, 0\n"
     "2, 32, End_track\n"
     "0, 0, End_of_file\n"},
    {"TwoTracksTwoPorts",
     tracks({{0x8000, 0, "3C 10 10 64 FF", ""}, {0x8001, 2, "40 08 08 50 FF", "Bass"}}),
     {},
     "0, 0, Header, 1, 3, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 16, Note_on_c, 0, 60, 0\n"
     "2, 16, End_track\n"
     "3, 0, Start_track\n"
     "3, 0, MIDI_port, 1\n"
     "3, 0, Title_t, \"Bass\"\n"
     "3, 0, Note_on_c, 2, 64, 80\n"
     "3, 8, Note_on_c, 2, 64, 0\n"
     "3, 16, End_track\n"
     "0, 0, End_of_file\n"},
    {"TempoChangeFromTrack",
     oneTrack("3C 30 30 64 C3 00 5A 40 30 30 64 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 48, Tempo, 666666\n"
     "1, 48, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, Note_on_c, 0, 64, 100\n"
     "2, 96, Note_on_c, 0, 64, 0\n"
     "2, 96, End_track\n"
     "0, 0, End_of_file\n"},
    {"HeaderSignatures",
     withHeader(oneTrack("3C 30 30 64 FF"), 150, 0x0608, 0xFD01),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 400000\n"
     "1, 0, Time_signature, 6, 3, 24, 8\n"
     "1, 0, Key_signature, -3, \"minor\"\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, End_track\n"
     "0, 0, End_of_file\n"},
    {"NoHeaderTempo",
     withHeader(oneTrack("3C 30 30 64 FF"), 0xFFFF, 0, 0),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 48, Note_on_c, 0, 60, 0\n"
     "2, 48, End_track\n"
     "0, 0, End_of_file\n"},
    {"CommonTitleTempoAndWait",
     withCommon(oneTrack("3C 30 30 64 FF"),
                "40 \"Song\" 0D 00 08 00 64 4C 00 00 00 3C 44 \"note\" 00 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, Title_t, \"Song\"\n"
     "1, 0, Tempo, 600000\n"
     "1, 80, Text_t, \"note\"\n"
     "1, 80, End_track\n"
     "2, 0, Start_track\n"
     "2, 192, Note_on_c, 0, 60, 100\n"
     "2, 240, Note_on_c, 0, 60, 0\n"
     "2, 240, End_track\n"
     "0, 0, End_of_file\n",
     "TITLE:Song\r"},
    {"CommonExclusivesWithWait",
     withCommon(oneTrack("3C 30 30 64 FF"),
                "34 00 02 \"GS\" 00 00 00 04 F0 41 10 F7 34 01 00 00 00 00 03 F0 7E F7 FF"),
     {"-x10"},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 10, Text_t, \"GS\"\n"
     "1, 20, System_exclusive, 3, 65, 16, 247\n"
     "1, 30, MIDI_port, 1\n"
     "1, 40, System_exclusive, 2, 126, 247\n"
     "1, 40, End_track\n"
     "2, 0, Start_track\n"
     "2, 192, Note_on_c, 0, 60, 100\n"
     "2, 240, Note_on_c, 0, 60, 0\n"
     "2, 240, End_track\n"
     "0, 0, End_of_file\n"},
    {"UnusedTrackIsLeftOut",
     tracks({{0x7FFF, 0, "3C 10 10 64 FF", ""}, {0x8000, 1, "3E 10 10 64 FF", ""}}),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 1, 62, 100\n"
     "2, 16, Note_on_c, 1, 62, 0\n"
     "2, 16, End_track\n"
     "0, 0, End_of_file\n"},
    {"AllTracksUnused",
     tracks({{0x7FFF, 0, "3C 10 10 64 FF", ""}}),
     {},
     "0, 0, Header, 1, 1, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "0, 0, End_of_file\n"},
    {"ChannelLists",
     tracks({{0x8000, 0, "3C 08 08 64 FF", ""},
             {0x8000, 1, "3D 08 08 64 FF", ""},
             {0x8000, 2, "3E 08 08 64 FF", ""},
             {0x8001, 1, "3F 08 08 64 FF", ""}}),
     {"-p1,3", "-mb2"},
     "0, 0, Header, 1, 5, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, End_track\n"
     "3, 0, Start_track\n"
     "3, 8, End_track\n"
     "4, 0, Start_track\n"
     "4, 0, Note_on_c, 2, 62, 100\n"
     "4, 8, Note_on_c, 2, 62, 0\n"
     "4, 8, End_track\n"
     "5, 0, Start_track\n"
     "5, 0, MIDI_port, 1\n"
     "5, 8, End_track\n"
     "0, 0, End_of_file\n"},
    {"ChannelRangeAcrossPorts",
     tracks({{0x8000, 0, "3C 08 08 64 FF", ""},
             {0x8001, 15, "3D 08 08 64 FF", ""},
             {0x8002, 0, "3E 08 08 64 FF", ""}}),
     {"-pa1-b16"},
     "0, 0, Header, 1, 4, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, Note_on_c, 0, 60, 100\n"
     "2, 8, Note_on_c, 0, 60, 0\n"
     "2, 8, End_track\n"
     "3, 0, Start_track\n"
     "3, 0, MIDI_port, 1\n"
     "3, 0, Note_on_c, 15, 61, 100\n"
     "3, 8, Note_on_c, 15, 61, 0\n"
     "3, 8, End_track\n"
     "4, 0, Start_track\n"
     "4, 0, MIDI_port, 2\n"
     "4, 8, End_track\n"
     "0, 0, End_of_file\n"},
    {"ReversedRangeSelectsNothing",
     tracks({{0x8000, 0, "3C 08 08 64 FF", ""}}),
     {"-pb3-a1"},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, End_track\n"
     "0, 0, End_of_file\n"},
    {"FormatZero",
     tracks({{0x8000, 0, "3C 10 10 64 FF", ""}, {0x8001, 2, "40 08 08 50 FF", ""}}),
     {"-z0"},
     "0, 0, Header, 0, 1, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Channel_prefix, 0\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, MIDI_port, 0\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 0, Channel_prefix, 0\n"
     "1, 0, MIDI_port, 1\n"
     "1, 0, Note_on_c, 2, 64, 80\n"
     "1, 8, Note_on_c, 2, 64, 0\n"
     "1, 16, Channel_prefix, 2\n"
     "1, 16, Cue_point_t, \"\"\n"
     "1, 16, MIDI_port, 0\n"
     "1, 16, Note_on_c, 0, 60, 0\n"
     "1, 16, Channel_prefix, 0\n"
     "1, 16, Cue_point_t, \"\"\n"
     "1, 16, End_track\n"
     "0, 0, End_of_file\n"},
    {"DefaultPortAssign",
     withCommon(tracks({{0xFFFF, 3, "3C 08 08 64 FF", ""}}), "30 02 FF"),
     {},
     "0, 0, Header, 1, 2, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, End_track\n"
     "2, 0, Start_track\n"
     "2, 0, MIDI_port, 2\n"
     "2, 0, Note_on_c, 3, 60, 100\n"
     "2, 8, Note_on_c, 3, 60, 0\n"
     "2, 8, End_track\n"
     "0, 0, End_of_file\n"},
};

// The table is a true array in this file, so ValuesIn takes its size from the type and a new row
// is picked up without a count to update.
INSTANTIATE_TEST_SUITE_P(Table, ConversionTest, ::testing::ValuesIn(kConversionCases),
                         [](const ::testing::TestParamInfo<ConversionCase>& info) {
                             // gtest needs a unique name of letters, digits or underscores, so a
                             // row's name may hold no spaces or dashes.
                             return info.param.name;
                         });

}  // namespace

namespace {

// Overwrites width bytes from pos on, so the vector must already be that long. Bits of the value
// above that width are dropped.
void putBigEndian(std::vector<uint8_t>& bytes, size_t pos, uint32_t value, int width) {
    // The highest byte goes first: for 0x8000 in two bytes, i = 0 shifts by 8 and stores 0x80,
    // then i = 1 shifts by 0 and stores 0x00.
    for (int i = 0; i < width; ++i)
        bytes[pos + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

// The header counts the conductor and the tracks in 16 bits: a table of
// 65,535 tracks that all reach the file does not fit, and is refused rather
// than written with a header that names none.
TEST(TrackTable, MoreTracksThanTheHeaderCanCountAreRefused) {
    // With the conductor this makes 65,536 chunks, one more than 16 bits can count; 65,534 tracks
    // would just fit. The number also appears in the expected message below.
    const uint32_t count = 65535;
    // The song is laid out by hand: 80 header bytes, a two-byte track count and 16 bytes per
    // track, 1,048,642 in all. The vector starts zeroed, so a field that is not set below reads as
    // 0.
    std::vector<uint8_t> zmd(80 + 2 + 16 * count);
    zmd[0] = 0x1A;
    // Copies the six letters without the closing zero of the literal; the byte behind them is set
    // on its own.
    memcpy(&zmd[1], "ZmuSiC", 6);
    zmd[7] = 0x30;
    // The offset counts from the end of its own four-byte field, which is byte 16, and so leads to
    // byte 80.
    putBigEndian(zmd, 12, 80 - 16, 4);  // the track table right behind the header
    putBigEndian(zmd, 54, 192, 2);
    putBigEndian(zmd, 56, 120, 2);
    // The table stores the number of tracks less one, so 65,535 tracks are written as 65,534 and
    // fit in the two bytes.
    putBigEndian(zmd, 80, count - 1, 2);
    // Taken before the end byte is appended, so it is the index that byte will get. It must stay
    // ahead of the push_back below.
    uint32_t end = static_cast<uint32_t>(zmd.size());  // every track reads the same end byte
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 82 + 16 * i;
        // This assign makes the track a used one. With 0x7FFF the tracks would be left out of the
        // file and there would be nothing to refuse.
        putBigEndian(zmd, entry + 4, 0x8000, 2);
        // Again relative to the end of the field, at entry + 12. The first entry is at 82 and
        // stores 1,048,642 - 94 = 1,048,548; the last one stores 4. All of them lead to the same
        // byte.
        putBigEndian(zmd, entry + 8, end - (entry + 8 + 4), 4);
    }
    // The only track data in the song: an FF that ends a track at once, shared by every entry.
    zmd.push_back(0xFF);
    MidforgeRun run;
    // The returned image is not used; the test rests on the exit code and the message alone.
    convertWithMidforge(zmd, {}, &run);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "Error: the song has 65535 tracks; a Standard MIDI File holds at most 65534 "
                       "besides the conductor track.\n");
}

}  // namespace
