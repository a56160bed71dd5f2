// Real Z-MUSIC songs made by the real compiler (read from the shared data
// folder when it exists): every one converts, and the result follows its
// source in tracks, channels and tempo.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "tests/midforge/midforge_runner.h"

namespace {

struct RealSong {
    const char* path;  // below the zmd folder
    int tracks;
    int tempoMicroseconds;      // first tempo event; 0: none
    std::vector<int> channels;  // MIDI channel of each track's notes, when checked
    // Note-ons left without a note-off at their track's end with the default
    // switches: only the one-shot notes that have no slot (command 0xB2).
    int soundingAtEnd = 0;
};

const RealSong kRealSongs[] = {
    {"otokodama/EY11_.ZMD", 8, 500000, {}},
    {"otokodama/PN.ZMD", 8, 370370, {}},
    {"otokodama/PT033MK.ZMD", 8, 500000, {}},
    {"otokodama/PT042MK.ZMD", 8, 500000, {}},
    {"otokodama/PT045MK.ZMD", 8, 500000, {}},
    {"otokodama/SB.ZMD", 8, 307692, {}},
    {"zmusic2_manual/M14_L2.ZMD", 10, 480000, {0, 1, 2, 3, 4, 9, 9, 9, 9, 9}, 3},
    {"zmusic3_manual_examples/ZM05_SLOT.ZMD", 2, 500000, {}},
    {"zmusic3_manual_examples/ZM14_L3.ZMD", 1, 500000, {}},
    {"zmusic3_manual_examples/ZM14_L7.ZMD", 2, 500000, {}},
    {"zmusic3_omake/68SND.ZMD", 0, 0, {}},
    {"zmusic3_omake/VIP.ZMD", 0, 0, {}},
};

struct CsvSummary {
    bool complete = false;
    int format = -1;
    int tracks = 0;
    int firstTempo = 0;
    std::map<int, int> notesPerTrack;       // note-ons with a velocity
    std::map<int, std::set<int>> channels;  // channels of each track's notes
    int soundingAtEnd = 0;                  // note-ons without a note-off at the track's end
};

CsvSummary summarize(const std::string& csv) {
    CsvSummary summary;
    std::map<std::string, int> sounding;  // "track,channel,note"
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, ',')) {
            size_t start = field.find_first_not_of(' ');
            fields.push_back(start == std::string::npos ? "" : field.substr(start));
        }
        if (fields.size() < 3)
            continue;
        int track = atoi(fields[0].c_str());
        const std::string& kind = fields[2];
        if (kind == "Header" && fields.size() >= 5) {
            summary.format = atoi(fields[3].c_str());
            summary.tracks = atoi(fields[4].c_str());
        } else if (kind == "Tempo" && summary.firstTempo == 0) {
            summary.firstTempo = atoi(fields[3].c_str());
        } else if (kind == "Note_on_c" && fields.size() >= 6 && atoi(fields[5].c_str()) > 0) {
            ++summary.notesPerTrack[track];
            summary.channels[track].insert(atoi(fields[3].c_str()));
            ++sounding[fields[0] + "," + fields[3] + "," + fields[4]];
        } else if ((kind == "Note_on_c" || kind == "Note_off_c") && fields.size() >= 6) {
            int& count = sounding[fields[0] + "," + fields[3] + "," + fields[4]];
            if (count > 0)
                --count;
        } else if (kind == "End_track") {
            for (const auto& entry : sounding)
                if (entry.first.rfind(fields[0] + ",", 0) == 0)
                    summary.soundingAtEnd += entry.second;
        } else if (kind == "End_of_file") {
            summary.complete = true;
        }
    }
    return summary;
}

std::string songPath(const char* path) {
    const char* shared = getenv("ORVAN_SHARED_DATA");
    return joinPath(joinPath(shared ? shared : "", "zmd"), path);
}

class RealSongTest : public ::testing::TestWithParam<RealSong> {};

