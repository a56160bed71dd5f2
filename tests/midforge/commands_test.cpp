// The ZMD track commands, one fixture each: bytes in, the events of the
// track (and the conductor, where the command writes there) out via midicsv.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "tests/midforge/command_cases.h"
#include "tests/midforge/midforge_runner.h"
#include "tests/midforge/shift_jis_texts.h"
#include "tests/midforge/zmd_assembler.h"

namespace {

// The midicsv lines that show events: no header, track starts or ends.
std::string eventLines(const std::string& csv) {
    // getline drops the newline of each line it returns, so the loop puts one back behind every
    // line it keeps; an empty csv gives an empty string.
    std::istringstream lines(csv);
    std::string line, result;
    while (std::getline(lines, line)) {
        // The words are looked for anywhere in the line. End_track is not among them, so those
        // lines stay, and the expected text of a case includes the tick at which each track ends.
        if (line.find("Header") != std::string::npos ||
            line.find("Start_track") != std::string::npos ||
            line.find("End_of_file") != std::string::npos)
            continue;
        result += line + "\n";
    }
    return result;
}

// Takes the offset of a chunk's four-letter type and reads the big-endian length in the four bytes
// behind it. An image too short to hold both fields counts as length 0, so callers can work on a
// failed, empty conversion.
uint32_t chunkLength(const std::string& smf, size_t chunk) {
    if (smf.size() < chunk + 8)
        return 0;
    // The casts matter where char is signed: a length byte such as 0x90 would otherwise widen to a
    // negative number and set the higher bits.
    return static_cast<uint8_t>(smf[chunk + 4]) << 24 | static_cast<uint8_t>(smf[chunk + 5]) << 16 |
           static_cast<uint8_t>(smf[chunk + 6]) << 8 | static_cast<uint8_t>(smf[chunk + 7]);
}

// The events of the first track chunk behind the conductor.
std::string firstTrackChunk(const std::string& smf) {
    // The SMF header chunk takes 14 bytes (type, length, 6 data bytes), so the conductor's chunk
    // starts at 14. With a conductor of 11 data bytes the track's chunk starts at 14 + 8 + 11 =
    // 33.
    size_t track = 14 + 8 + chunkLength(smf, 14);
    if (smf.size() < track + 8)
        return "";
    return smf.substr(track + 8, chunkLength(smf, track));
}

std::string hexBytes(const std::string& bytes) {
    std::string hex;
    for (char c : bytes) {
        // Room for a space, two digits and the closing zero. The cast to uint8_t keeps a byte like
        // 0x90 at two digits; a negative value would print as eight.
        char text[4];
        snprintf(text, sizeof text, "%s%02X", hex.empty() ? "" : " ", static_cast<uint8_t>(c));
        hex += text;
    }
    return hex;
}

class CommandTest : public ::testing::TestWithParam<CommandCase> {};

// Compares the events as csv text, the raw bytes of the first track only where the case lists
// them, and standard error. A case with empty trackBytes leaves the byte layout unchecked.
TEST_P(CommandTest, WritesTheExpectedEvents) {
    const CommandCase& c = GetParam();
    MidforgeRun run;
    std::string smf = convertWithMidforge(songOf(c), c.switches, &run);
    // This stops the test at once, so a failed conversion leaves no output file. The later checks
    // are EXPECT, so a file is written even when the events differ.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(eventLines(midiToCsv(smf)), c.events);
    if (!c.trackBytes.empty())
        EXPECT_EQ(hexBytes(firstTrackChunk(smf)), c.trackBytes);
    // The Windows build's test compares its output bytes with these.
    std::string outputs = joinPath(getenv("ORVAN_BINARY_DIR"), "native_outputs");
    makeFolderPath(outputs);
    // The case name is also the file name, so two cases of the same name would overwrite each
    // other's output.
    writeFile(joinPath(outputs, std::string(c.name) + ".MID"), smf);
    EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandTest,
                         ::testing::ValuesIn(kCommandCases, kCommandCases + kCommandCaseCount),
                         [](const ::testing::TestParamInfo<CommandCase>& info) {
                             // gtest accepts only letters, digits and underscores here, and needs
                             // each name to be unique within the suite.
                             return info.param.name;
                         });

}  // namespace

