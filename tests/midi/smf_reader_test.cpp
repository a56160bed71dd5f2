#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "midi/midi_parser.h"
#include "smf_builder.h"

namespace {

struct Cell {
    uint32_t time;
    uint8_t port;
    uint8_t kind;
    uint32_t message;
    bool operator==(const Cell& o) const {
        return time == o.time && port == o.port && kind == o.kind && message == o.message;
    }
};

std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << "{" << c.time << " " << int(c.port) << " " << int(c.kind) << " " << std::hex
              << c.message << std::dec << "}";
}

// Parses bytes and lists the cells (short messages with their value).
std::vector<Cell> Parse(ZrMidiParser& parser, const Bytes& bytes, int32_t portMode = 0) {
    std::vector<Cell> cells;
    if (!parser.Open(bytes.data(), uint32_t(bytes.size()), portMode))
        return cells;
    ZrMidiEvent* events = parser.BuildEvents();
    if (!events)
        return cells;
    for (uint32_t i = 0; i < parser.EventCount(); ++i) {
        const ZrMidiEvent& e = events[i];
        cells.push_back(
            {e.time, e.port, e.kind, ZrMidiIsChannelKind(e.kind) ? e.payload.shortMsg : 0});
    }
    EXPECT_EQ(events[parser.EventCount()].time, 0xFFFFFFFFu);
    EXPECT_EQ(events[parser.EventCount()].kind, ZrMidiKindNone);
    return cells;
}

TrackBuilder Notes() {
    TrackBuilder t;
    t.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0}).Event(0, {0x90, 62, 100});
    t.Event(96, {62, 0}).End();  // running status note on with velocity 0
    return t;
}

TEST(SmfReader, Format0AtDefaultTempo) {
    ZrMidiParser parser;
    auto cells = Parse(parser, Smf(0, 96, {Notes()}));
    std::vector<Cell> expected = {{0, 0, 17, 0x643C90},
                                  {500, 0, 18, 0x3C80},
                                  {500, 0, 17, 0x643E90},
                                  {1000, 0, 18, 0x3E90}};  // end of track removed
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(parser.Length(), 1000u);
    EXPECT_EQ(parser.format, 0);
    EXPECT_EQ(parser.Info().trackCount, 1);
    EXPECT_EQ(parser.damaged, 0);
}

TEST(SmfReader, TracksMergeByTickLowerIndexFirst) {
    TrackBuilder conductor;
    conductor.Tempo(0, 250000).Meta(0, 0x03, "  Song\tTitle ").Meta(0, 0x02, "(c) Us").End(192);
    TrackBuilder a, b;
    a.Event(96, {0x91, 60, 90}).End(96);
    b.Event(96, {0x92, 64, 90}).Event(0, {0xC2, 5}).End(96);
    ZrMidiParser parser;
    auto cells = Parse(parser, Smf(1, 96, {conductor, a, b}));
    std::vector<Cell> expected = {
        {250, 0, 17, 0x5A3C91}, {250, 0, 17, 0x5A4092}, {250, 0, 21, 0x05C2}};
    EXPECT_EQ(cells, expected);
    ASSERT_NE(parser.Title(), nullptr);
    EXPECT_STREQ(parser.Title(), L"Song Title");
    EXPECT_STREQ(parser.Copyright(), L"(c) Us");
    EXPECT_STREQ(parser.Info().Lookup(L"Title"), L"Song Title");
}

