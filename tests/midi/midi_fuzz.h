// Mutated MIDI songs through every reader of the player: the Standard MIDI
// File reader with the merge, the flat file writer, the silence test and the
// tag reader. Shared by the unit test (a few hundred files) and the bench
// (ten thousand). Deterministic for a seed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "midi/midi_data.h"
#include "midi/midi_file_tags.h"
#include "midi/midi_info.h"
#include "midi/midi_memory_file.h"
#include "smf_builder.h"

struct MidiFuzzResult {
    uint32_t files = 0;
    uint32_t loaded = 0;
    // Files whose event list held more cells than the file has bytes: the
    // reader's memory would not be bounded by its input.
    uint32_t unbounded = 0;
};

inline Bytes MidiFuzzMids() {
    Bytes events;
    auto put = [&](uint32_t delta, uint32_t event) {
        PutLe32(events, delta);
        PutLe32(events, event);
    };
    put(0, 0x01000000 | 400000);
    for (uint32_t i = 0; i < 24; ++i)
        put(i ? 24 : 0, 0x00600090 | (40 + i) << 8);
    put(0, 0x80000006);
    events.insert(events.end(), {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0, 0});
    Bytes body;
    PutLe32(body, 1);
    PutLe32(body, 0);
    PutLe32(body, uint32_t(events.size()));
    body.insert(body.end(), events.begin(), events.end());
    Bytes file = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'M', 'I',
                  'D', 'S', 'f', 'm', 't', ' ', 12, 0, 0,   0};
    PutLe32(file, 96);
    PutLe32(file, 256);
    PutLe32(file, 1);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    PutLe32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    uint32_t riff = uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &riff, 4);
    return file;
}

// A song that reaches most of the reader: several tracks and ports, texts,
// lyrics, a UTF-8 marker, SysEx of every kind, running status, a tempo
// change, a loop point.
inline Bytes MidiFuzzSong() {
    TrackBuilder conductor;
    conductor.Meta(0, 0x03, "Fuzz").Meta(0, 0x02, "(C)").Meta(0, 0x06, "UTF-8 text");
    conductor.Tempo(0, 500000).Tempo(480, 300000).End(960);
    TrackBuilder a;
    a.SysEx(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    a.Event(0, {0xB0, 0, 8}).Event(0, {0xB0, 32, 2}).Event(0, {0xC0, 20});
    a.Event(0, {0x90, 60, 100}).Raw({10, 62, 90}).Event(50, {0xB0, 111, 0});
    a.Meta(0, 0x05, "la").Event(20, {0xB0, 7, 90}).Event(30, {0x80, 60, 0}).End(10);
    TrackBuilder b;
    b.Event(0, {0xFF, 0x21, 0x01, 0x01}).Event(0, {0xF7, 0x03, 0xF0, 0x43, 0xF7});
    b.Event(5, {0x91, 64, 100}).Event(0, {0xE1, 0, 64}).Meta(5, 0x07, "cue");
    b.Event(40, {0x81, 64, 0}).End();
    return Smf(1, 96, {conductor, a, b});
}

inline void MidiFuzzMutate(Bytes& bytes, std::mt19937& random) {
    auto pick = [&](uint32_t n) { return n ? uint32_t(random() % n) : 0; };
    int steps = 1 + int(pick(8));
    for (int s = 0; s < steps && !bytes.empty(); ++s) {
        uint32_t at = pick(uint32_t(bytes.size()));
        switch (pick(7)) {
        case 0: bytes[at] ^= uint8_t(1 << pick(8)); break;
        case 1: bytes[at] = uint8_t(random()); break;
        case 2: {  // a large length or count
            static const uint8_t big[][4] = {{0xFF, 0xFF, 0xFF, 0xFF},
                                             {0x7F, 0xFF, 0xFF, 0xFF},
                                             {0x00, 0x00, 0x10, 0x00},
                                             {0x80, 0x80, 0x80, 0x80}};
            const uint8_t* v = big[pick(4)];
            for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
                bytes[at + i] = v[i];
            break;
        }
        case 3: bytes.insert(bytes.begin() + at, uint8_t(random())); break;
        case 4:
            bytes.erase(bytes.begin() + at,
                        bytes.begin() + at +
                            std::min<uint32_t>(1 + pick(16), uint32_t(bytes.size()) - at));
            break;
        case 5: bytes.resize(at); break;
        default: {  // a copied stretch
            uint32_t from = pick(uint32_t(bytes.size()));
            uint32_t n = std::min<uint32_t>(1 + pick(32), uint32_t(bytes.size()) - from);
            Bytes stretch(bytes.begin() + from, bytes.begin() + from + n);
            bytes.insert(bytes.begin() + at, stretch.begin(), stretch.end());
        }
        }
    }
}

inline MidiFuzzResult RunMidiFuzz(uint32_t seed, uint32_t count) {
    std::mt19937 random(seed);
    const Bytes song = MidiFuzzSong();
    const Bytes seeds[] = {song, Rmid(song), MacBinary(song), MidiFuzzMids()};
    const wchar_t* names[] = {L"f.mid", L"f.rmi", L"f.mid", L"f.mds"};
    MidiFuzzResult result;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t which = random() % 4;
        Bytes bytes = seeds[which];
        MidiFuzzMutate(bytes, random);
        ++result.files;
        IGixFile* file = ZrMidiMemoryFile::Create(bytes, names[which]);
        ZrMidiData data;
        ZrMidiInfo info;
        if (data.Load(file, nullptr, &info, int32_t(random() % 2), 3000, 2)) {
            ++result.loaded;
            if (data.EventCount() > bytes.size())
                ++result.unbounded;
            IGixFile* flat = nullptr;
            int32_t map = int32_t(random() % 11);
            if (data.WriteSmf(&flat, map, int32_t(random() % 4000), int32_t(random() % 4),
                              random() % 2 == 0, random() % 2 == 0)) {
                ZrMidiData again;
                again.Load(flat, nullptr, nullptr, 0, 0, 1);
                flat->Release();
            }
        }
        ZrIsSilentMidiFile(file);
        file->Seek(0, 0);
        ZrReadMidiFileTags(file, &info, 0xFFFFFFFFu);
        file->Release();
    }
    return result;
}
