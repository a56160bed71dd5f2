// The format 1 to format 0 merge, on format-1 files built with csvmidi.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "midforge/smf_merge.h"
#include "midforge/tracked_memory.h"
#include "tests/midforge/midforge_runner.h"
#include "tests/midforge/writer_harness.h"

namespace {

// Merges the format-1 file of `csv` in process; returns midicsv's text of the result.
std::string mergedCsv(const std::string& csv) {
    std::string input = csvToMidi(csv);
    // An empty input mostly means that csvmidi could not run. ASSERT cannot be used here, as it
    // needs a function returning void.
    EXPECT_FALSE(input.empty());
    mmInit();
    uint32_t size = static_cast<uint32_t>(input.size());
    uint8_t* image = static_cast<uint8_t*>(malloc(size));
    memcpy(image, input.data(), size);
    uint8_t* merged = smf1to0(image, size);
    std::string result(reinterpret_cast<char*>(merged), size);
    free(merged);
    // Checked before mmFreeAll, so that it tells what the merge itself left tracked and not what
    // the cleanup removed.
    EXPECT_EQ(mmTrackedCount(), 0u);
    mmFreeAll();
    return midiToCsv(result);
}

// Both texts are in midicsv's form, with absolute ticks in the second column. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores and must be unique.
struct MergeCase {
    const char* name;
    std::string input;
    std::string merged;
};

class MergeTest : public ::testing::TestWithParam<MergeCase> {};

// Compares the whole text, so the order of events at the same tick and each added prefix or port
// event count too.
TEST_P(MergeTest, MergesInTimeOrder) {
    EXPECT_EQ(mergedCsv(GetParam().input), GetParam().merged);
}

// Ends of tracks after the first become an empty cue point behind a channel prefix, and one
// End_track stays at the latest tick: ends at 100, 200 and 300 give three cue points and an end at
// 300. At equal ticks a track's events stay together, though not always in track order: at tick 10
// of the first case, track 3 comes before track 2. A port event appears when a channel event needs
// another port: in the second case port 0 returns at tick 5 and port 1 at tick 7, while the text
// at tick 6 gets only a channel prefix.
const MergeCase kMergeCases[] = {
    {"EventsAtTheSameTick",
     "0, 0, Header, 1, 3, 48\n"
     "1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n"
     "2, 0, Start_track\n2, 0, Note_on_c, 0, 60, 100\n2, 10, Note_on_c, 0, 60, 0\n2, 10, "
     "Note_on_c, 0, 62, 100\n"
     "2, 20, End_track\n"
     "3, 0, Start_track\n3, 0, Note_on_c, 1, 40, 100\n3, 10, Note_on_c, 1, 40, 0\n3, 10, "
     "Note_on_c, 1, 41, 100\n"
     "3, 20, End_track\n"
     "0, 0, End_of_file\n",
     "0, 0, Header, 0, 1, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Channel_prefix, 0\n"
     "1, 0, Tempo, 500000\n"
     "1, 0, MIDI_port, 0\n"
     "1, 0, Note_on_c, 0, 60, 100\n"
     "1, 0, Note_on_c, 1, 40, 100\n"
     "1, 10, Note_on_c, 1, 40, 0\n"
     "1, 10, Note_on_c, 1, 41, 100\n"
     "1, 10, Note_on_c, 0, 60, 0\n"
     "1, 10, Note_on_c, 0, 62, 100\n"
     "1, 20, Channel_prefix, 0\n"
     "1, 20, Cue_point_t, \"\"\n"
     "1, 20, Channel_prefix, 1\n"
     "1, 20, Cue_point_t, \"\"\n"
     "1, 20, End_track\n"
     "0, 0, End_of_file\n"},
    {"PortsAndSignatures",
     "0, 0, Header, 1, 3, 48\n"
     "1, 0, Start_track\n1, 0, Time_signature, 4, 2, 24, 8\n1, 0, End_track\n"
     "2, 0, Start_track\n2, 0, Note_on_c, 3, 60, 100\n2, 5, Note_on_c, 3, 60, 0\n2, 30, End_track\n"
     "3, 0, Start_track\n3, 0, MIDI_port, 1\n3, 1, Note_on_c, 4, 40, 100\n3, 6, Text_t, \"x\"\n"
     "3, 7, Note_on_c, 4, 40, 0\n3, 8, End_track\n"
     "0, 0, End_of_file\n",
     "0, 0, Header, 0, 1, 48\n"
     "1, 0, Start_track\n"
     "1, 0, Channel_prefix, 0\n"
     "1, 0, Time_signature, 4, 2, 24, 8\n"
     "1, 0, MIDI_port, 0\n"
     "1, 0, Note_on_c, 3, 60, 100\n"
     "1, 0, Channel_prefix, 0\n"
     "1, 0, MIDI_port, 1\n"
     "1, 1, Note_on_c, 4, 40, 100\n"
     "1, 5, MIDI_port, 0\n"
     "1, 5, Note_on_c, 3, 60, 0\n"
     "1, 6, Channel_prefix, 4\n"
     "1, 6, Text_t, \"x\"\n"
     "1, 7, MIDI_port, 1\n"
     "1, 7, Note_on_c, 4, 40, 0\n"
     "1, 8, Channel_prefix, 4\n"
     "1, 8, Cue_point_t, \"\"\n"
     "1, 30, Channel_prefix, 3\n"
     "1, 30, Cue_point_t, \"\"\n"
     "1, 30, End_track\n"
     "0, 0, End_of_file\n"},
    {"TrackEndsBecomeCuePoints",
     "0, 0, Header, 1, 4, 48\n"
     "1, 0, Start_track\n1, 0, End_track\n"
     "2, 0, Start_track\n2, 100, End_track\n"
     "3, 0, Start_track\n3, 200, End_track\n"
     "4, 0, Start_track\n4, 300, End_track\n"
     "0, 0, End_of_file\n",
     "0, 0, Header, 0, 1, 48\n"
     "1, 0, Start_track\n"
     "1, 100, Channel_prefix, 0\n"
     "1, 100, Cue_point_t, \"\"\n"
     "1, 200, Channel_prefix, 0\n"
     "1, 200, Cue_point_t, \"\"\n"
     "1, 300, Channel_prefix, 0\n"
     "1, 300, Cue_point_t, \"\"\n"
     "1, 300, End_track\n"
     "0, 0, End_of_file\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, MergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const ::testing::TestParamInfo<MergeCase>& info) {
                             return info.param.name;
                         });

// A length of 200 no longer fits the seven bits of one length byte; the file stores it as 0x81
// 0x48 (1 * 128 + 72). Text up to 127 characters would not reach the two-byte case.
TEST(Merge, LongTextIsCopiedWhole) {
    std::string text(200, 'a');
    std::string csv = mergedCsv("0, 0, Header, 1, 2, 48\n1, 0, Start_track\n1, 0, End_track\n"
                                "2, 0, Start_track\n2, 0, Text_t, \"" +
                                text +
                                "\"\n2, 0, End_track\n"
                                "0, 0, End_of_file\n");
    // The quotes on both sides belong to the search, so a shortened or lengthened text is not
    // found.
    EXPECT_NE(csv.find("Text_t, \"" + text + "\""), std::string::npos) << csv;
}

// Formats 0 and 2 must be refused with exit code 1 and exactly this message, which has no line
// end. The input is otherwise a plain file with one empty track, so the format number is what sets
// it apart.
TEST(Merge, OnlyFormatOneIsMerged) {
    for (const char* format : {"0", "2"}) {
        std::string input =
            csvToMidi(std::string("0, 0, Header, ") + format +
                      ", 1, 48\n1, 0, Start_track\n1, 0, End_track\n0, 0, End_of_file\n");
        mmInit();
        uint32_t size = static_cast<uint32_t>(input.size());
        uint8_t* image = static_cast<uint8_t*>(malloc(size));
        memcpy(image, input.data(), size);
        // captureRun hands back the exit code and error text of the call, so the refusal can be
        // checked here and the loop can go on to the next format.
        CapturedRun run = captureRun([&] { smf1to0(image, size); });
        // The refused image still belongs to the test, which therefore frees it itself.
        free(image);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "this is not format1 file.");
    }
}

}  // namespace