TEST(SmfReader, DamagedTracksAreCutOrFound) {
    // The second track's "MTrk" lies 10 bytes after its chunk start.
    Bytes file = Smf(1, 96, {Notes()});
    Bytes second = Smf(0, 96, {Notes()});
    file.insert(file.end(), 10, 0x55);
    file.insert(file.end(), second.begin() + 14, second.end());
    file[11] = 2;
    ZrMidiParser parser;
    auto cells = Parse(parser, file);
    EXPECT_EQ(cells.size(), 9u);  // the last end of track is removed
    EXPECT_EQ(parser.damaged, 1);
    EXPECT_EQ(parser.Info().damaged, 1);

    // Bytes after the end of track: the track is cut before the end event
    // (its delta included), which never reaches the list.
    TrackBuilder t;
    t.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0}).End(10).Raw({0x00, 0x90, 1, 2});
    ZrMidiParser cut;
    cells = Parse(cut, Smf(0, 96, {t}));
    EXPECT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells.back().kind, ZrMidiKindNoteOff);
    EXPECT_EQ(cut.damaged, 1);

    // A status F4 ends the track there.
    TrackBuilder bad;
    bad.Event(0, {0x90, 60, 100}).Event(96, {0xF4}).Event(0, {0x80, 60, 0});
    ZrMidiParser stopped;
    cells = Parse(stopped, Smf(0, 96, {bad}));
    EXPECT_EQ(cells.size(), 1u);
    EXPECT_EQ(stopped.damaged, 1);

    // A data byte with no status before it.
    TrackBuilder orphan;
    orphan.Event(0, {60, 100}).End();
    ZrMidiParser none;
    EXPECT_TRUE(Parse(none, Smf(0, 96, {orphan})).empty());
    EXPECT_EQ(none.damaged, 1);

    // A track length beyond the file is cut to the file.
    Bytes longer = Smf(0, 96, {Notes()});
    longer[21] = 0x7F;
    ZrMidiParser shortened;
    EXPECT_EQ(Parse(shortened, longer).size(), 4u);
    EXPECT_EQ(shortened.damaged, 1);
}

TEST(SmfReader, LongSilenceEndsTheSong) {
    TrackBuilder t;
    t.Event(0, {0x90, 60, 100}).Event(96, {0x80, 60, 0});
    t.Event(96 * 160, {0x90, 62, 100}).Event(96, {0x80, 62, 0}).End();  // 80 s later
    ZrMidiParser parser;
    auto cells = Parse(parser, Smf(0, 96, {t}));
    EXPECT_EQ(cells.size(), 2u);
    EXPECT_EQ(parser.damaged, 1);
}

// One tick per millisecond.
TrackBuilder MsTrack() {
    TrackBuilder t;
    t.Tempo(0, 1000000);
    return t;
}

