// Mutated Sherry WRD scripts through the whole interpreter: Open (header,
// due times, picture files) and the worker thread running every record with
// the song far ahead. Shared by the unit test (a few hundred scripts) and the
// bench (ten thousand). Deterministic for a seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gix/files/safe_name.h"
#include "playback/play_status.h"
#include "swrd_test_support.h"

// RunSwrdFuzz mutates a fresh copy of SwrdFuzzSeed's script for each round, serves it with one
// picture from a memory folder, and plays it on a worker thread if Open accepts it. The counters
// here add up over the whole run. The first four fields count scripts or names as stated;
// leakedFiles goes up by one per script, however many files stayed open.
struct SwrdFuzzResult {
    uint32_t scripts = 0;
    uint32_t opened = 0;
    // Names asked of the folder that are not plain names inside it.
    uint32_t outsideNames = 0;
    // Scripts whose thread did not reach the end within the time limit.
    uint32_t hangs = 0;
    // Picture files still open after the script was closed.
    uint32_t leakedFiles = 0;
};

// pic4.png as tests/fixtures/make_swrd_fixtures.py writes it: 7 x 5, 4 bits.
inline const Bytes& SwrdFuzzPicture() {
    // Built on the first call and shared by each source file that includes this header, so the
    // returned reference stays valid.
    static const Bytes picture = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x04, 0x03, 0x00, 0x00, 0x00, 0x7B,
        0xB4, 0xEB, 0xEB, 0x00, 0x00, 0x00, 0x30, 0x50, 0x4C, 0x54, 0x45, 0x00, 0x00, 0x00, 0x10,
        0x00, 0x00, 0x20, 0x00, 0x00, 0x30, 0x00, 0x00, 0x40, 0x00, 0x00, 0x50, 0x00, 0x00, 0x60,
        0x00, 0x00, 0x70, 0x00, 0x00, 0x80, 0x00, 0x00, 0x90, 0x00, 0x00, 0xA0, 0x00, 0x00, 0xB0,
        0x00, 0x00, 0xC0, 0x00, 0x00, 0xD0, 0x00, 0x00, 0xE0, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x31,
        0x41, 0x44, 0x8B, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xB8,
        0x7B, 0xF7, 0xEE, 0x03, 0x06, 0x2C, 0x04, 0x00, 0xD8, 0x90, 0x11, 0x54, 0x75, 0xB1, 0xA0,
        0x93, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    return picture;
}

// A script that uses every command once or twice.
inline Bytes SwrdFuzzSeed() {
    // Copies the text without its terminating zero; each name is the last operand, so it ends
    // where its record ends.
    auto name = [](const char* text) { return Bytes(text, text + strlen(text)); };
    SwrdBuilder s;
    s.Record(0, Cat({{0x21}, U16({1, 2, 3})}));
    s.Record(0, Cat({{0x41}, U16({1}), {1, 255, 0, 0, 2, 0, 255, 0}}));
    s.Record(0, Cat({{0x25}, U16({1, 640, 480}), {4}, U16({2, 64, 64}), {5}}));
    s.Record(0, Cat({{0x27}, U16({3, 2}), name("p.png")}));
    // RunSwrdFuzz puts p.png in the folder but not q.png, so this record takes the missing-picture
    // path, which turns palette 2 black.
    s.Record(0, Cat({{0x27}, U16({4, 2}), name("q.png")}));
    s.Record(10, Cat({{0x31}, U16({1})}));
    s.Record(0, Cat({{0x52}, U16({1}), {0}, U16({10, 10, 99, 99}), {7}}));
    s.Record(0, Cat({{0x53}, U16({1}), {255}, U16({5, 0, 400}), {8}}));
    s.Record(0, Cat({{0x54}, U16({1}), {255}, U16({0, 600, 7}), {9}}));
    s.Record(0, Cat({{0x55}, U16({1}), {255}, U16({1, 2, 300, 200}), {10}}));
    s.Record(0, Cat({{0x51}, U16({1}), {0, 3, 11, 12}, U16({100, 100}), name("Text")}));
    // Corner 6, 4 is the last pixel of the 7 x 5 picture loaded into plane 3.
    s.Record(10, Cat({{0x61}, U16({3, 1}), {0, 1}, U16({0, 0, 6, 4, 200, 200})}));
    // A pattern 9 wide needs two bytes a row, so its 2 rows take the four bytes at the end.
    s.Record(0, Cat({{0x62},
                     U16({2, 1}),
                     {0, 0},
                     U16({0, 0, 63, 63, 300, 0}),
                     {9, 2, 0xAA, 0x80, 0x55, 0x00}}));
    s.Record(0, Cat({{0x63}, U16({2, 1}), {0x0F, 1, 1, 2, 3}, U16({0, 0, 63, 63, 0, 300})}));
    // The mix does nothing unless all three palettes exist. The last two bytes are percentages:
    // entry 0x10 takes 60 percent of palette 1's entry 1, whose red of 255 gives 153.
    s.Record(0, Cat({{0x42}, U16({1, 2, 3}), {4, 4, 4, 0, 4, 0, 60, 40}}));
    s.Record(0, Cat({{0x43}, U16({1, 2})}));
    // 32 bytes hold 256 bits, as many as a palette has entries; 0x5A sets half of them, so both
    // values occur.
    Bytes flags(32, 0x5A);
    s.Record(0, Cat({{0x44}, U16({1, 3}), flags}));
    s.Record(0, Cat({{0x45}, U16({1, 3}), {1, 2, 3, 4}}));
    s.Record(10, Cat({{0x35}, U16({1, 0, 0})}));
    s.Record(0, Cat({{0x36}, U16({3, 0, 0, 600, 400, 7, 5})}));
    // Plane 2 is freed only now, after the records that copy from it.
    s.Record(10, Cat({{0x26}, U16({2})}));
    s.Record(0, Cat({{0x22}, U16({2})}));
    s.Record(10, {0x00});
    return s.data;
}

