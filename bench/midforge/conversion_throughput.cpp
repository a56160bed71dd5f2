// Conversion throughput of midforge: MB of ZMD converted per second, on a
// generated song of eight long tracks with notes, chords, rests, volume,
// pan, bends and tempo changes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "midforge/conversion.h"
#include "midforge/crt_random.h"
#include "midforge/switch_table.h"
#include "midforge/tracked_memory.h"

namespace {

// Builds a ZMD song in memory and times convertZmd on it over three rounds. generateSong lays out
// the header, the track table and then the tracks from trackData, with numbers written high byte
// first by put16 and put32. Offsets in the song are relative to the end of the field that holds
// them, so the table and the data must be written in the same order. Every round sets up the
// converter's memory, switches and random seed again, and only the conversion is timed.
void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

std::vector<uint8_t> trackData(int track, int phrases) {
    std::vector<uint8_t> data = {0xC7, 0x00, static_cast<uint8_t>(track), 0x90, 0x8C, 0xA0, 0x40};
    for (int i = 0; i < phrases; ++i) {
        // The base note runs from 36 to 83, so the highest note of a phrase (base + 12) is 95 and
        // stays below 0x80. Track 1, phrase 10: (70 + 5) % 48 = 27, which gives 63.
        uint8_t base = static_cast<uint8_t>(36 + (i * 7 + track * 5) % 48);
        // A chord of three notes, a bend, two short notes, a rest and a volume change.
        const uint8_t phrase[] = {base,
                                  0x00,
                                  0x80,
                                  0x00,
                                  0x64,
                                  static_cast<uint8_t>(base + 4),
                                  0x00,
                                  0x80,
                                  0x00,
                                  0x64,
                                  static_cast<uint8_t>(base + 7),
                                  0x18,
                                  0x14,
                                  0x70,
                                  0xB8,
                                  0x00,
                                  static_cast<uint8_t>(i & 0x3F),
                                  static_cast<uint8_t>(base + 12),
                                  0x0C,
                                  0x0A,
                                  0xC5,
                                  static_cast<uint8_t>(base + 11),
                                  0x0C,
                                  0x0A,
                                  0x80,
                                  0x80,
                                  0x0C,
                                  0x0C,
                                  0x90,
                                  static_cast<uint8_t>(0x80 + (i % 17)),
                                  0xA0,
                                  static_cast<uint8_t>(i & 0x7F)};
        // A phrase is 32 bytes, so 20,000 of them make 640,000 bytes per track.
        data.insert(data.end(), phrase, phrase + sizeof phrase);
        // Tempo changes go into the first track alone, one every 64 phrases: phrase 64 sets 114.
        if (track == 0 && i % 64 == 0)
            data.insert(data.end(), {0xC3, 0x00, static_cast<uint8_t>(100 + i % 50)});
    }
    data.push_back(0xFF);
    return data;
}

std::vector<uint8_t> generateSong(int tracks, int phrases) {
    std::vector<uint8_t> song = {0x1A, 'Z', 'm', 'u', 'S', 'i', 'C', 0x30};
    put32(song, 0);
    // Counted from byte 16, where this field ends, to the table at byte 80.
    put32(song, 80 - 16);  // the track table follows the header
    // The resize calls fill with zeros up to the fixed position of the next part. What is written
    // before each one must not pass that position, or it would be cut off.
    song.resize(48, 0);
    put16(song, 0x0404);
    put16(song, 0);
    put16(song, 0);
    put16(song, 192);
    put16(song, 120);
    song.resize(80, 0);
    std::vector<std::vector<uint8_t>> data;
    for (int t = 0; t < tracks; ++t)
        data.push_back(trackData(t, phrases));
    uint32_t tablePos = 80;
    // The data starts after the 2-byte count and a 16-byte entry per track: with 8 tracks at 80 +
    // 2 + 128 = 210.
    uint32_t pos = tablePos + 2 + 16 * tracks;
    // The table stores the number of tracks less one, so tracks must be at least 1.
    put16(song, static_cast<uint32_t>(tracks - 1));
    for (int t = 0; t < tracks; ++t) {
        uint32_t entry = static_cast<uint32_t>(song.size());
        song.insert(song.end(), {0, 0, 0, 0});
        put16(song, 0x8000 + t / 16);
        put16(song, static_cast<uint32_t>(t % 16));
        // The offset field sits 8 bytes into the entry and is 4 long, hence entry + 12. For track
        // 0 of 8 the entry is at 82 and the data at 210, which gives 210 - 94 = 116.
        put32(song, pos - (entry + 8 + 4));
        put32(song, 0);
        // Moves on by the track's size, which holds only while the loop below appends the tracks
        // in table order and without gaps.
        pos += static_cast<uint32_t>(data[t].size());
    }
    for (const auto& d : data)
        song.insert(song.end(), d.begin(), d.end());
    return song;
}

}  // namespace

int main() {
    // About 4.88 MB: eight tracks of some 640,000 bytes each.
    std::vector<uint8_t> song = generateSong(8, 20000);
    const uint8_t marker[6] = {0x0D, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF};
    double totalSeconds = 0;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        mmInit();
        resetSwitchTables();
        // Set after the reset and in each round, so that every conversion starts from the same
        // switches and seed.
        switchValue('f') = 20;
        switchValue('t') = 0;
        switchValue('x') = 0;
        crtSrand(0);
        uint32_t size = static_cast<uint32_t>(song.size());
        // A fresh copy each round: whatever the conversion does to its buffer cannot reach the
        // next one. The 6 extra bytes hold the marker, which is part of the size passed on but not
        // of the megabytes reported.
        uint8_t* source = static_cast<uint8_t*>(mmMalloc(size + 6, "zbuf"));
        memcpy(source, song.data(), size);
        memcpy(source + size, marker, 6);
        auto start = std::chrono::steady_clock::now();
        uint32_t imageSize = 0;
        uint8_t* image = convertZmd(source, size + 6, "bench.zmd", imageSize);
        totalSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The image is released with free on its own, before mmFreeAll ends the round.
        free(image);
        mmFreeAll();
    }
    double megabytes = static_cast<double>(song.size()) * rounds / (1024.0 * 1024.0);
    printf("midforge_conversion_throughput: %.2f MB/s\n", megabytes / totalSeconds);
    printf("midforge_song_size: %.2f MB\n", static_cast<double>(song.size()) / (1024.0 * 1024.0));
    return 0;
}