TEST(SmfReader, CaseTable) {
    TrackBuilder held = MsTrack();    // a note held 65 s, a controller between
    TrackBuilder played = MsTrack();  // notes every 40 s, the last one released 50 s later
    played.Event(0, {0x90, 60, 100}).Event(40000, {0x90, 61, 100}).Event(50000, {0x80, 61, 0});
    played.End();
    held.Event(0, {0x90, 60, 100}).Event(30000, {0xB0, 1, 9}).Event(35000, {0x80, 60, 0}).End();

    TrackBuilder frames;  // 1000-tick steps; the tempo does not count
    frames.Tempo(0, 250000).Event(0, {0x90, 60, 100}).Event(1000, {0x90, 61, 100});
    frames.Event(1000, {0x90, 62, 100}).Event(1000, {0x80, 62, 0}).End();
    TrackBuilder ntsc;
    ntsc.Event(0, {0x90, 60, 100}).Event(8991, {0x80, 60, 0}).End();

    TrackBuilder farMs;  // 8589935 ticks of 500 ms: 204 ms past 2^32 ms
    farMs.Event(0, {0x90, 60, 100}).Event(8589935, {0x90, 62, 100}).End();
    TrackBuilder farTicks = MsTrack();  // 2^32 + 20 ticks: the tick wrapped to 20
    farTicks.Event(0, {0x90, 60, 100});
    for (int i = 0; i < 16; ++i)
        farTicks.Event(0x0FFFFFFF, {0xFF, 0x01, 0x01, 'x'});
    farTicks.Event(0x24, {0x90, 62, 100}).End();

    std::vector<TrackBuilder> ports(2);
    ports[0].Event(0, {0xFF, 0x21, 0x01, 200}).Event(0, {0x90, 60, 100}).End(1);
    ports[1].Event(0, {0xFF, 0x21, 0x01, 7}).Event(0, {0x91, 60, 100}).End(1);

    // An unknown chunk between the tracks whose data holds a track.
    TrackBuilder bogus, second;
    bogus.Event(0, {0x92, 1, 1}).End();
    second.Event(96, {0x91, 64, 90}).End(96);
    Bytes unknown = Smf(1, 96, {Notes()});
    unknown[11] = 2;
    Bytes inner = Chunk("MTrk", bogus.data);
    for (const Bytes& chunk : {Chunk("XTRA", inner), Chunk("MTrk", second.data)})
        unknown.insert(unknown.end(), chunk.begin(), chunk.end());

    TrackBuilder pressure = MsTrack();  // one data byte, then a note on
    pressure.Event(0, {0xD0, 0x40}).Event(10, {0x90, 60, 100}).Event(0, {0xD0, 0x20}).End(5);

    const std::vector<Cell> notes = {
        {0, 0, 17, 0x643C90}, {500, 0, 18, 0x3C80}, {500, 0, 17, 0x643E90}, {1000, 0, 18, 0x3E90}};
    struct Case {
        const char* what;
        Bytes file;
        std::vector<Cell> cells;
        uint32_t length;
        uint8_t damaged;
    } cases[] = {
        {"a silence counts from the last note on, not the previous cell",
         Smf(0, 1000, {held}),
         {{0, 0, 17, 0x643C90}, {30000, 0, 16, 0x0901B0}},
         30000,
         1},
        {"a note on starts the minute again",
         Smf(0, 1000, {played}),
         {{0, 0, 17, 0x643C90}, {40000, 0, 17, 0x643D90}, {90000, 0, 18, 0x3D80}},
         90000,
         0},
        {"SMPTE 25 fps x 40 ticks",
         Smf(0, 0xE728, {frames}),
         {{0, 0, 17, 0x643C90},
          {1000, 0, 17, 0x643D90},
          {2000, 0, 17, 0x643E90},
          {3000, 0, 18, 0x3E80}},
         3000,
         0},
        {"SMPTE 29.97 fps x 30 ticks",
         Smf(0, 0xE31E, {ntsc}),
         {{0, 0, 17, 0x643C90}, {10000, 0, 18, 0x3C80}},
         10000,
         0},
        {"milliseconds past 32 bits end the song",
         Smf(0, 1, {farMs}),
         {{0, 0, 17, 0x643C90}},
         0,
         1},
        {"ticks past 32 bits end the song", Smf(0, 1000, {farTicks}), {{0, 0, 17, 0x643C90}}, 0, 1},
        {"port metas of 8 and above are port A",
         Smf(1, 96, ports),
         {{0, 0, 17, 0x643C90}, {0, 7, 17, 0x643C91}},
         0,
         0},
        {"an unknown chunk is passed by its length",
         unknown,
         {notes[0], notes[1], notes[2], {500, 0, 17, 0x5A4091}, notes[3]},
         1000,
         0},
        {"an RMID data chunk after a LIST chunk", RmidListFirst(Smf(0, 96, {Notes()})), notes, 1000,
         0},
        {"channel pressure has one data byte",
         Smf(0, 1000, {pressure}),
         {{0, 0, 16, 0x40D0}, {10, 0, 17, 0x643C90}, {10, 0, 16, 0x20D0}},
         10,
         0},
    };
    for (const Case& c : cases) {
        ZrMidiParser parser;
        EXPECT_EQ(Parse(parser, c.file), c.cells) << c.what;
        EXPECT_EQ(parser.Length(), c.length) << c.what;
        EXPECT_EQ(parser.damaged, c.damaged) << c.what;
    }
}

TEST(SmfReader, LoopPointStaysOnlyWithATail) {
    // A control change 111 at 60.000 s in songs that end 400 and 600 ms later.
    for (uint32_t tailTicks : {77u, 116u}) {  // 401 ms and 604 ms at 96 ticks per 500 ms
        TrackBuilder t;
        t.Tempo(0, 500000);
        for (int i = 0; i < 60; ++i)
            t.Event(i ? 192 : 0, {0x90, 60, 100}).Event(0, {0x80, 60, 0});
        t.Event(192, {0x90, 61, 100}).Event(0, {0xB0, 111, 0});
        t.Event(tailTicks, {0x80, 61, 0}).End();
        ZrMidiParser parser;
        auto cells = Parse(parser, Smf(0, 96, {t}));
        ASSERT_FALSE(cells.empty());
        if (tailTicks == 77) {
            EXPECT_EQ(parser.LoopIndex(), -1);
            EXPECT_EQ(parser.LoopTime(), -1);
            EXPECT_EQ(cells.back().kind, ZrMidiKindNoteOff);  // end of track removed
            EXPECT_EQ(parser.Length(), 60401u);
        } else {
            // Moved in front of the note on at the same time.
            ASSERT_GE(parser.LoopIndex(), 0);
            EXPECT_EQ(cells[size_t(parser.LoopIndex())].kind, ZrMidiKindLoopPoint);
            EXPECT_EQ(cells[size_t(parser.LoopIndex()) + 1].kind, ZrMidiKindNoteOn);
            EXPECT_EQ(parser.LoopTime(), 60000);
            EXPECT_EQ(cells.back().kind, ZrMidiKindNone);  // the end of track stays
            EXPECT_EQ(parser.Length(), 60604u);
            EXPECT_EQ(parser.EndTime(), 60604u);
        }
    }
}

