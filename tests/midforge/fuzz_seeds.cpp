// Writes the seed corpus of the conversion fuzz target: fixture songs made
// with the ZMD assembler, each with a switch byte behind it, and the shared
// real songs when they are present. Arguments: the seed and corpus folders.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/midforge/zmd_assembler.h"

namespace {

// The bytes come by value because one assembled song is written several times: each call adds its
// switch byte to its own copy. That byte has to be last, where the fuzz target looks for it.
void writeSeed(const std::string& folder, const std::string& name, std::vector<uint8_t> bytes,
               uint8_t switches) {
    bytes.push_back(switches);
    std::string path = folder + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    // A seed that cannot be opened is skipped without a message, and the others are still written.
    if (!file)
        return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// A file that cannot be opened gives an empty vector, which main takes to mean that the song is
// not there.
std::vector<uint8_t> readAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    // An int, because EOF has to differ from a data byte of 0xFF.
    int c;
    while ((c = fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

// Puts the tracks on port 0 and on channels 0, 1, 2 and so on in list order, each with the same
// name.
ZmdSong song(const std::string& common, std::vector<std::string> tracks) {
    ZmdSong song;
    song.common = common;
    uint16_t channel = 0;
    for (const std::string& data : tracks)
        song.tracks.push_back({0x8000, channel++, data, "name"});
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    std::string folder = argv[1];
    // The results are ignored, so folders that already exist are fine. Only the last part of a
    // path is created. Seeds go to the first folder; the second is just made ready.
    mkdir(argv[1], 0755);
    mkdir(argv[2], 0755);
    const std::vector<ZmdSong> songs = {
        song("", {"3C 30 30 64 80 18 18 3C 18 80 00 64 3E 18 0C 64 FF"}),
        song("40 \"Title\" 0D 00 08 00 64 4C 00 00 00 3C 34 00 00 00 00 00 04 F0 41 10 F7 30 01 FF",
             {"3C 00 80 00 64 40 00 80 00 64 43 30 30 64 FF",
              "93 64 3C 0C 0C C5 3C 0C FF FF 80 0C 06 FF"}),
        song("",
             {"C5 01 00 3C 10 10 64 F5 00 00 00 00 FF", "C5 01 00 40 08 08 64 F5 00 00 00 00 FF"}),
        song("", {"90 88 A0 40 A5 02 B8 10 00 C3 00 5A C7 00 05 C6 01 02 CA 41 10 42 F3 41 00 00 "
                  "00 00 02 40 00 3C 08 08 "
                  "64 FF"}),
        song("", {"CD 00 02 00 00 start: 3C 04 04 64 CE <start FF"}),
        song("", {"F6 01 C0 00 02 00 08 3C 10 10 64 40 10 10 64 84 3C 40 10 10 80 FF"}),
        song("", {"95 00 E2 01 01 00 20 E3 01 00 08 E4 00 01 00 04 3C 40 40 64 FF"}),
    };
    // Bits as in the fuzz target: none, -z0, -v2, -l0, -l255, and 0x30 for -s with -i. Seven songs
    // with six sets each give fixture_0 to fixture_41.
    uint8_t switchSets[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x30};
    int index = 0;
    for (const ZmdSong& song : songs) {
        std::vector<uint8_t> bytes = assembleZmd(song);
        for (uint8_t switches : switchSets)
            writeSeed(folder, "fixture_" + std::to_string(index++), bytes, switches);
    }
    // May be unset; the loop below then stops before it builds a path from it.
    const char* shared = getenv("ORVAN_SHARED_DATA");
    const char* realSongs[] = {"otokodama/EY11_.ZMD", "zmusic2_manual/M14_L2.ZMD",
                               "zmusic3_manual_examples/ZM05_SLOT.ZMD",
                               "zmusic3_manual_examples/ZM14_L7.ZMD"};
    int sharedSongs = 0;
    for (const char* name : realSongs) {
        if (!shared)
            break;
        std::vector<uint8_t> bytes = readAll(std::string(shared) + "/zmd/" + name);
        if (!bytes.empty()) {
            // The index runs on from the fixtures, and these songs get no switches.
            writeSeed(folder, "song_" + std::to_string(index++), bytes, 0);
            ++sharedSongs;
        }
    }
    if (!sharedSongs)
        printf("no shared songs in %s/zmd: the seeds are the fixtures only\n",
               shared ? shared : "(unset)");
    return 0;
}
