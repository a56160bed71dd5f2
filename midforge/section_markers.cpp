#include "midforge/section_markers.h"

#include <stdio.h>
#include <string.h>

#include "midforge/conductor_track.h"
#include "midforge/messages.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/tracked_memory.h"

namespace {

void putLoopMark(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t which) {
    const uint8_t data[2] = {0x58, which};
    putTrackMeta(conv, track, tick, 0x7F, data, 2);
    track.runningStatus = 0;
}

void addMarker(Conversion& conv, uint32_t tick, uint16_t trackNumber, uint8_t kind) {
    if (conv.markerCount == conv.markerCapacity) {
        conv.markerCapacity *= 2;
        conv.markers = static_cast<SectionMarker*>(
            mmRealloc(conv.markers, sizeof(SectionMarker) * conv.markerCapacity, " grow"));
    }
    conv.markers[conv.markerCount++] = {tick, trackNumber, kind};
}

uint32_t markersOf(const Conversion& conv, uint16_t trackNumber) {
    uint32_t count = 0;
    for (uint32_t k = 0; k < conv.markerCount; ++k)
        if (conv.markers[k].track == trackNumber)
            ++count;
    return count;
}

// Takes out the track's marker records after its first `kept` ones.
void dropMarkers(Conversion& conv, uint16_t trackNumber, uint32_t kept) {
    uint32_t seen = 0;
    uint32_t count = 0;
    for (uint32_t k = 0; k < conv.markerCount; ++k) {
        const SectionMarker& record = conv.markers[k];
        if (record.track == trackNumber && seen++ >= kept)
            continue;
        conv.markers[count++] = record;
    }
    conv.markerCount = count;
}

void saveLoopStart(Conversion& conv, TrackWork& track, uint32_t tick) {
    LoopStartState& state = track.doState;
    state.channel = track.trackChannel & 0xFF;
    memcpy(state.controllers, ccCache[state.channel], sizeof state.controllers);
    state.lastBendSent = track.lastBendSent;
    state.lastBankMsb = track.lastBankMsb;
    state.lastBankLsb = track.lastBankLsb;
    state.lastProgram = track.lastProgram;
    memcpy(state.slotNote, track.slotNote, sizeof state.slotNote);
    memcpy(state.slotVelocity, track.slotVelocity, sizeof state.slotVelocity);
    memcpy(state.slotGate, track.slotGate, sizeof state.slotGate);
    state.soundingCount = track.soundingCount;
    state.lastNote = track.lastNote;
    state.volume = track.volume;
    state.pan = track.pan;
    state.bendRange = track.bendRange;
    state.tick = tick;
    state.conductorSequence = conv.conductorSequence;
    state.timeSignature = conv.song.timeSignature;
    state.markers = markersOf(conv, track.trackNumber);
}

// Drops everything the track wrote since its "[do]" and takes back what the
// dropped events had made the writers and the note slots believe: a note
// sounding at the "[do]" sounds on (and gets its note-off), a note keyed in
// the body was never heard, and the next bend, bank, program, controller and
// time signature values are compared with what the file holds.
void dropLoopBody(Conversion& conv, TrackWork& track, uint32_t tick) {
    conv.chunks[track.trackNumber].length = track.doWritePos;
    track.lastEventTick = tick - track.doDelta;
    // The status byte the dropped events established is gone with them.
    track.runningStatus = 0;

    const LoopStartState& state = track.doState;
    // Other tracks on the channel may have written the same controllers
    // meanwhile, and their events stay: a value changed since the "[do]" is
    // therefore forgotten rather than put back, so that the next one is written.
    uint8_t* row = ccCache[state.channel];
    for (uint32_t c = 0; c < 129; ++c)
        if (row[c] != state.controllers[c])
            row[c] = runningStatusOff;
    uint32_t channel = track.trackChannel & 0xFF;
    if (channel != state.channel)
        memset(ccCache[channel], runningStatusOff, sizeof ccCache[channel]);
    track.lastBendSent = state.lastBendSent;
    track.lastBankMsb = state.lastBankMsb;
    track.lastBankLsb = state.lastBankLsb;
    track.lastProgram = state.lastProgram;
    memcpy(track.slotNote, state.slotNote, sizeof state.slotNote);
    memcpy(track.slotVelocity, state.slotVelocity, sizeof state.slotVelocity);
    memcpy(track.slotGate, state.slotGate, sizeof state.slotGate);
    track.soundingCount = state.soundingCount;
    track.lastNote = state.lastNote;
    // A relative volume or pan after the loop counts from the value the file
    // holds, and bends in semitones, the bend-mode modulation, portamento and
    // legato detune are scaled to the bend range the file last set.
    track.volume = state.volume;
    track.pan = state.pan;
    track.bendRange = state.bendRange;

    // The tempo and signatures of the body leave the conductor, and what the
    // track writes there from now on, and the ticks of its section markers,
    // lie as much earlier as its own events.
    dropConductorEvents(conv, track.trackNumber, state.conductorSequence);
    track.droppedTicks += tick - state.tick;
    // A relative tempo or timer value after the loop counts from the tempo
    // the file holds where the track goes on, not from the body's.
    takeTempoHeldAt(conv, tick - track.droppedTicks);
    // So do the section markers met in the body, whose cue points are gone.
    dropMarkers(conv, track.trackNumber, state.markers);
    // A time signature the body set is not in the file: the next one is
    // written whatever the value it repeats.
    if (conv.song.timeSignature != state.timeSignature)
        conv.song.timeSignature = 0;
}

// The fade that ends an expanded loop, or 0 when switch -F gives none
// ("-F" without a number, or a speed that does not fit).
int16_t loopFadeSpeed() {
    int32_t f = switchValue('f');
    if (f <= 0 || f > 127)
        return 0;
    return static_cast<int16_t>(f * 256);
}

}  // namespace

