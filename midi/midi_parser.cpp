/*
 * Turns a Standard MIDI File or a RIFF MIDS file held in memory into one array of timed cells.
 * Open reads the header and scans each track once, which counts the events, gathers the tempo
 * changes and cuts a track at its first bad event; BuildEvents then allocates by that count and
 * merges the tracks through a heap ordered by tick. MIDS data skips the scan and is timed without
 * the tempo map. The parser points into the caller's bytes without copying, so they must stay in
 * place until BuildEvents is done. A format of 255 means that nothing is open.
 */
#include "midi/midi_parser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "midi/midi_module.h"
#include "midi/mids_buffers.h"
#include "midi/smf_chunks.h"

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t Be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
// RIFF data is little-endian, while the fields of a Standard MIDI File are big-endian.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What the merge delivers from a track: decoded by AdvanceTrack and kept
// until the track's turn comes.
struct PendingEvent {
    uint8_t type;  // 0 channel, 0xF0, 0xF7, 0xFF meta
    uint8_t metaType;
    // Points into the file's bytes; bytes and length are set for the types other than 0, message
    // for type 0.
    const uint8_t* bytes;
    uint32_t length;
    uint32_t message;
};

constexpr uint32_t ZrMidiSilenceLimitMs = 60000;
// Ticks and times from here on do not fit 32 bits: the song ends before them.
constexpr uint64_t ZrMidiLastTick = 0xFFFFFFFF;
constexpr uint32_t ZrMidiLastTime = 0xFFFFFFFF;
// A loop is kept only if the song goes on for more than this after it.
constexpr uint32_t ZrMidiLoopMinTailMs = 499;

// Says which cells may be dropped from the end of a song without a loop; kinds from 16 up stay.
bool IsTrimmedTail(uint8_t kind) {
    return kind != ZrMidiKindText && kind != ZrMidiKindWaveCue && kind < 16;
}

}  // namespace

ZrMidiParser::ZrMidiParser() {
    ZrMidiToneTablesInit();
}

ZrMidiParser::~ZrMidiParser() {
    Reset();
}

void ZrMidiParser::FreeSong() {
    std::free(sequenceName);
    std::free(text);
    std::free(copyright);
    sequenceName = text = copyright = nullptr;
    ZrMidiFreeEvents(events);
    events = nullptr;
    eventCount = 0;
    // title only points at sequenceName or text, both freed above, so it is cleared and not freed.
    title = nullptr;
    length = endTime = 0;
    loopTime = -1;
    loopIndex = -1;
    module = 255;
    utf8 = 0;
    info.Clear();
}

void ZrMidiParser::Reset() {
    ZrTempoMap::Reset();
    std::free(tracks);
    tracks = nullptr;
    data = nullptr;
    size = 0;
    countedEvents = 0;
    trackCount = 0;
    timeBase = 0;
    format = 255;
    macBinary = damaged = xf = 0;
    FreeSong();
}

void ZrMidiParser::GetPortFlags(uint8_t flags[8]) const {
    std::memcpy(flags, info.portFlags, 8);
}

bool ZrMidiParser::Open(const void* bytes, uint32_t count, int32_t mode) {
    Reset();
    portMode = mode;
    data = static_cast<const uint8_t*>(bytes);
    size = bytes ? count : 0;
    if (ReadHeader())
        return true;
    Reset();
    return false;
}