TEST_P(RealSongTest, ConvertsInBothFormatsFollowingItsSource) {
    const RealSong& song = GetParam();
    std::string zmd = readFile(songPath(song.path));
    if (zmd.empty())
        GTEST_SKIP() << "no shared song at " << songPath(song.path);
    std::vector<uint8_t> bytes(zmd.begin(), zmd.end());

    MidforgeRun run;
    std::string smf = convertWithMidforge(bytes, {}, &run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    CsvSummary one = summarize(midiToCsv(smf));
    ASSERT_TRUE(one.complete);
    EXPECT_EQ(one.format, 1);
    EXPECT_EQ(one.tracks, song.tracks + 1);
    EXPECT_EQ(one.firstTempo, song.tempoMicroseconds);
    int notes = 0;
    for (int track = 2; track <= song.tracks + 1; ++track) {
        EXPECT_GT(one.notesPerTrack[track], 0) << "track " << track - 1 << " is empty";
        notes += one.notesPerTrack[track];
    }
    EXPECT_EQ(one.soundingAtEnd, song.soundingAtEnd);
    for (size_t i = 0; i < song.channels.size(); ++i)
        EXPECT_EQ(one.channels[static_cast<int>(i) + 2], std::set<int>{song.channels[i]})
            << "track " << i + 1;

    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{"-l0"}, {"-l255"}, {"-v2"}}) {
        std::string other = convertWithMidforge(bytes, switches, &run);
        ASSERT_EQ(run.exitCode, 0) << switches[0] << ": " << run.err;
        EXPECT_TRUE(summarize(midiToCsv(other)).complete) << switches[0];
    }

    std::string merged = convertWithMidforge(bytes, {"-z0"}, &run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    CsvSummary zero = summarize(midiToCsv(merged));
    ASSERT_TRUE(zero.complete);
    EXPECT_EQ(zero.format, 0);
    EXPECT_EQ(zero.tracks, 1);
    EXPECT_EQ(zero.notesPerTrack[1], notes);
}

// "An old picture" for SC-55: the MIDI song of the set, checked against its
// MML source track by track.
TEST(RealMidiSong, ProgramsControllersNotesAndLoopFollowTheSource) {
    std::string zmd = readFile(songPath("zmusic2_manual/M14_L2.ZMD"));
    if (zmd.empty())
        GTEST_SKIP() << "no shared songs here";
    std::vector<uint8_t> bytes(zmd.begin(), zmd.end());
    std::string csv = midiToCsv(convertWithMidforge(bytes, {}));
    auto has = [&](const std::string& line) { return csv.find(line + "\n") != std::string::npos; };
    // (t1) @i$41,$10,$42 @e70,70 @30 v10 @p40 r16 [do] then the chord 'e-a-<d-' at o2.
    EXPECT_TRUE(has("2, 0, Control_c, 0, 91, 70"));
    EXPECT_TRUE(has("2, 0, Control_c, 0, 93, 70"));
    EXPECT_TRUE(has("2, 0, Program_c, 0, 29"));
    EXPECT_TRUE(has("2, 0, Control_c, 0, 7, 80"));
    EXPECT_TRUE(has("2, 0, Control_c, 0, 10, 40"));
    EXPECT_TRUE(has("2, 12, Note_on_c, 0, 39, 99"));
    EXPECT_TRUE(has("2, 12, Note_on_c, 0, 44, 99"));
    EXPECT_TRUE(has("2, 12, Note_on_c, 0, 49, 99"));
    // (t2) @e80,60 @36 v15; (t3) @49 v10 @p99 @k-8 (a detune of -8/64 semitone).
    EXPECT_TRUE(has("3, 0, Program_c, 1, 35"));
    EXPECT_TRUE(has("3, 0, Control_c, 1, 7, 120"));
    EXPECT_TRUE(has("3, 0, Control_c, 1, 93, 60"));
    EXPECT_TRUE(has("4, 0, Program_c, 2, 48"));
    EXPECT_TRUE(has("4, 0, Control_c, 2, 10, 99"));
    EXPECT_TRUE(has("4, 0, Pitch_bend_c, 2, 8107"));
    // (t4) @p54 then @63 at the melody; (t7) drums on channel 10 with @1 v16.
    EXPECT_TRUE(has("5, 0, Control_c, 3, 10, 54"));
    EXPECT_TRUE(has("5, 12, Program_c, 3, 62"));
    EXPECT_TRUE(has("7, 0, Program_c, 9, 0"));
    EXPECT_TRUE(has("7, 12, Control_c, 9, 7, 127"));
    // [do]..[loop] expands twice and ends in a fade-out of every voiced track.
    for (int track : {2, 3, 4}) {
        std::string last;
        std::istringstream lines(csv);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind(std::to_string(track) + ", ", 0) == 0 &&
                line.find("Control_c") != std::string::npos &&
                line.find(", 7, ") != std::string::npos)
                last = line;
        EXPECT_EQ(last.substr(last.size() - 3), ", 0") << "track " << track - 1 << ": " << last;
    }
    // -L255 marks the loop instead: FF 7F 02 58 00 at [do], 58 01 at [loop].
    std::string marked = midiToCsv(convertWithMidforge(bytes, {"-l255"}));
    EXPECT_NE(marked.find("Sequencer_specific, 2, 88, 0"), std::string::npos);
    EXPECT_NE(marked.find("Sequencer_specific, 2, 88, 1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Shared, RealSongTest, ::testing::ValuesIn(kRealSongs),
                         [](const ::testing::TestParamInfo<RealSong>& info) {
                             std::string name = info.param.path;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