void sequenceCommand(Conversion& conv, TrackWork& track, uint32_t tick) {
    ZmdSource& src = conv.source;
    uint32_t p = track.readPos;
    int8_t c = static_cast<int8_t>(src.byte(p));
    int8_t n = static_cast<int8_t>(src.byte(p + 1));
    uint32_t skip = n > 0 ? static_cast<uint32_t>(n) : 0;
    p += 2;
    switch (c) {
    case 0: break;
    case 1:
        if (switchValue('l') == 256)
            putLoopMark(conv, track, tick, 0);
        p += skip;
        src.require(p, 1);
        track.doPos = p;
        track.loopCount = 1;
        if (switchValue('l') == 0) {
            track.doWritePos = conv.chunks[track.trackNumber].length;
            track.doDelta = tick - track.lastEventTick;
            saveLoopStart(conv, track, tick);
        }
        break;
    case 2:
    case 3: {
        const uint8_t* text = reinterpret_cast<const uint8_t*>(c == 2 ? "[!]" : "[@]");
        putTrackMeta(conv, track, tick, 0x07, text, 3);
        addMarker(conv, tick - track.droppedTicks, track.trackNumber, static_cast<uint8_t>(c - 1));
        break;
    }
    case 4: {
        const uint8_t event[5] = {0xFF, 0x59, 0x02, src.byte(p), src.byte(p + 1)};
        p += 2;
        queueConductorEvent(conv, track, tick, event, 5);
        break;
    }
    case 5: {
        uint8_t nn = src.byte(p);
        uint8_t dd = src.byte(p + 1);
        if (dd == 0)
            brokenZmd(p + 1);
        p += 2;
        uint16_t signature = static_cast<uint16_t>(nn * 256 + dd);
        if (signature != conv.song.timeSignature) {
            conv.song.timeSignature = signature;
            uint8_t exponent = 0;
            for (uint8_t v = dd; v > 1; v >>= 1)
                ++exponent;
            const uint8_t event[7] = {0xFF, 0x58, 0x04, nn, exponent, 0x18, 0x08};
            queueConductorEvent(conv, track, tick, event, 7);
        }
        conv.song.ticksPerMeasure = conv.song.timebase / dd * nn;
        break;
    }
    default:
        fprintf(stderr, "[seq%d]", c);
        p += skip;
        break;
    }
    track.readPos = p;
}