bool ZrMidiParser::ReadHeader() {
    if (size < 24 || !std::memcmp(data, "RCM-", 4) || !std::memcmp(data, "COME", 4))
        return false;
    if (!std::memcmp(data, "RIFF", 4) && !std::memcmp(data + 8, "MIDS", 4)) {
        ZrTempoMap::Reset();
        // Format 7 marks MIDS for BuildEvents; the time base is provisional until ReadMidsEvents
        // has read the real one.
        format = 7;
        timeBase = 48;
        trackCount = 1;
        countedEvents = 0;
        macBinary = damaged = 0;
        Finish();
        return true;
    }
    bool wrapped = false;
    int64_t found = ZrSmfFindHeader(data, size, &wrapped);
    if (found < 0)
        return false;
    uint32_t header = uint32_t(found);
    if (uint64_t(header) + 14 > size)
        return false;
    uint16_t fileFormat = Be16(data + header + 8);
    uint16_t tracksInHeader = Be16(data + header + 10);
    uint16_t division = Be16(data + header + 12);
    // The header's own length is honoured, in 64 bits so that the sum cannot wrap: a header at 0
    // with length 6 puts the first chunk at 14.
    uint64_t firstChunk = uint64_t(header) + 8 + Be32(data + header + 4);
    // A division of 0 is read as 48 ticks per quarter note; so is an SMPTE
    // division of 0 ticks per frame.
    if ((division & 0x8000) && !(division & 0xFF))
        division = 0;
    if (fileFormat > 2 || tracksInHeader == 0 || firstChunk >= size)
        return false;
    ZrTempoMap::Reset();
    macBinary = wrapped ? 1 : 0;
    tracks = static_cast<Track*>(std::calloc(tracksInHeader, sizeof(Track)));
    if (!tracks)
        return false;
    // A track whose chunk never turns up stays empty at the end of the data. Port 0xFF means that
    // no port was named.
    for (uint32_t i = 0; i < tracksInHeader; ++i) {
        tracks[i].port = 0xFF;
        tracks[i].data = data + size;
    }
    std::vector<TempoChange> tempos;
    uint32_t pos = uint32_t(firstChunk);
    for (uint32_t i = 0; i < tracksInHeader && pos < size; ++i) {
        if (size - pos < 8) {
            pos = size;
            break;
        }
        bool searched = false;
        pos = ZrSmfFindTrack(data, size, pos, &searched);
        if (searched)
            damaged = 1;
        if (pos + 8 > size) {
            pos = size;
            break;
        }
        uint32_t declared = Be32(data + pos + 4);
        pos += 8;
        if (declared > size - pos) {
            declared = size - pos;
            damaged = 1;
        }
        tracks[i].data = data + pos;
        tracks[i].length = declared;
        ScanTrack(tracks[i], tempos);
        // Steps on by the declared length, not by track.length, which ScanTrack may have cut.
        pos += declared;
    }
    if (uint64_t(pos) + 4 <= size && !std::memcmp(data + pos, "XFIH", 4))
        xf = 1;
    trackCount = tracksInHeader;
    // AddTempos looks at timeBase, so this comes first.
    timeBase = division;
    format = fileFormat;
    AddTempos(tempos);
    Finish();
    return true;
}

void ZrMidiParser::AddTempos(std::vector<TempoChange>& tempos) {
    // Sorted once by tick, file order kept on a tie: the map then only ever
    // appends, or replaces its last entry with a later change at its tick.
    // Times in an SMPTE time base do not depend on the tempo.
    if (timeBase & 0x8000)
        return;
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    int32_t room = int32_t(std::min<size_t>(tempos.size(), 0x7FFFFFF)) + 1;
    if (count + room > capacity)
        Grow(count + room - capacity);
    for (const TempoChange& change : tempos)
        AddTempo(change.tempo, uint32_t(change.tick));
}