namespace {

// The single track sits on port 0, channel 0 and has no name. An empty common string leaves the
// song's common area without commands.
std::vector<uint8_t> oneTrackSong(const std::string& data, const std::string& common = "") {
    ZmdSong song;
    song.common = common;
    song.tracks.push_back({0x8000, 0, data, ""});
    return assembleZmd(song);
}

TEST(TrackBytes, RunningStatusUnlessSwitchS) {
    std::vector<uint8_t> song = oneTrackSong("3C 01 01 64 3E 01 01 64 FF");
    // The explicit lengths are needed because the literals hold zero bytes, at which a plain C
    // string would end. With running status only the first note event carries 0x90, giving 17
    // bytes; with -s the three others repeat it, giving 20.
    EXPECT_EQ(
        firstTrackChunk(convertWithMidforge(song, {})),
        std::string("\x00\x90\x3C\x64\x01\x3C\x00\x00\x3E\x64\x01\x3E\x00\x00\xFF\x2F\x00", 17));
    EXPECT_EQ(
        firstTrackChunk(convertWithMidforge(song, {"-s"})),
        std::string(
            "\x00\x90\x3C\x64\x01\x90\x3C\x00\x00\x90\x3E\x64\x01\x90\x3E\x00\x00\xFF\x2F\x00",
            20));
}

TEST(TempoSwitches, RoundingAndTimers) {
    // The tempo is 60,000,000 / bpm in microseconds. For 36 that is 1666666.67: cut to 1666666 by
    // default, rounded to 1666667 with -u. In the -t2 case the first line comes from the header
    // (120 gives 500000) and the second from the track's C1 command, both at tick 0.
    struct Case {
        std::vector<std::string> switches;
        std::string data;
        uint16_t headerTempo;
        std::string tempoLines;
        std::string err;
    } cases[] = {
        {{}, "3C 01 01 64 FF", 36, "1, 0, Tempo, 1666666\n", ""},
        {{"-u"}, "3C 01 01 64 FF", 36, "1, 0, Tempo, 1666667\n", ""},
        {{"-t2"},
         "C1 02 00 3C 01 01 64 FF",
         120,
         "1, 0, Tempo, 500000\n1, 0, Tempo, 394736\n",
         SJIS_TIMER_A},
    };
    for (const Case& c : cases) {
        ZmdSong song;
        song.tempo = c.headerTempo;
        song.tracks.push_back({0x8000, 0, c.data, ""});
        MidforgeRun run;
        std::string csv = midiToCsv(convertWithMidforge(assembleZmd(song), c.switches, &run));
        std::string tempos;
        std::istringstream lines(csv);
        std::string line;
        // Only the tempo lines are kept, in file order, so changes in the notes or other events do
        // not disturb this test.
        while (std::getline(lines, line))
            if (line.find("Tempo") != std::string::npos)
                tempos += line + "\n";
        EXPECT_EQ(tempos, c.tempoLines);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST(InitCodes, OncePerChannelInItsFirstTrack) {
    ZmdSong song;
    song.tracks.push_back({0x8000, 2, "3C 01 01 64 FF", ""});
    song.tracks.push_back({0x8000, 2, "3E 01 01 64 FF", ""});
    song.tracks.push_back({0x8004, 2, "40 01 01 64 FF", ""});  // port E channel 3: another channel
    // Controller 6 with value 12 serves as the sign that a channel got its codes. The csv counts
    // the conductor as track 1, so the three song tracks are 2, 3 and 4.
    std::string csv = midiToCsv(convertWithMidforge(assembleZmd(song), {"-i0"}));
    EXPECT_NE(csv.find("2, 0, Control_c, 2, 6, 12\n"), std::string::npos) << csv;
    EXPECT_EQ(csv.find("3, 0, Control_c"), std::string::npos) << csv;
    EXPECT_NE(csv.find("4, 0, Control_c, 2, 6, 12\n"), std::string::npos) << csv;
}

// An unused track never reaches the file: its channel's codes go to the
// channel's first track that does.
TEST(InitCodes, UnusedTrackLeavesThemToItsChannel) {
    ZmdSong song;
    song.tracks.push_back({0x7FFF, 0, "FF", ""});
    song.tracks.push_back({0x8000, 0, "3C 01 01 64 FF", ""});
    std::string csv = midiToCsv(convertWithMidforge(assembleZmd(song), {"-i0"}));
    // The left-out track takes no number in the csv: the song's second track appears as track 2.
    EXPECT_NE(csv.find("2, 0, Control_c, 0, 6, 12\n"), std::string::npos) << csv;
}

TEST(Loops, DefaultExpansionEndsInAFadeOut) {
    MidforgeRun run;
    // C5 and F5 enclose the loop body, a note 60 that lasts 0x40 = 64 ticks. Note 62 (3E) stands
    // behind the loop end and is reached only if the song leaves the loop.
    std::string csv = midiToCsv(convertWithMidforge(
        oneTrackSong("90 64 C5 01 00 3C 40 40 64 F5 00 00 00 00 3E 40 40 64 FF"), {"-f127"}, &run));
    ASSERT_EQ(run.exitCode, 0);
    int notes = 0;
    std::string lastVolume;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        // Velocity 100 is part of the pattern because a release is also printed as Note_on_c, with
        // velocity 0, and must not be counted.
        if (line.find("Note_on_c, 0, 60, 100") != std::string::npos)
            ++notes;
        if (line.find("Control_c, 0, 7,") != std::string::npos)
            lastVolume = line;
        EXPECT_EQ(line.find("Note_on_c, 0, 62, 100"), std::string::npos)
            << "the song ends in the loop";
    }
    // Two expansions, then the body again while the song fades out (32512 per tick).
    EXPECT_EQ(notes, 2 + 5);
    EXPECT_NE(lastVolume.find(", 0"), std::string::npos) << lastVolume;
}

// Each track's end: "track, tick of its end, notes still sounding there".
std::string trackEnds(const std::string& csv) {
    // The key is "track,channel,note". A Note_on_c with a velocity above 0 adds one and velocity 0
    // takes one away, so a balanced note is back at 0.
    std::map<std::string, int> sounding;
    std::string ends;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ',')) {
            // midicsv puts a space behind each comma; it is cut off here so that fields compare
            // equal to bare words and numbers.
            size_t start = field.find_first_not_of(' ');
            fields.push_back(start == std::string::npos ? "" : field.substr(start));
        }
        if (fields.size() >= 6 && fields[2] == "Note_on_c")
            sounding[fields[0] + "," + fields[3] + "," + fields[4]] +=
                atoi(fields[5].c_str()) > 0 ? 1 : -1;
        if (fields.size() >= 3 && fields[2] == "End_track") {
            int notes = 0;
            // The comma in the prefix keeps track 1 from also counting the notes of tracks 10, 11
            // and so on. The sum is taken when the End_track line arrives, after all events of
            // that track.
            for (const auto& entry : sounding)
                if (entry.first.rfind(fields[0] + ",", 0) == 0)
                    notes += entry.second;
            ends += fields[0] + " " + fields[1] + " " + std::to_string(notes) + "\n";
        }
    }
    return ends;
}