void loopEnd(Conversion& conv, TrackWork& track, uint32_t tick) {
    SongState& song = conv.song;
    if (track.loopCount == 0) {
        fprintf(stderr, MSG_LOOP_WITHOUT_DO, track.trackNumber);
        return;
    }
    int32_t expansions = switchValue('l');
    uint32_t done = 0;
    for (uint32_t j = 1; j <= conv.trackCount; ++j) {
        const TrackWork& other = conv.twall[j];
        if (&other == &track)
            continue;
        if (static_cast<int32_t>(other.loopCount) > expansions || other.trackAssign == 0 ||
            other.trackAssign == 1 || other.trackStatus != 0)
            ++done;
    }
    if (done + 1 == conv.trackCount && static_cast<int32_t>(track.loopCount) <= expansions &&
        song.loopMaster == 0)
        song.loopMaster = track.trackNumber;

    if (expansions == 0) {
        dropLoopBody(conv, track, tick);
        return;
    }
    if (expansions == 256) {
        putLoopMark(conv, track, tick, 1);
        return;
    }
    int32_t f = switchValue('f');
    int16_t fade = loopFadeSpeed();
    bool jumpBack = f != 0;
    if (f != 0 && fade == 0) {
        // No usable fade would ever end the song: every track stops
        // repeating after its expansions instead.
        jumpBack = static_cast<int32_t>(track.loopCount) < expansions;
    } else if (song.loopMaster == track.trackNumber &&
               static_cast<int32_t>(track.loopCount) == expansions && f != 0) {
        song.fadeSpeed = fade;
        song.fadeLevel = 0x800000;
        song.endOnFade = 0;
    }
    if (jumpBack)
        track.readPos = track.doPos;
    if (track.loopCount < 250)
        ++track.loopCount;
}