// Walks the track without keeping events. It has to count exactly what the merge delivers: channel
// messages, system exclusive events and the metas 0x05, 0x07 and 0x2F; a lower count would end the
// merged song early.
void ZrMidiParser::ScanTrack(Track& track, std::vector<TempoChange>& tempos) {
    const uint8_t* d = track.data;
    uint32_t len = track.length;
    uint32_t pos = 0;
    uint64_t tick = 0;
    uint8_t status = 0;
    // Ends the track before the bad event, so that DecodeEvent meets only what was checked here.
    auto cut = [&](uint32_t at) {
        track.length = at;
        damaged = 1;
    };
    while (pos < len) {
        uint32_t start = pos;
        uint32_t delta;
        uint32_t n = ZrMidiReadVarLenBounded(d + pos, &delta, len - pos);
        if (!n || pos + n >= len) {
            cut(start);
            return;
        }
        pos += n;
        tick += delta;
        uint8_t b = d[pos];
        // A data byte in place of a status repeats the last status, which metas and system
        // exclusive events leave in force; without one the track is cut.
        if (b < 0xF0) {
            if (b >= 0x80) {
                status = b;
                ++pos;
            } else if (!status) {
                cut(start);
                return;
            }
            // Statuses 0xC0 to 0xDF take one data byte, the others two: 0xC5 & 0xE0 is 0xC0, 0x93
            // & 0xE0 is 0x80.
            uint32_t need = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (need > len - pos) {
                cut(start);
                return;
            }
            pos += need;
            ++countedEvents;
            continue;
        }
        if (b != 0xF0 && b != 0xF7 && b != 0xFF) {
            cut(start);
            return;
        }
        ++pos;
        uint8_t type = 0;
        if (b == 0xFF) {
            if (pos >= len) {
                cut(start);
                return;
            }
            type = d[pos++];
        }
        uint32_t size;
        n = ZrMidiReadVarLenBounded(d + pos, &size, len - pos);
        if (!n || size > len - pos - n) {
            cut(start);
            return;
        }
        pos += n;
        const uint8_t* body = d + pos;
        pos += size;
        if (b != 0xFF) {
            ++countedEvents;
            continue;
        }
        switch (type) {
        case 0x51:
            if (size != 3) {
                cut(start);
                return;
            }
            // A change at a tick past 32 bits lies beyond the song's end.
            if (tick < ZrMidiLastTick)
                tempos.push_back(
                    {tick, uint32_t(body[0]) << 16 | uint32_t(body[1]) << 8 | body[2]});
            break;
        case 0x21:
            if (size != 1) {
                cut(start);
                return;
            }
            break;
        case 0x05:
        case 0x07: ++countedEvents; break;
        case 0x2F:
            // An end of track with bytes after it is cut off itself and not counted.
            if (pos < len) {
                cut(start);
                return;
            }
            ++countedEvents;
            return;
        default: break;
        }
    }
}

// The first text wins. utf8 is read at this moment, so a UTF-8 marker affects only texts that the
// merge reaches later.
void ZrMidiParser::TakeSongText(wchar_t** target, const uint8_t* bytes, uint32_t count) {
    if (*target)
        return;
    *target = ZrMidiSongTextToWide(bytes, count, utf8);
}

// The result belongs to the parser and lasts until the next BuildEvents, Open or Reset. A failure
// resets everything, so the file has to be opened again.
ZrMidiEvent* ZrMidiParser::BuildEvents() {
    if (!data || format == 255) {
        Reset();
        return nullptr;
    }
    FreeSong();
    bool built = format == 7 ? ReadMidsEvents() : MergeTracks();
    if (!built) {
        Reset();
        return nullptr;
    }
    // Set before the detection, which looks the title up.
    if (title)
        info.SetValue(L"Title", title);
    module = ZrMidiDetectModule(events, eventCount, &info);
    return events;
}

namespace {

// Decodes the event at the track's read position; false when the track has
// nothing more. Meta events that the merge takes on the spot are handled by
// the caller.
bool DecodeEvent(ZrMidiParser::Track& track, PendingEvent& out) {
    // Reads by the same rules as ScanTrack, so both see the same events. Tick and position move
    // only after a complete event; track.tick is then the tick of the event in out.
    const uint8_t* d = track.data;
    uint32_t len = track.length;
    uint32_t pos = track.position;
    if (pos >= len)
        return false;
    uint32_t delta;
    uint32_t n = ZrMidiReadVarLenBounded(d + pos, &delta, len - pos);
    if (!n || pos + n >= len)
        return false;
    pos += n;
    uint8_t b = d[pos];
    if (b < 0xF0) {
        if (b >= 0x80) {
            track.status = b;
            ++pos;
        } else if (!track.status) {
            return false;
        }
        uint32_t need = (track.status & 0xE0) == 0xC0 ? 1 : 2;
        if (need > len - pos)
            return false;
        // The status goes in the low byte: 90 3C 64 becomes 0x643C90.
        out.type = 0;
        out.message = track.status | uint32_t(d[pos]) << 8;
        if (need == 2)
            out.message |= uint32_t(d[pos + 1]) << 16;
        pos += need;
    } else {
        if (b != 0xF0 && b != 0xF7 && b != 0xFF)
            return false;
        ++pos;
        out.type = b;
        out.metaType = 0;
        if (b == 0xFF) {
            if (pos >= len)
                return false;
            out.metaType = d[pos++];
        }
        uint32_t size;
        n = ZrMidiReadVarLenBounded(d + pos, &size, len - pos);
        if (!n || size > len - pos - n)
            return false;
        pos += n;
        out.bytes = d + pos;
        out.length = size;
        pos += size;
    }
    track.tick += delta;
    track.position = pos;
    return true;
}

}  // namespace