TEST(SmfReader, TimeBaseZeroIsRead48) {
    ZrMidiParser parser;
    auto cells = Parse(parser, Smf(0, 0, {Notes()}));
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[1].time, 1000u);  // 96 ticks at 48 per quarter note
    EXPECT_EQ(parser.Info().timeBase, 48);
}

TEST(SmfReader, RmidAndMacBinaryReadTheSameSong) {
    Bytes smf = Smf(0, 96, {Notes()});
    ZrMidiParser plain, rmid, mac;
    auto expected = Parse(plain, smf);
    EXPECT_EQ(Parse(rmid, Rmid(smf)), expected);
    EXPECT_EQ(Parse(mac, MacBinary(smf)), expected);
    EXPECT_EQ(rmid.macBinary, 0);
    EXPECT_EQ(mac.macBinary, 1);
    EXPECT_EQ(mac.Info().macBinary, 1);
}

TEST(SmfReader, RejectsWhatIsNoSong) {
    Bytes tooShort = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    Bytes rcp(64, 0);
    std::memcpy(rcp.data(), "RCM-PC98", 8);
    Bytes format3 = Smf(3, 96, {Notes()});
    Bytes noTracks = Smf(0, 96, {});
    noTracks.resize(30, 0);
    Bytes header = Smf(0, 96, {Notes()});
    header[7] = 0x7F;  // first chunk beyond the data
    for (const Bytes* bytes : {&tooShort, &rcp, &format3, &noTracks, &header}) {
        ZrMidiParser parser;
        EXPECT_FALSE(parser.Open(bytes->data(), uint32_t(bytes->size()), 0));
        EXPECT_EQ(parser.BuildEvents(), nullptr);
        EXPECT_EQ(parser.format, 255);
    }
}

TEST(SmfReader, PortsFromMetaEventsAndPortMode) {
    std::vector<TrackBuilder> tracks(20);
    tracks[0].Meta(0, 0x03, "title").End();
    tracks[1].Event(0, {0xFF, 0x21, 0x01, 0x02}).Event(0, {0x90, 60, 100}).End(1);
    for (size_t i = 2; i < tracks.size(); ++i)
        tracks[i].Meta(0, 0x03, "part").Event(0, {0x90, uint8_t(i), 100}).End(1);
    for (int mode : {0, 1}) {
        ZrMidiParser parser;
        auto cells = Parse(parser, Smf(1, 96, tracks), mode);
        ASSERT_FALSE(cells.empty());
        uint8_t portOfNote[128] = {};
        for (const auto& c : cells)
            if (c.kind == ZrMidiKindNoteOn)
                portOfNote[(c.message >> 8) & 0x7F] = c.port;
        EXPECT_EQ(portOfNote[60], 2);
        EXPECT_EQ(portOfNote[16], 0);
        EXPECT_EQ(portOfNote[17], mode ? 1 : 0);  // tracks 17 and up go to port B
        EXPECT_EQ(portOfNote[19], mode ? 1 : 0);
    }
}

TEST(SmfReader, SysExLyricsAndUtf8Marker) {
    TrackBuilder t;
    t.Meta(0, 0x06, "UTF-8").Meta(0, 0x05, "\xE3\x81\x82").Meta(0, 0x07, " bell ");
    t.SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).SysEx(0, {0x43, 0x10});  // second: no F7
    t.Event(0, {0xF7, 0x03, 0xF0, 0x01, 0xF7}).Event(10, {0x90, 60, 100}).End();
    ZrMidiParser parser;
    ASSERT_TRUE(parser.Open(nullptr, 0, 0) == false);
    Bytes bytes = Smf(0, 96, {t});
    ASSERT_TRUE(parser.Open(bytes.data(), uint32_t(bytes.size()), 0));
    ZrMidiEvent* e = parser.BuildEvents();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(parser.EventCount(), 6u);
    EXPECT_EQ(e[0].kind, ZrMidiKindText);
    EXPECT_STREQ(e[0].payload.text, L"\x3042");
    EXPECT_EQ(e[1].kind, ZrMidiKindWaveCue);
    EXPECT_STREQ(e[1].payload.text, L"bell");
    EXPECT_EQ(e[2].kind, ZrMidiKindGmSystemOn);
    EXPECT_EQ(e[2].SysExLength(), 6u);
    EXPECT_EQ(e[3].kind, ZrMidiKindNone);
    EXPECT_EQ(e[4].kind, ZrMidiKindSysEx);
    EXPECT_EQ(e[4].SysExLength(), 3u);
    EXPECT_EQ(parser.Info().hasLyrics, 1);
}