namespace {

// One event of a finished chunk.
struct ChunkEvent {
    uint32_t tick;
    uint32_t start;   // offset of the event's bytes in the chunk (behind the delta)
    uint32_t length;  // bytes behind the delta, the status byte included when it was written
    uint8_t status;
    bool runningStatus;  // the status byte was left out
};

// Where the walk over a chunk stopped before its end.
struct ChunkFault {
    bool found = false;
    bool unknownStatus = false;  // else a data byte without running status, or a broken event
    uint8_t byte = 0;
    uint32_t tick = 0;
};

bool readVarLen(const uint8_t* data, uint32_t end, uint32_t& pos, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (pos >= end)
            return false;
        uint8_t b = data[pos++];
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Splits a chunk into events up to its end of track; false when a byte
// cannot be read as an event (the fault tells which, `count` the events
// read before it). Exclusive (F0), escape (F7) and meta events are walked;
// the other system statuses are not.
bool parseChunk(const TrackBuffer& chunk, ChunkEvent* events, uint32_t& count, uint32_t capacity,
                ChunkFault& fault) {
    const uint8_t* data = chunk.data;
    uint32_t end = chunk.length;
    uint32_t pos = 8;
    uint32_t tick = 0;
    uint8_t status = 0;
    count = 0;
    while (pos < end && count < capacity) {
        uint32_t delta;
        if (!readVarLen(data, end, pos, delta))
            return false;
        tick += delta;
        fault.tick = tick;
        if (pos >= end)
            return false;
        ChunkEvent& event = events[count];
        event.tick = tick;
        event.start = pos;
        event.runningStatus = data[pos] < 0x80;
        uint8_t eventStatus = status;
        if (!event.runningStatus) {
            eventStatus = data[pos++];
            // Running status follows the last channel message (meta events
            // between do not end it in the converter's own chunks).
            if (eventStatus < 0xF0)
                status = eventStatus;
        } else if (status == 0) {
            fault.found = true;
            fault.byte = data[pos];
            return false;
        }
        event.status = eventStatus;
        if (eventStatus < 0xF0) {
            uint32_t kind = eventStatus & 0xF0;
            pos += (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        } else if (eventStatus == 0xF0 || eventStatus == 0xF7) {
            // An exclusive, or a packet of system message bytes (F7) that
            // the raw MIDI data command wrote.
            uint32_t length;
            if (!readVarLen(data, end, pos, length))
                return false;
            pos += length;
        } else if (eventStatus == 0xFF) {
            ++pos;
            uint32_t length;
            if (!readVarLen(data, end, pos, length))
                return false;
            pos += length;
        } else {
            fault.found = true;
            fault.unknownStatus = true;
            fault.byte = eventStatus;
            return false;
        }
        if (pos > end)
            return false;
        event.length = pos - event.start;
        ++count;
        if (eventStatus == 0xFF && data[event.start + 1] == 0x2F)
            return true;
    }
    return true;
}

bool isMeta(const TrackBuffer& chunk, const ChunkEvent& event, uint8_t type) {
    return event.status == 0xFF && chunk.data[event.start + 1] == type;
}

// A cue point of the marker's text ("[@]" or "[!]").
bool isCue(const TrackBuffer& chunk, const ChunkEvent& event, const char* text) {
    const uint8_t* bytes = chunk.data + event.start;
    return isMeta(chunk, event, 0x07) && event.length == 6 && bytes[2] == 3 &&
           memcmp(bytes + 3, text, 3) == 0;
}

// The first data byte of a channel event.
const uint8_t* channelData(const TrackBuffer& chunk, const ChunkEvent& event) {
    return chunk.data + event.start + (event.runningStatus ? 0 : 1);
}

bool isNoteOff(const TrackBuffer& chunk, const ChunkEvent& event) {
    uint32_t kind = event.status & 0xF0;
    return kind == 0x80 || (kind == 0x90 && channelData(chunk, event)[1] == 0);
}

// Writes an event with a new delta and its bytes as they were: a channel
// event keeps a status byte it had, and gets one where the cut removed the
// event whose status it ran on (`statusInEffect` is the output's running status).
void appendEvent(TrackBuffer& out, uint32_t& lastTick, uint32_t tick, const TrackBuffer& chunk,
                 const ChunkEvent& event, uint8_t& statusInEffect) {
    out.putVarLen(static_cast<int32_t>(tick - lastTick));
    lastTick = tick;
    out.reserve(event.length + 1);
    if (event.status < 0xF0) {
        if (event.runningStatus && event.status != statusInEffect)
            out.put(event.status);
        statusInEffect = event.status;
    }
    memcpy(out.data + out.length, chunk.data + event.start, event.length);
    out.length += event.length;
}

}  // namespace

void cutMarkedSection(TrackBuffer& chunk, uint32_t t1, uint32_t t2, const char* cue) {
    const bool cueSearch = cue != nullptr;
    if (chunk.length >= 12 && chunk.data[8] == 0x00 && chunk.data[9] == 0xFF &&
        chunk.data[10] == 0x2F)
        return;
    uint32_t capacity = chunk.length;
    ChunkEvent* events =
        static_cast<ChunkEvent*>(mmMalloc(sizeof(ChunkEvent) * capacity, "cut events"));
    uint32_t count = 0;
    ChunkFault fault;
    bool walked = parseChunk(chunk, events, count, capacity, fault);

    // The section starts at the first event at t1 (behind the marker's own
    // cue point in the track that holds it, which may hold another marker's
    // cue at t1 before it), else at the first one after t1.
    uint32_t first = count;
    bool insertCue = false;
    bool cueAtStart = false;
    for (uint32_t i = 0; i < count; ++i) {
        if (events[i].tick < t1)
            continue;
        first = i;
        if (events[i].tick == t1) {
            insertCue = true;
            if (cueSearch) {
                for (uint32_t j = i; j < count && events[j].tick == t1; ++j) {
                    if (isCue(chunk, events[j], cue)) {
                        first = j + 1;
                        insertCue = false;
                        cueAtStart = true;
                        break;
                    }
                }
            }
        }
        break;
    }
    if (!walked) {
        // The chunk stays as it is; the message tells where the walk stopped:
        // before the section's start was found, or from there on.
        if (fault.found && !fault.unknownStatus)
            fprintf(stderr, "err_[%.2X]\n", fault.byte);
        else if (fault.found && (fault.tick < t1 || (fault.tick == t1 && cueSearch && !cueAtStart)))
            fprintf(stderr, "[@%.2X]err\n", fault.byte);
        else if (fault.found)
            fprintf(stderr, "F?(%.2x): error!\n", fault.byte);
        mmFree(events, "cut events");
        return;
    }

    // In the track that holds the marker, a cue point ends the section; the
    // events at t2 written before that cue belong to the section.
    uint32_t closingCue = count;
    if (cueSearch)
        for (uint32_t i = first; i < count && events[i].tick <= t2; ++i)
            if (isMeta(chunk, events[i], 0x07)) {
                closingCue = i;
                break;
            }

    // Notes sounding when the section starts, per channel and key: their
    // note-offs inside the section are kept, so that no note is left hanging.
    uint8_t* sounding = static_cast<uint8_t*>(mmCalloc(16 * 128, "cut notes"));
    for (uint32_t i = 0; i < first; ++i) {
        uint32_t kind = events[i].status & 0xF0;
        if (kind != 0x80 && kind != 0x90)
            continue;
        uint8_t& keyCount =
            sounding[(events[i].status & 0x0F) * 128 + (channelData(chunk, events[i])[0] & 0x7F)];
        if (isNoteOff(chunk, events[i])) {
            if (keyCount > 0)
                --keyCount;
        } else if (keyCount < 255) {
            ++keyCount;
        }
    }

    bool* keep = static_cast<bool*>(mmCalloc(count + 1u, "cut keep"));
    uint32_t sectionEnd = first;
    for (; sectionEnd < count; ++sectionEnd) {
        uint32_t i = sectionEnd;
        const ChunkEvent& event = events[i];
        if (i == closingCue || isMeta(chunk, event, 0x2F))
            break;
        if (closingCue == count && event.tick >= t2)
            break;
        uint32_t kind = event.status & 0xF0;
        if (kind == 0x80 || kind == 0x90) {
            uint8_t& keyCount =
                sounding[(event.status & 0x0F) * 128 + (channelData(chunk, event)[0] & 0x7F)];
            if (isNoteOff(chunk, event) && keyCount > 0) {
                --keyCount;
                keep[i] = true;
            }
            continue;
        }
        keep[i] = true;
        if (kind != 0xB0 && kind != 0xC0 && kind != 0xE0)
            continue;
        // Only the last control change of a controller, program and bend are kept.
        const uint8_t* data = channelData(chunk, event);
        for (uint32_t j = first; j < i; ++j) {
            if (!keep[j] || events[j].status != event.status)
                continue;
            if (kind != 0xB0 || channelData(chunk, events[j])[0] == data[0])
                keep[j] = false;
        }
    }

    TrackBuffer out;
    out.allocate(chunk.length + 16, "MTrk cut");
    memcpy(out.data, chunk.data, 8);
    out.length = 8;
    uint32_t lastTick = 0;
    uint8_t statusInEffect = 0;
    for (uint32_t i = 0; i < first; ++i)
        appendEvent(out, lastTick, events[i].tick, chunk, events[i], statusInEffect);
    if (insertCue) {
        static const uint8_t kCue[6] = {0xFF, 0x07, 0x03, '[', '@', ']'};
        out.putVarLen(static_cast<int32_t>(t1 - lastTick));
        lastTick = t1;
        out.reserve(6);
        for (uint8_t b : kCue)
            out.put(b);
        // The event behind the inserted cue writes its status byte out.
        statusInEffect = 0;
    }
    uint32_t sectionTick = t1 < lastTick ? lastTick : t1;
    for (uint32_t i = first; i < sectionEnd; ++i)
        if (keep[i])
            appendEvent(out, lastTick, sectionTick, chunk, events[i], statusInEffect);
    for (uint32_t i = sectionEnd; i < count; ++i) {
        uint32_t tick = events[i].tick >= t2 ? sectionTick + (events[i].tick - t2) : sectionTick;
        if (tick < lastTick)
            tick = lastTick;
        appendEvent(out, lastTick, tick, chunk, events[i], statusInEffect);
    }
    out.closeChunk();
    mmFree(chunk.data, "MTrk");
    chunk = out;
    mmFree(keep, "cut keep");
    mmFree(sounding, "cut notes");
    mmFree(events, "cut events");
}

namespace {

// The records' ticks after the cut of t1..t2: those after it come a section's
// length earlier, and one inside it lies where the cut kept its cue point, at
// the section's start; so a "[!]" met inside a cut "[@]" section cuts its
// track where the rest of its own section is heard.
void moveRecords(Conversion& conv, uint32_t t1, uint32_t t2, int onlyTrack) {
    for (uint32_t k = 0; k < conv.markerCount; ++k) {
        SectionMarker& record = conv.markers[k];
        if (onlyTrack >= 0 && record.track != onlyTrack)
            continue;
        if (record.tick >= t2)
            record.tick = t1 + (record.tick - t2);
        else if (record.tick > t1)
            record.tick = t1;
    }
}

}  // namespace

void alignMarkers(Conversion& conv) {
    SectionMarker* records = conv.markers;
    uint32_t count = conv.markerCount;
    for (uint32_t i = 1; i < count; ++i) {
        SectionMarker record = records[i];
        uint32_t j = i;
        while (j > 0 && records[j - 1].tick > record.tick) {
            records[j] = records[j - 1];
            --j;
        }
        records[j] = record;
    }

    uint32_t i = 0;
    while (i < count && records[i].kind != 2)
        ++i;
    if (i < count) {
        uint32_t j = i + 1;
        while (j < count && records[j].kind != 2)
            ++j;
        uint32_t t1 = records[i].tick;
        uint32_t t2 = 0x7FFFFFFF;
        if (j < count)
            t2 = records[j].tick;
        else
            fprintf(stderr, MSG_UNPAIRED_SECTION);
        for (uint32_t k = 0; k <= conv.trackCount; ++k)
            cutMarkedSection(conv.chunks[k], t1, t2, k == records[i].track ? "[@]" : nullptr);
        SectionMarker& first = records[i];
        first.kind = 0;
        if (j < count)
            records[j].kind = 0;
        moveRecords(conv, t1, t2, -1);
    }

    i = 0;
    while (i < count && records[i].kind != 1)
        ++i;
    if (i < count) {
        uint16_t track = records[i].track;
        uint32_t j = i + 1;
        while (j < count && records[j].kind != 2 && records[j].track != track)
            ++j;
        uint32_t t1 = records[i].tick;
        uint32_t t2 = j < count ? records[j].tick : 0x7FFFFFFF;
        if (track <= conv.trackCount)
            cutMarkedSection(conv.chunks[track], t1, t2, "[!]");
        records[i].kind = 0;
        if (j < count)
            records[j].kind = 0;
        moveRecords(conv, t1, t2, track);
    }
}