// One mutation: byte changes, inserts, deletions, or a hostile name or
// number written over the script.
inline void SwrdMutate(Bytes& data, std::mt19937& random) {
    // No entry may contain a zero byte, because the copy loop in case 4 stops at the first one.
    static const char* const hostile[] = {"..\\",
                                          "../",
                                          "C:\\",
                                          "\\\\srv\\s\\",
                                          "CON",
                                          "a/b",
                                          "\xFF\xFF\xFF\xFF",
                                          "\x8F\xFF\xFF\x7F"};
    const int steps = 1 + int(random() % 6);
    // Deletions can empty a short script, and the modulo below would then divide by zero.
    for (int step = 0; step < steps && !data.empty(); ++step) {
        const size_t at = random() % data.size();
        switch (random() % 6) {
        case 0: data[at] = uint8_t(random()); break;
        case 1: data[at] ^= uint8_t(1u << (random() % 8)); break;
        // An insert or a deletion shifts all later bytes by one, while the other cases keep the
        // script's size.
        case 2: data.insert(data.begin() + ptrdiff_t(at), uint8_t(random())); break;
        case 3: data.erase(data.begin() + ptrdiff_t(at)); break;
        case 4: {
            const char* text = hostile[random() % (sizeof(hostile) / sizeof(hostile[0]))];
            // The text is cut at the end of the script: three characters written at the last but
            // one byte leave two.
            for (size_t i = 0; text[i] && at + i < data.size(); ++i)
                data[at + i] = uint8_t(text[i]);
            break;
        }
        default: {
            static const uint8_t values[] = {0x00, 0x7F, 0x80, 0xFF, 0x01, 0x08, 0x09};
            data[at] = values[random() % sizeof(values)];
            break;
        }
        }
    }
}

inline SwrdFuzzResult RunSwrdFuzz(uint32_t seed, uint32_t count, int timeLimitMs = 10000) {
    SwrdFuzzResult result;
    // One generator serves the whole run, so script i depends on all the draws before it;
    // repeating it alone means replaying the earlier mutations too.
    std::mt19937 random(seed);
    const Bytes original = SwrdFuzzSeed();
    for (uint32_t i = 0; i < count; ++i) {
        Bytes data = original;
        SwrdMutate(data, random);
        ++result.scripts;
        MemoryFolder* folder = new MemoryFolder;
        folder->Add(L"song.sry", data);
        folder->Add(L"p.png", SwrdFuzzPicture());
        IGixFile* midi = NamedFile(L"song.mid");
        {
            // This block destroys the thread and the script before liveFiles is read below; files
            // they still held would otherwise count as leaks.
            ZrSwrdScript script;
            // A mutated script may well be refused here; it still goes through the file and name
            // checks below.
            if (script.Open(midi, folder, nullptr)) {
                ++result.opened;
                ZrSwrdSurface screen(true);
                screen.Size(ZrSwrdScreenWidth, ZrSwrdScreenHeight);
                RecordingTarget target;
                ZrPlayStatus status;
                status.state = 1;
                status.position = 0xFFFFFFFFu;  // everything is due
                // Declared after the screen, target, status and script it uses, so it is destroyed
                // before them.
                ZrSwrdThread thread(&screen, &script.Pictures(), &target);
                thread.Pause();
                thread.Begin(&status, script.DueTimes().data(), int32_t(script.DueTimes().size()),
                             script.Bytes(), script.Size(), script.Header().eventStart,
                             RECT{0, 0, 320, 240});
                thread.Resume();
                // The limit applies to each script: 300 scripts that all hang at 10000 ms take 50
                // minutes.
                if (!WaitUntil([&] { return thread.IsFinished(); }, timeLimitMs))
                    ++result.hangs;
            }
        }
        if (folder->liveFiles != 0)
            ++result.leakedFiles;
        // The script's own name is exempt; other names asked for must pass as plain names.
        for (const std::wstring& name : folder->asked)
            if (name != L"song.sry" && !ZrIsSafeNamePart(name.c_str()))
                ++result.outsideNames;
        midi->Release();
        // Released last, since liveFiles and asked are read from the folder above.
        folder->Release();
    }
    return result;
}