// A plain note, a note held through every pass (gate FF FF) and a chord
// sound when the song fade completes and ends the tracks: they are released
// at the tracks' end, which stays where the fade puts it.
TEST(Loops, SongFadeReleasesTheNotesOfTheTracksItEnds) {
    // The three song tracks use channels 0, 1 and 2 with loop bodies of the same 64 ticks, so they
    // all meet the end of the fade at the same place in a pass.
    ZmdSong song;
    song.tracks.push_back({0x8000, 0, "90 64 C5 01 00 3C 40 40 64 F5 00 00 00 00 FF", ""});
    song.tracks.push_back({0x8000, 1, "90 64 C5 01 00 3E 40 FF FF 64 F5 00 00 00 00 FF", ""});
    song.tracks.push_back(
        {0x8000, 2, "90 64 C5 01 00 40 00 80 00 64 43 40 40 64 F5 00 00 00 00 FF", ""});
    MidforgeRun run;
    std::string csv = midiToCsv(convertWithMidforge(assembleZmd(song), {"-f127"}, &run));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The first line is the conductor, which ends at tick 0. Six passes take 6 × 64 = 384 ticks,
    // so tick 386 lies two ticks into the seventh, where the notes still sound and need their
    // release.
    EXPECT_EQ(trackEnds(csv), "1 0 0\n2 386 0\n3 386 0\n4 386 0\n") << csv;
}

