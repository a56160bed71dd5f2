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
    int tempoMicroseconds;  // first tempo event; 0: none
    std::vector<int> channels;  // MIDI channel of each track's notes, when checked
};

const RealSong kRealSongs[] = {
    {"otokodama/EY11_.ZMD", 8, 500000, {}},
    {"otokodama/PN.ZMD", 8, 370370, {}},
    {"otokodama/PT033MK.ZMD", 8, 500000, {}},
    {"otokodama/PT042MK.ZMD", 8, 500000, {}},
    {"otokodama/PT045MK.ZMD", 8, 500000, {}},
    {"otokodama/SB.ZMD", 8, 307692, {}},
    {"zmusic2_manual/M14_L2.ZMD", 10, 480000, {0, 1, 2, 3, 4, 9, 9, 9, 9, 9}},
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
    std::map<int, int> notesPerTrack;        // note-ons with a velocity
    std::map<int, std::set<int>> channels;  // channels of each track's notes
};

CsvSummary summarize(const std::string& csv) {
    CsvSummary summary;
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
        if (fields.size() < 3) continue;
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
    if (zmd.empty()) GTEST_SKIP() << "no shared songs here";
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
    for (size_t i = 0; i < song.channels.size(); ++i)
        EXPECT_EQ(one.channels[static_cast<int>(i) + 2], std::set<int>{song.channels[i]}) << "track " << i + 1;

    std::string merged = convertWithMidforge(bytes, {"-z0"}, &run);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    CsvSummary zero = summarize(midiToCsv(merged));
    ASSERT_TRUE(zero.complete);
    EXPECT_EQ(zero.format, 0);
    EXPECT_EQ(zero.tracks, 1);
    EXPECT_EQ(zero.notesPerTrack[1], notes);
}

INSTANTIATE_TEST_SUITE_P(Shared, RealSongTest, ::testing::ValuesIn(kRealSongs),
                         [](const ::testing::TestParamInfo<RealSong>& info) {
                             std::string name = info.param.path;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