// A RIFF "MIDS" file: fmt (the time format, buffer size 64, flag 1: no
// stream ids) and one buffer of the given events ({delta, event} each).
Bytes Mids(uint32_t timeFormat, const Bytes& events) {
    Bytes body;
    PutLe32(body, 1);  // buffers
    PutLe32(body, 0);  // tick start
    PutLe32(body, uint32_t(events.size()));
    body.insert(body.end(), events.begin(), events.end());
    Bytes file = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'M', 'I',
                  'D', 'S', 'f', 'm', 't', ' ', 12, 0, 0,   0};
    PutLe32(file, timeFormat);
    PutLe32(file, 64);
    PutLe32(file, 1);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    PutLe32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    uint32_t riff = uint32_t(file.size() - 8);
    std::memcpy(file.data() + 4, &riff, 4);
    return file;
}

TEST(SmfReader, MidsStreams) {
    // RIFF "MIDS": fmt (time format 96, buffer size 64, flag 1: no stream
    // ids), one buffer of events {delta, event}.
    Bytes events;
    auto put = [&](uint32_t delta, uint32_t event) {
        PutLe32(events, delta);
        PutLe32(events, event);
    };
    put(0, 0x01000000 | 250000);  // tempo
    put(0, 0x00643C90);           // note on
    put(96, 0x00003C);            // running status: note off by velocity 0... 60, 0
    put(0, 0x80000006);           // long message of 6 bytes
    events.insert(events.end(), {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0, 0});
    Bytes file = Mids(96, events);
    ZrMidiParser parser;
    auto cells = Parse(parser, file);
    std::vector<Cell> expected = {{0, 0, 17, 0x643C90}, {250, 0, 18, 0x3C90}};
    ASSERT_GE(cells.size(), 2u);
    EXPECT_EQ(cells[0], expected[0]);
    EXPECT_EQ(cells[1], expected[1]);
    EXPECT_EQ(parser.format, 7);
    EXPECT_EQ(parser.Length(), 250u);  // the trailing reset is not played
    EXPECT_EQ(parser.LoopIndex(), -1);

    // A buffer count whose buffers would not fit, and a byte count beyond
    // the buffer's room, give no song.
    Bytes huge = file;
    size_t countAt = file.size() - events.size() - 12;
    huge[countAt + 3] = 0x7F;
    ZrMidiParser rejected;
    EXPECT_TRUE(Parse(rejected, huge).empty());
    Bytes tooBig = file;
    tooBig[countAt + 8] = 0xF0;  // the buffer claims 0xF0 + its bytes
    ZrMidiParser cut;
    Parse(cut, tooBig);

    // Long events of other kinds (a comment, a version) carry bytes too:
    // passed over, they reach no device.
    events.clear();
    put(0, 0x82000005);
    events.insert(events.end(), {'h', 'e', 'l', 'l', 'o', 0, 0, 0});
    put(0, 0x84000004);
    events.insert(events.end(), {1, 0, 0, 0});
    put(0, 0x00643C90);
    ZrMidiParser remarks;
    cells = Parse(remarks, Mids(96, events));
    EXPECT_EQ(cells, (std::vector<Cell>{{0, 0, 17, 0x643C90}}));

    // A delta whose time passes 32 bits of milliseconds ends the song there.
    events.clear();
    put(0, 0x01000000 | 0xFFFFFF);  // the slowest tempo
    put(0, 0x00643C90);
    put(0xFFFFFFFF, 0x00643E90);
    ZrMidiParser ended;
    cells = Parse(ended, Mids(1, events));
    EXPECT_EQ(cells, (std::vector<Cell>{{0, 0, 17, 0x643C90}}));
    EXPECT_EQ(ended.damaged, 1);
}

}  // namespace