// One faulty song: data is its only track and common its common area. err is the whole expected
// text of standard error, so an empty string demands that nothing is reported.
struct FaultCase {
    const char* name;
    std::string data;
    std::string common;
    std::vector<std::string> switches;
    int exitCode;
    std::string err;
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

// Data the compiler never writes: a clear message and exit code, or a sound
// conversion, never a crash.
TEST_P(FaultTest, EndsCleanly) {
    const FaultCase& c = GetParam();
    MidforgeRun run;
    std::string smf = convertWithMidforge(oneTrackSong(c.data, c.common), c.switches, &run);
    // platformExitCode maps the code in the table to the one seen on the platform, so the table
    // holds the program's own numbers.
    EXPECT_EQ(run.exitCode, platformExitCode(c.exitCode));
    EXPECT_EQ(run.err, c.err);
    // Only a conversion that succeeds has a result to read. End_of_file is midicsv's last line, so
    // finding it shows that the reader got through the whole image.
    if (c.exitCode == 0)
        EXPECT_NE(midiToCsv(smf).find("End_of_file"), std::string::npos);
}

std::string manyWaveforms(int count) {
    std::string common;
    for (int i = 0; i < count; ++i) {
        char number[8];
        // The number is written high byte first: i = 256 gives "01 00". A count of 257 therefore
        // defines the numbers 0 to 256. The caller adds the FF that ends the common area.
        snprintf(number, sizeof number, "%02X %02X", i >> 8, i & 0xFF);
        // number, 2 data bytes, kind, loop start, loop end, value, unused, no comment, padding, one sample
        common += std::string("1C ") + number +
                  " 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 " +
                  ((i % 2 == 0) ? "00 " : "") + "00 01 ";
    }
    return common;
}

// The waveform messages name the number without its top bit, plus 8: 80 05 gives 5 + 8 = 13, 81 00
// gives 256 + 8 = 264, and FF FF gives 32767 + 8 = 32775. In the 264 case number 256 is defined in
// the common area, yet is still reported as unknown. TempoZero only warns and exits with 0. In
// SongThatDoesNotEnd each pass rests 0x200 = 512 ticks and jumps back, so the length limit has to
// stop it.
const FaultCase kFaultCases[] = {
    {"BendRangeZero",
     "A5 00 B9 00 40 E1 C0 00 40 00 40 9E 01 3C 08 80 00 64 3E 08 08 64 84 3C 40 08 08 80 FF",
     "",
     {},
     0,
     ""},
    {"TimerValuesWithoutTempo", "C1 00 00 3C 01 01 64 FF", "", {}, 0, ""},
    {"TimerBBoundary", "C1 01 00 3C 01 01 64 FF", "", {"-t1"}, 0, SJIS_TIMER_B},
    {"TempoZero",
     "C3 00 00 3C 01 01 64 FF",
     "",
     {},
     0,
     "Warning: tempo value(0) must be in between 30 to 300.\n"},
    {"KeySplitOfNineEntries",
     "DE 89 00 10 00 00 00 01 00 10 00 00 00 01 00 10 00 00 00 01 00 10 00 00 00 01 00 10 00 00 00 "
     "01 00 10 00 00 "
     "00 01 00 10 00 00 00 01 00 10 00 00 00 01 00 10 00 00 00 01 3C 01 01 64 FF",
     "",
     {},
     0,
     ""},
    {"UnregisteredWaveform", "3C 01 01 64 B0 80 05 FF", "", {}, 9, SJIS_UNKNOWN_WAVE("13")},
    {"UnregisteredArccWaveform", "3C 01 01 64 C9 00 80 05 FF", "", {}, 9, SJIS_UNKNOWN_WAVE("13")},
    {"WaveformBeyondTheSlots",
     "C9 00 81 00 3C 01 01 64 FF",
     manyWaveforms(257) + "FF",
     {},
     9,
     SJIS_UNKNOWN_WAVE("264")},
    {"WaveformNumberAboveTheTable",
     "B0 FF FF 3C 01 01 64 FF",
     "",
     {},
     9,
     SJIS_UNKNOWN_WAVE("32775")},
    {"TimeSignatureWithoutDenominator",
     "C5 05 02 04 00 3C 01 01 64 FF",
     "",
     {},
     2,
     "song.zmd: broken ZMD data at offset 0x68.\n"},
    {"RepeatEndWithoutStart",
     "3C 01 01 64 CE 00 00 00 00 FF",
     "",
     {},
     2,
     "song.zmd: broken ZMD data at offset 0x69.\n"},
    {"JumpOutsideTheFile",
     "3C 01 01 64 D5 FF FF 7F 00 00 00 FF",
     "",
     {},
     2,
     "song.zmd: broken ZMD data at offset 0x7F000064.\n"},
    {"SongThatDoesNotEnd",
     "D3 00 00 00 00 00 again: 80 82 00 82 00 D4 00 >again FF",
     "",
     {},
     2,
     "Error: the song is too long to convert.\n"},
    {"ChannelOutsideTheTables", "CC 00 05 FF FF 3C 01 01 64 FF", "", {}, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, FaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             // The name becomes part of the test's name, so a new row needs one
                             // that is unique and made of letters, digits or underscores.
                             return info.param.name;
                         });

}  // namespace