bool ZrMidiParser::MergeTracks() {
    events = ZrMidiAllocEvents(countedEvents);
    if (!events)
        return false;
    info.format = format;
    info.timeBase = timeBase ? timeBase : 48;
    info.trackCount = int32_t(trackCount);
    info.macBinary = macBinary;

    // Each track holds one decoded event here while the heap picks the track whose event comes
    // next.
    std::vector<PendingEvent> pending(trackCount);
    // Moves a track to its next delivered event, taking the meta events that
    // the merge handles on the spot; false when the track is used up.
    auto advance = [&](uint32_t index) -> bool {
        Track& track = tracks[index];
        PendingEvent& event = pending[index];
        while (DecodeEvent(track, event)) {
            if (event.type != 0xFF)
                return true;
            const uint8_t* body = event.bytes;
            uint32_t size = event.length;
            // A continue takes the event and reads on; a break lets it go on to the port rule
            // below, which gives track index 17 port 1 and index 33 port 2.
            switch (event.metaType) {
            case 0x06:
                if (size >= 5 && !std::memcmp(body, "UTF-8", 5)) {
                    utf8 = 1;
                    continue;
                }
                break;
            case 0x21:
                if (size >= 1) {
                    track.port = body[0];
                    continue;
                }
                break;
            case 0x01:
            case 0x02:
            case 0x03:
                if (index == 0 && track.tick == 0) {
                    wchar_t** target = event.metaType == 0x03   ? &sequenceName
                                       : event.metaType == 0x01 ? &text
                                                                : &copyright;
                    if (!*target) {
                        TakeSongText(target, body, size);
                        continue;
                    }
                }
                break;
            default: break;
            }
            // Tracks 17 and above of a file with many tracks go to further
            // ports in the port mode.
            if (trackCount > 1 && portMode && track.port == 0xFF && index >= 17)
                track.port = uint8_t(std::min<uint32_t>((index - 1) / 16, 0xFF));
            // Only these metas become cells, the three kinds that ScanTrack counts; the rest are
            // skipped.
            if (event.metaType == 0x05 || event.metaType == 0x07 || event.metaType == 0x2F)
                return true;
        }
        track.position = track.length;
        return false;
    };

    // The live tracks in a heap: the smallest tick on top, the lower index on
    // a tie, so a track goes on delivering while its next event is at the
    // same tick.
    std::vector<uint32_t> live;
    live.reserve(trackCount);
    // The std heap keeps its greatest element on top, so the comparison is turned round to bring
    // up the smallest tick.
    auto later = [&](uint32_t a, uint32_t b) {
        return tracks[a].tick != tracks[b].tick ? tracks[a].tick > tracks[b].tick : a > b;
    };
    for (uint32_t i = 0; i < trackCount; ++i) {
        tracks[i].position = 0;
        tracks[i].tick = 0;
        tracks[i].status = 0;
        tracks[i].pending = 0;
        // A track must have its first event decoded before the heap is made, as the tick compared
        // is that event's.
        if (advance(i)) {
            tracks[i].pending = 1;
            live.push_back(i);
        }
    }
    std::make_heap(live.begin(), live.end(), later);

    uint32_t cells = 0;
    uint32_t lastNoteOn = 0;  // 0 before the first note on
    while (!live.empty()) {
        uint32_t best = live.front();
        if (cells >= countedEvents) {
            damaged = 1;
            break;
        }
        Track& track = tracks[best];
        PendingEvent& event = pending[best];
        // Past 32 bits of ticks or milliseconds the song ends.
        uint32_t time =
            track.tick < ZrMidiLastTick ? TickToMs(uint32_t(track.tick)) : ZrMidiLastTime;
        // A minute without a note means a damaged or runaway file: the song
        // ends there (other events meanwhile, a controller every few
        // seconds, do not keep it going).
        if (time == ZrMidiLastTime || time - lastNoteOn >= ZrMidiSilenceLimitMs) {
            // With the last note at 5000 ms, an event at 64999 ms is kept and one at 65000 ms ends
            // the song; before the first note the minute runs from 0.
            damaged = 1;
            break;
        }
        // A note on with velocity 0 is a note off and does not count.
        if (event.type == 0 && (event.message & 0xF0) == 0x90 && (event.message >> 16 & 0x7F) != 0)
            lastNoteOn = time;
        ZrMidiEvent& cell = events[cells];
        cell.time = time;
        // Ports from 8 up, and 0xFF for none, play on port 0.
        cell.port = track.port < 8 ? track.port : 0;
        if (event.type == 0) {
            cell.SetShortMsg(event.message);
        } else if (event.type == 0xFF) {
            if (event.metaType == 0x05) {
                cell.SetText(event.bytes, event.length, utf8);
                info.hasLyrics = 1;
            } else if (event.metaType == 0x07) {
                cell.SetWaveCue(event.bytes, event.length, utf8);
            } else {
                // An end of track keeps its time in an empty cell and can so set endTime.
                cell.kind = ZrMidiKindNone;
            }
        } else if (event.type == 0xF0 && event.length > 0 &&
                   event.bytes[event.length - 1] == 0xF7) {
            // The body of an 0xF0 event lacks the leading 0xF0 while that of a whole 0xF7 event
            // has it, which the last argument tells SetSysEx. Messages split over several events
            // become empty cells.
            cell.SetSysEx(event.bytes, event.length, true);
        } else if (event.type == 0xF7 && event.length >= 2 && event.bytes[0] == 0xF0 &&
                   event.bytes[event.length - 1] == 0xF7) {
            cell.SetSysEx(event.bytes, event.length, false);
        } else {
            cell.kind = ZrMidiKindNone;
        }
        if (cell.kind == ZrMidiKindLoopPoint && loopIndex < 0) {
            // The first loop point goes before all cells of the same time, so that they belong to
            // the loop. cell refers to the slot that memmove overwrites, hence the copy taken
            // first.
            uint32_t at = cells;
            while (at > 0 && events[at - 1].time == cell.time)
                --at;
            ZrMidiEvent moved = cell;
            std::memmove(static_cast<void*>(&events[at + 1]), &events[at],
                         (cells - at) * sizeof(ZrMidiEvent));
            events[at] = moved;
            loopIndex = int32_t(at);
            loopTime = int32_t(moved.time);
        }
        ++cells;
        // The track leaves the heap before advance changes its tick, since a changed key inside
        // the heap would break its order.
        std::pop_heap(live.begin(), live.end(), later);
        if (advance(best)) {
            std::push_heap(live.begin(), live.end(), later);
        } else {
            track.pending = 0;
            live.pop_back();
        }
    }

    if (cells > 0) {
        endTime = events[cells - 1].time;
        // A loop at 10000 ms needs an end at 10500 ms or later; otherwise it is dropped and the
        // tail is trimmed.
        if (loopIndex >= 0 && uint32_t(loopTime) + ZrMidiLoopMinTailMs < endTime) {
            length = endTime;
        } else {
            loopIndex = -1;
            loopTime = -1;
            while (cells > 0 && IsTrimmedTail(events[cells - 1].kind))
                events[--cells].Clear();
            // length stops at the last cell kept, while endTime stays at the untrimmed end.
            length = cells > 0 ? events[cells - 1].time : 0;
        }
    }
    eventCount = cells;
    // The closing cell may take the slot right after the counted ones, so ZrMidiAllocEvents must
    // provide countedEvents + 1 cells.
    events[cells].time = 0xFFFFFFFF;
    events[cells].kind = ZrMidiKindNone;

    title = sequenceName && *sequenceName ? sequenceName : text;
    info.length = int32_t(length);
    info.endTime = int32_t(endTime);
    info.loopTime = loopTime;
    info.format = format;
    info.macBinary = macBinary;
    info.damaged = damaged;
    info.xf = xf;
    return true;
}

