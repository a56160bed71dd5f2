/*
 * Checks how songs built in memory are loaded, timed and written back as flat format-0 files. Most
 * tests build a song with TrackBuilder, load it through Load, have WriteSmf make the flat file and
 * take that apart with ReadFlat, whose events carry absolute ticks. The expected values follow
 * from the flat file's fixed tempo of 500 ms a quarter and a division derived from the song's time
 * base. RIFF tags and the test for silent files are checked without writing a file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "midi/midi_data.h"
#include "midi/midi_memory_file.h"
#include "smf_builder.h"

namespace {

// For a meta event the bytes are FF, the type and the data; the length between them is read but
// not kept. A SysEx likewise loses its length.
struct FlatEvent {
    uint64_t tick;
    Bytes bytes;  // status first; meta as FF type data...
};

// Reads back a flat format-0 file: division and the events with absolute ticks.
bool ReadFlat(IGixFile* file, uint16_t* division, std::vector<FlatEvent>* out) {
    // The file must be a 14-byte header and one track with an 8-byte header, hence the 22. The
    // track's length has to reach exactly to the file's end, so a second track or trailing bytes
    // fail.
    const void* data = nullptr;
    uint64_t size = 0;
    if (!file->GetBuffer(&data, &size) || size < 22)
        return false;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    *division = uint16_t(b[12] << 8 | b[13]);
    // The cast keeps a top byte of 0x80 or more from being shifted into the sign bit of an int.
    uint32_t length = uint32_t(b[18]) << 24 | b[19] << 16 | b[20] << 8 | b[21];
    if (22 + uint64_t(length) != size)
        return false;
    size_t pos = 22;
    uint64_t tick = 0;
    // Reads a variable-length number and moves pos past it: seven bits a byte, with the high bit
    // set on all but the last. 0x81 0x00 gives (1 << 7) | 0 = 128.
    auto varLen = [&]() {
        uint32_t v = 0;
        while (b[pos] & 0x80)
            v = (v << 7) | (b[pos++] & 0x7F);
        return (v << 7) | b[pos++];
    };
    while (pos < size) {
        tick += varLen();
        FlatEvent e{tick, {}};
        // Every event is expected to carry its own status byte; running status isn't handled.
        uint8_t status = b[pos++];
        e.bytes.push_back(status);
        if (status == 0xFF) {
            e.bytes.push_back(b[pos++]);
            uint32_t n = varLen();
            e.bytes.insert(e.bytes.end(), b + pos, b + pos + n);
            pos += n;
        } else if (status == 0xF0) {
            uint32_t n = varLen();
            e.bytes.insert(e.bytes.end(), b + pos, b + pos + n);
            pos += n;
        } else {
            // The mask matches 0xC0 to 0xDF, program change and channel pressure, which have one
            // data byte. 0xC5 & 0xE0 is 0xC0, while 0x95 & 0xE0 is 0x80 and takes two.
            int n = (status & 0xE0) == 0xC0 ? 1 : 2;
            e.bytes.insert(e.bytes.end(), b + pos, b + pos + n);
            pos += size_t(n);
        }
        out->push_back(e);
    }
    return true;
}

IGixFile* MemoryFile(const Bytes& bytes, const wchar_t* name) {
    return ZrMidiMemoryFile::Create(bytes, name);
}

// The defaults, a fade of 5000 ms and two loops, enter the song's total, so tests that check it
// depend on them. The file reference is dropped whether or not loading worked.
bool Load(ZrMidiData& data, const Bytes& bytes, const wchar_t* name, ZrMidiInfo* info = nullptr,
          int32_t fade = 5000, int32_t loops = 2) {
    IGixFile* file = MemoryFile(bytes, name);
    bool ok = data.Load(file, nullptr, info, 0, fade, loops);
    file->Release();
    return ok;
}

// 1000 ticks per quarter at 1000000 us: one tick per millisecond.
Bytes LoopSong(bool onPortB = false) {
    // Times are deltas. Note 60 sounds from 0 to 1000 ms, controller 111 marks the loop start at
    // 1000, and note 62 fills the loop from 1000 to 2000. Counting note 62 in a flat file
    // therefore counts the passes.
    TrackBuilder t;
    t.Tempo(0, 1000000);
    if (onPortB)
        t.Event(0, {0xFF, 0x21, 0x01, 0x01});
    t.Event(0, {0xB0, 7, 100}).Event(0, {0x90, 60, 100}).Event(1000, {0x80, 60, 0});
    t.Event(0, {0xB0, 111, 0}).Event(0, {0x90, 62, 100}).Event(1000, {0x80, 62, 0}).End();
    return Smf(0, 1000, {t});
}

TEST(MidiData, LoadsDirectSongsAndSetsTheTiming) {
    ZrMidiData data;
    ZrMidiInfo info;
    ASSERT_TRUE(Load(data, LoopSong(), L"song.MID", &info, 5000, 2));
    EXPECT_EQ(data.length, 2000);
    EXPECT_EQ(data.loopLength, 1000);
    EXPECT_EQ(data.fade, 5000);
    // One pass of 2000, the fade of 5000, and 1000 for the one repeat that a loop count of 2 adds.
    EXPECT_EQ(data.total, 2000 + 5000 + 1000);
    EXPECT_EQ(data.end, 2000);
    EXPECT_STREQ(info.Lookup(L"LoopPoint"), L"0:01.000");
    ZrMidiData other;
    EXPECT_FALSE(Load(other, LoopSong(), L"song.rcp"));  // no converter for it
    EXPECT_FALSE(Load(other, Bytes(40, 1), L"noise.mid"));
    // The same object has failed to load twice by now and must still hold no file.
    EXPECT_EQ(other.File(), nullptr);
}

// An INFO list after the song's data chunk of a RIFF form.
Bytes WithInfoList(Bytes riff) {
    // RIFF chunks start at even offsets, so a song of odd length gets a padding byte before the
    // list.
    if (riff.size() & 1)
        riff.push_back(0);
    Bytes list = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'I', 'N', 'F', 'O'};
    auto item = [&](const char* id, const std::string& text) {
        list.insert(list.end(), id, id + 4);
        // The size counts the text and its closing zero but not the padding byte: "Someone" gives
        // 7 + 1 = 8.
        PutLe32(list, uint32_t(text.size() + 1));
        list.insert(list.end(), text.begin(), text.end());
        list.push_back(0);
        if (list.size() & 1)
            list.push_back(0);
    };
    item("INAM", "Riff Name");
    item("IART", "Someone");
    uint32_t listSize = uint32_t(list.size() - 8);
    // The size field was left at zero until the items were in. It leaves out the 8 bytes of id and
    // size, and copying it raw relies on a little-endian machine.
    std::memcpy(list.data() + 4, &listSize, 4);
    riff.insert(riff.end(), list.begin(), list.end());
    // The outer size has to grow too, or the list would lie beyond the end of the RIFF form.
    uint32_t riffSize = uint32_t(riff.size() - 8);
    std::memcpy(riff.data() + 4, &riffSize, 4);
    return riff;
}

TEST(MidiData, RiffSongsAddTheirInfoTags) {
    TrackBuilder t;
    t.Event(0, {0x90, 60, 100}).Event(10, {0x80, 60, 0}).End();
    TrackBuilder named;
    named.Meta(0, 0x03, "Song Name").Event(0, {0x90, 60, 100}).Event(10, {0x80, 60, 0}).End();
    // The list's name is used only when the song has no title of its own, while the artist is
    // taken either way. The third case has the same bytes as the first, so only the file name
    // makes the difference.
    struct Case {
        Bytes song;
        const wchar_t* name;
        const wchar_t* title;
        const wchar_t* artist;
    } cases[] = {
        {WithInfoList(Rmid(Smf(0, 96, {t}))), L"a.rmi", L"Riff Name", L"Someone"},
        {WithInfoList(Rmid(Smf(0, 96, {named}))), L"a.RMI", L"Song Name", L"Someone"},
        {WithInfoList(Rmid(Smf(0, 96, {t}))), L"a.mid", L"", L""},  // only RIFF songs
    };
    for (const Case& c : cases) {
        ZrMidiData data;
        ZrMidiInfo info;
        ASSERT_TRUE(Load(data, c.song, c.name, &info));
        EXPECT_STREQ(info.Lookup(L"Title"), c.title) << c.name;
        EXPECT_STREQ(info.Lookup(L"Artist"), c.artist) << c.name;
    }
}

TEST(MidiData, DivisionIsTheFirstMultipleOfTheTimeBaseFrom9600) {
    // For 1000, 9 * 1000 is below 9600, so 10000 is taken; for 7 it is 1372 * 7 = 9604, since 1371
    // * 7 is 9597. A time base already above 9600 stays as it is, and one of zero or with the top
    // bit set gives 9600.
    struct Case {
        uint16_t timeBase;
        uint16_t division;
    } cases[] = {{480, 9600},   {96, 9600},     {1000, 10000}, {7, 9604},
                 {0, 9600},     {20000, 20000}, {40000, 9600},  // 40000 would read as SMPTE
                 {0xE728, 9600}};                               // 25 fps x 40 ticks
    for (const auto& c : cases) {
        TrackBuilder t;
        t.Event(0, {0x90, 60, 100}).Event(1, {0x80, 60, 0}).End();
        ZrMidiData data;
        ASSERT_TRUE(Load(data, Smf(0, c.timeBase, {t}), L"a.mid"));
        IGixFile* flat = nullptr;
        ASSERT_TRUE(data.WriteSmf(&flat, 0, 0, 1, false, false));
        uint16_t division = 0;
        std::vector<FlatEvent> events;
        ASSERT_TRUE(ReadFlat(flat, &division, &events));
        EXPECT_EQ(division, c.division);
        wchar_t name[64];
        flat->GetFileName(name, sizeof(name));
        EXPECT_STREQ(name, L"a.mid");
        flat->Release();
    }
}

TEST(MidiData, TicksOfTheFlatFile) {
    // 1 ms and 3 ms land on ticks 19 and 57 at division 9600.
    TrackBuilder t;
    // A time base of 1000 gives division 10000, which at 500 ms a quarter is 20 ticks a
    // millisecond. The notes at 0, 1 and 3 ms so land on ticks 0, 20 and 60. The song's own tempo
    // of 1000000 isn't carried over: the file starts with 500000 (07 A1 20).
    t.Tempo(0, 1000000).Event(0, {0x90, 60, 100}).Event(1, {0x90, 61, 100});
    t.Event(2, {0x90, 62, 100}).End(10);
    ZrMidiData data;
    ASSERT_TRUE(Load(data, Smf(0, 1000, {t}), L"t.mid"));
    IGixFile* flat = nullptr;
    ASSERT_TRUE(data.WriteSmf(&flat, 0, 0, 1, false, false));
    uint16_t division = 0;
    std::vector<FlatEvent> events;
    ASSERT_TRUE(ReadFlat(flat, &division, &events));
    flat->Release();
    EXPECT_EQ(division, 10000);
    std::vector<uint64_t> noteTicks;
    for (const auto& e : events)
        if (e.bytes[0] == 0x90)
            noteTicks.push_back(e.tick);
    EXPECT_EQ(noteTicks, (std::vector<uint64_t>{0, 20, 60}));
    // Tempo first, end of track last, all sound off on the channel that played.
    EXPECT_EQ(events.front().bytes, (Bytes{0xFF, 0x51, 0x07, 0xA1, 0x20}));
    EXPECT_EQ(events.back().bytes, (Bytes{0xFF, 0x2F}));
    EXPECT_EQ(events[events.size() - 2].bytes, (Bytes{0xB0, 0x78, 0x00}));
}

TEST(MidiData, LoopsAndFadeInTheFile) {
    ZrMidiData data;
    ASSERT_TRUE(Load(data, LoopSong(), L"loop.mid"));
    IGixFile* flat = nullptr;
    // Loop count 2, fade 5000 ms written into the file.
    ASSERT_TRUE(data.WriteSmf(&flat, 0, 5000, 2, true, false));
    uint16_t division = 0;
    std::vector<FlatEvent> events;
    ASSERT_TRUE(ReadFlat(flat, &division, &events));
    flat->Release();
    ASSERT_EQ(division, 10000);
    // Turns ticks back into milliseconds at 500 ms a quarter: tick 20000 gives 20000 * 500 / 10000
    // = 1000.
    auto ms = [&](uint64_t tick) { return tick * 500 / division; };
    std::vector<uint64_t> loopNotes;
    std::vector<std::pair<uint64_t, int>> volumes;
    int loopPoints = 0;
    for (const auto& e : events) {
        if (e.bytes[0] == 0x90 && e.bytes[1] == 62)
            loopNotes.push_back(ms(e.tick));
        if (e.bytes[0] == 0xB0 && e.bytes[1] == 7)
            volumes.push_back({ms(e.tick), e.bytes[2]});
        if (e.bytes[0] == 0xB0 && e.bytes[1] == 111)
            ++loopPoints;
    }
    // Intro, loop twice, then the fade of 5000 ms over further passes.
    EXPECT_EQ(loopNotes, (std::vector<uint64_t>{1000, 2000, 3000, 4000, 5000, 6000, 7000}));
    // The repeated passes don't repeat the loop marker.
    EXPECT_EQ(loopPoints, 1);
    ASSERT_GE(volumes.size(), 3u);
    // The first volume is the song's own; those after it make up the fade and must fall strictly,
    // at steps of at least 100 ms.
    EXPECT_EQ(volumes[0], (std::pair<uint64_t, int>{0, 100}));
    EXPECT_EQ(volumes[1].first, 3000u);  // the fade starts after two passes
    for (size_t i = 2; i < volumes.size(); ++i) {
        EXPECT_GE(volumes[i].first - volumes[i - 1].first, 100u);
        EXPECT_LT(volumes[i].second, volumes[i - 1].second);
    }
    // The fade runs from 3000 to 8000 ms, and nothing may be written at or after its end.
    EXPECT_LT(ms(events.back().tick), 8000u);
    EXPECT_EQ(data.total, 2000 + 5000 + 1000);

    // Without the fade in the file, with the extra pass: loop count + 1 + fade / loop.
    ASSERT_TRUE(data.WriteSmf(&flat, 0, 5000, 2, false, true));
    // ReadFlat appends to the list, so it has to be emptied between files.
    events.clear();
    ASSERT_TRUE(ReadFlat(flat, &division, &events));
    flat->Release();
    int notes = 0;
    for (const auto& e : events)
        notes += e.bytes[0] == 0x90 && e.bytes[1] == 62;
    EXPECT_EQ(notes, 2 + 1 + 5);

    // Loop count 0 and fade 0 still write the song once.
    ASSERT_TRUE(data.WriteSmf(&flat, 0, 0, 0, true, false));
    events.clear();
    ASSERT_TRUE(ReadFlat(flat, &division, &events));
    flat->Release();
    notes = 0;
    for (const auto& e : events)
        notes += e.bytes[0] == 0x90;
    EXPECT_GE(notes, 2);
}

// Reads the flat file of a song written with the given map mode.
std::vector<FlatEvent> Flat(ZrMidiData& data, int32_t mapMode) {
    // A failed write gives an empty list. EXPECT is used because gtest's ASSERT macros can't be
    // used in a function that returns a value.
    IGixFile* flat = nullptr;
    std::vector<FlatEvent> events;
    uint16_t division;
    if (data.WriteSmf(&flat, mapMode, 0, 1, false, false)) {
        EXPECT_TRUE(ReadFlat(flat, &division, &events));
        flat->Release();
    }
    return events;
}

TEST(MidiData, PortChanges) {
    ZrMidiData onA, onB;
    ASSERT_TRUE(Load(onA, LoopSong(false), L"a.mid"));
    ASSERT_TRUE(Load(onB, LoopSong(true), L"b.mid"));
    for (const auto& e : Flat(onA, 0))
        EXPECT_FALSE(e.bytes[0] == 0xFF && e.bytes[1] == 0x21);
    // A song on the first port has no port event at all. Here it stands at index 1, right after
    // the tempo, with the port number 1 as its data.
    auto events = Flat(onB, 0);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1].bytes, (Bytes{0xFF, 0x21, 0x01}));
}

TEST(MidiData, MapModes) {
    TrackBuilder t;
    t.Event(0, {0xB0, 0x00, 0x00}).Event(0, {0xB0, 0x20, 0x00}).Event(0, {0xB1, 0x20, 0x05});
    t.Event(0, {0xC0, 0x10}).Event(0, {0x90, 60, 100}).Event(100, {0x80, 60, 0}).End();
    ZrMidiData data;
    ASSERT_TRUE(Load(data, Smf(0, 96, {t}), L"m.mid"));
    // The song sets bank LSB 0 on the first channel and 5 on the second. Mode 1 drops both, mode 3
    // turns only the 0 into 2, mode 7 turns both into 2, and modes 0 and 10 leave them alone.
    struct Case {
        int32_t mapMode;
        int setupLsb;  // -1: no setup
        std::vector<int> songLsbs;
    } cases[] = {{0, -1, {0, 5}}, {1, 0, {}}, {3, 2, {2, 5}}, {7, 2, {2, 2}}, {10, 1, {0, 5}}};
    for (const auto& c : cases) {
        auto events = Flat(data, c.mapMode);
        int setup = 0;
        std::vector<int> lsbs;
        size_t i = 0;
        // The setup comes first: 16 channels of bank MSB, LSB and program.
        for (; i < events.size() && setup < 48; ++i) {
            const Bytes& b = events[i].bytes;
            // Tempo and other meta events may stand before or among the setup and aren't counted.
            if (b[0] == 0xFF)
                continue;
            // Leaving by break keeps i on this event, so the loop further down still sees the
            // song's first bank LSB.
            if (c.setupLsb < 0)
                break;
            // Setup event 7, for example, is 7 / 3 = channel 2 and 7 % 3 = 1, its bank LSB.
            int ch = setup / 3;
            if (setup % 3 == 1) {
                EXPECT_EQ(b, (Bytes{uint8_t(0xB0 | ch), 0x20, uint8_t(c.setupLsb)})) << c.mapMode;
            }
            if (setup % 3 == 2 && c.mapMode != 10) {
                EXPECT_EQ(b, (Bytes{uint8_t(0xC0 | ch), 0x00})) << c.mapMode;
            }
            ++setup;
        }
        EXPECT_EQ(setup, c.setupLsb < 0 ? 0 : 48) << c.mapMode;
        for (; i < events.size(); ++i)
            if ((events[i].bytes[0] & 0xF0) == 0xB0 && events[i].bytes[1] == 0x20)
                lsbs.push_back(events[i].bytes[2]);
        EXPECT_EQ(lsbs, c.songLsbs) << c.mapMode;
    }
}

TEST(MidiData, SilentFiles) {
    TrackBuilder quiet;
    quiet.Event(0, {0xB0, 7, 100}).SysEx(10, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).End(10);
    Bytes silent = Smf(0, 96, {quiet});
    // Silent means a readable song without notes, under a MIDI extension in either case; volume
    // and SysEx events don't count as sound. Bytes that are no song give false, so false alone
    // doesn't mean that there are notes.
    struct Case {
        Bytes bytes;
        const wchar_t* name;
        bool silent;
    } cases[] = {{silent, L"q.mid", true},
                 {silent, L"q.RMI", true},
                 {silent, L"q.wav", false},
                 {LoopSong(), L"n.mid", false},
                 {Bytes(50, 7), L"x.mid", false}};
    for (const auto& c : cases) {
        IGixFile* file = MemoryFile(c.bytes, c.name);
        EXPECT_EQ(ZrIsSilentMidiFile(file), c.silent) << c.name;
        file->Release();
    }
}

}  // namespace