bool ZrMidiParser::ReadMidsEvents() {
    ZrMidsBuffers buffers;
    if (!buffers.Load(data, size))
        return false;
    uint32_t base = buffers.TimeFormat() ? buffers.TimeFormat() : 48;
    std::vector<ZrMidiEvent> cells;
    // Summed as tempo times ticks and divided only for each event, so rounding does not add up: 48
    // ticks at tempo 500000 and base 48 give 24000000 / 48000 = 500 ms.
    double sum = 0;
    uint32_t tempo = 500000;
    uint8_t lastStatus = 0;
    uint32_t capacity = buffers.Capacity();
    bool ended = false;
    for (uint32_t b = 0; b < buffers.Count() && !ended; ++b) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffers.Header(b)->lpData);
        uint32_t pos = 0;
        // A record is 12 bytes: delta, four bytes passed over, event. An all-zero record adds no
        // time and makes no cell.
        while (pos + 12 <= capacity) {
            uint32_t delta = Le32(bytes + pos);
            uint32_t event = Le32(bytes + pos + 8);
            pos += 12;
            sum += double(tempo) * delta;
            uint8_t top = uint8_t(event >> 24);
            // A time past 32 bits of milliseconds ends the song there.
            double ms = sum / (double(base) * 1000);
            if (ms >= double(ZrMidiLastTime)) {
                ended = true;
                break;
            }
            uint32_t time = uint32_t(ms);
            if (top & 0x80) {
                uint32_t count = event & 0xFFFFFF;
                // Long data fills whole groups of four bytes, so a count of 5 takes 8.
                uint32_t padded = (count + 3) & ~3u;
                // Leaves only this buffer; the next one is still read.
                if (padded > capacity - pos)
                    break;
                // Every long event carries its bytes; only a long message
                // (0x80) is sent, comments and versions are passed over.
                if (top == 0x80 && count >= 1 && count <= 8191) {
                    ZrMidiEvent cell{};
                    cell.time = time;
                    cell.SetSysEx(bytes + pos, count, false);
                    cells.push_back(cell);
                }
                pos += padded;
            } else if (top == 1) {
                tempo = event & 0xFFFFFF;
            } else if (top == 0 && event != 0) {
                uint32_t message = event & 0xFFFFFF;
                // Without a status byte the last one is put in front: after 0x90, 0x00643C becomes
                // 0x643C90.
                if (message & 0x80)
                    lastStatus = uint8_t(message);
                else
                    message = lastStatus | (message << 8 & 0xFFFF00);
                ZrMidiEvent cell{};
                cell.time = time;
                cell.SetShortMsg(message);
                cells.push_back(cell);
            }
        }
    }
    if (ended)
        damaged = 1;
    events = ZrMidiAllocEvents(uint32_t(cells.size()));
    if (!events) {
        // The payloads have not been handed over to events yet, so they are freed one by one.
        for (auto& cell : cells)
            cell.FreePayload();
        return false;
    }
    if (!cells.empty())
        std::memcpy(static_cast<void*>(events), cells.data(), cells.size() * sizeof(ZrMidiEvent));
    uint32_t count = uint32_t(cells.size());
    endTime = count ? events[count - 1].time : 0;
    // Unlike IsTrimmedTail this also drops kinds from 32 up, except 37 to 39.
    auto kept = [](uint8_t kind) {
        return kind == ZrMidiKindText || kind == ZrMidiKindWaveCue || (kind >= 16 && kind < 32) ||
               (kind >= 37 && kind <= 39);
    };
    while (count > 0 && !kept(events[count - 1].kind))
        events[--count].Clear();
    length = count ? events[count - 1].time : 0;
    eventCount = count;
    events[count].time = 0xFFFFFFFF;
    events[count].kind = ZrMidiKindNone;
    timeBase = uint16_t(base);
    info.format = 7;
    info.timeBase = int32_t(base);
    info.trackCount = 1;
    info.length = int32_t(length);
    info.endTime = int32_t(endTime);
    info.loopTime = -1;
    info.damaged = damaged;
    return true;
}
