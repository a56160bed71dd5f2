/*
 * Builds the conductor track of the MIDI file, which carries tempo, signatures, texts and
 * exclusive messages. makeCmn walks the source's common area command by command, writes the events
 * into chunks[0], updates song and the wave registry, and returns the tick where the tracks start.
 * Events that belong to single tracks are queued by queueConductorEvent, can be taken back by
 * dropConductorEvents, and let takeTempoHeldAt find the tempo at a tick. writeConductorEvents
 * sorts that queue and appends it to chunks[0]. The Conversion object carries all the state they
 * share.
 */
#include "midforge/conductor_track.h"

#include <stdio.h>
#include <string.h>

#include "midforge/messages.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/tracked_memory.h"

namespace {

// Nesting of the common area's parameter lists beyond this is not valid data.
const int kMaxParameterNesting = 64;

uint32_t skipText(const ZmdSource& src, uint32_t pos) {
    return pos + src.textLength(pos) + 1;
}

// Reads 16-bit kinds until a 0 and returns the position after it. The size of each kind is given
// here, and one wrong size would make later kinds be read from the middle of an item. Kinds 6 and
// 18 hold a list of their own; the depth limit keeps damaged data from using up the stack.
uint32_t skipParameterList(const ZmdSource& src, uint32_t pos, int depth) {
    if (depth > kMaxParameterNesting)
        brokenZmd(pos);
    for (;;) {
        uint16_t kind = src.word(pos);
        pos += 2;
        switch (kind) {
        case 0: return pos;
        case 2:
        case 12:
        case 14:
        case 22: pos += 12; break;
        case 4:
        case 24: pos += 10; break;
        case 8:
        case 10:
        case 20: pos += 8; break;
        case 16: {
            uint8_t size = src.byte(pos) & 3;
            pos += size == 0 ? 6 : size == 3 ? 14 : 10;
            break;
        }
        case 26: pos = skipText(src, pos); break;
        case 6:
        case 18: {
            uint16_t word = src.word(pos);
            pos += 2;
            if (word != 0)
                pos = skipText(src, pos) + (kind == 18 ? 4 : 0);
            else
                pos += kind == 18 ? 6 : 8;
            pos = skipParameterList(src, pos, depth + 1);
            // The nested list is followed by a zero byte. Another value is reported, but the byte
            // is passed over all the same.
            if (src.byte(pos) != 0)
                fprintf(stderr, "PPC ERROR\n");
            pos += 1;
            break;
        }
        default: break;
        }
        src.require(pos, 0);
    }
}

bool startsWith(const uint8_t* text, uint32_t length, const char* prefix) {
    uint32_t n = static_cast<uint32_t>(strlen(prefix));
    return length >= n && memcmp(text, prefix, n) == 0;
}

bool titleHasOwnPrefix(const uint8_t* text, uint32_t length) {
    for (uint32_t offset = 0; offset <= 2; offset += 2) {
        if (length < offset)
            break;
        if (startsWith(text + offset, length - offset, "TITLE:") ||
            startsWith(text + offset, length - offset, MSG_COMPOSER_PREFIX))
            return true;
    }
    return false;
}

}  // namespace

void clearWaveRegistry(WaveRegistry& waves) {
    memset(waves.slotOf, 255, sizeof waves.slotOf);
    memset(waves.slots, 0, sizeof waves.slots);
    waves.count = 0;
}

// Returns the whole length of the definition, with comment, padding and data, even when it is not
// registered, since makeCmn steps over it by that amount. A number defined twice gets a new slot,
// and slotOf then leads to the later one.
uint32_t defineWave(Conversion& conv, uint32_t pos) {
    const ZmdSource& src = conv.source;
    uint16_t number = src.word(pos);
    uint32_t dataLength = src.dword(pos + 2);
    uint8_t commentLength = src.byte(pos + 23);
    src.require(pos + 24, commentLength);
    uint32_t dataPos = pos + 24 + commentLength;
    // The data starts at an even position of the source: with pos 100 and a comment of 5 bytes,
    // 129 becomes 130.
    if (dataPos & 1)
        ++dataPos;
    src.require(dataPos, dataLength);
    WaveRegistry& waves = *conv.waves;
    // Numbers from 32768 on and definitions beyond the 255 slots stay
    // undefined: a track that uses them stops with the unknown-waveform error.
    if (number < 32768 && waves.count < 255) {
        uint32_t slot = waves.count;
        WaveSlot& wave = waves.slots[slot];
        waves.slotOf[number] = static_cast<uint8_t>(slot);
        wave.loopKind = src.byte(pos + 6);
        wave.value = src.dword(pos + 15);
        char tag[40];
        snprintf(tag, sizeof tag, "w_comment[%u] wave", static_cast<unsigned>(slot));
        wave.comment = static_cast<char*>(mmMalloc(commentLength + 1u, tag));
        memcpy(wave.comment, src.data + pos + 24, commentLength);
        wave.comment[commentLength] = 0;
        wave.dataPos = dataPos;
        wave.loopStart = dataPos + src.dword(pos + 7);
        wave.loopEnd = dataPos + src.dword(pos + 11);
        wave.sampleCount = dataLength / 2;
        ++waves.count;
    }
    return (dataPos - pos) + dataLength;
}

uint32_t makeCmn(Conversion& conv) {
    ZmdSource& src = conv.source;
    SongState& song = conv.song;
    TrackBuffer& out = conv.chunks[0];
    out.reserve(8);
    memcpy(out.data, "MTrk\0\0\0\0", 8);
    out.length = 8;
    int32_t exclusiveWait = switchValue('x');

    // The conductor's tick of its last written event, and the wait still pending.
    uint32_t conductorTick = 0;
    int32_t pending = 0;
    // Every written delta must move conductorTick and empty pending, or the start computed at the
    // end drifts from what was written. putMetaText writes its delta itself, so its callers below
    // do both by hand.
    auto writeDelta = [&](int32_t delta) {
        out.putVarLen(delta);
        conductorTick += static_cast<uint32_t>(delta);
        pending = 0;
    };

    // 0xFFFF stands for no tempo given: 120 is assumed and no event written. A given tempo goes
    // out with delta 0, so conductorTick stays 0.
    if (song.tempo != 0xFFFF) {
        uint16_t tempo = song.tempo;
        if (tempo == 0)
            song.tempo = 120;
        putTempo(out, 0, tempo, song);
    } else {
        song.tempo = 120;
    }

    if (conv.header.hasCommon) {
        uint32_t pos = conv.header.commonPos;
        uint8_t currentPort = 0;
        for (;;) {
            uint8_t command = src.byte(pos++);
            if (command == 0xFF)
                break;
            switch (command) {
            case 0x00: pos += 1; break;
            case 0x04: pos = src.byte(pos) == 0 ? pos + 8 : skipText(src, pos); break;
            case 0x08: {
                uint16_t tempo = src.word(pos);
                pos += 2;
                if (tempo < 30 || tempo > 300)
                    fprintf(stderr, "Warning: tempo value(%d) must be in between 30 to 300.\n",
                            tempo);
                if (tempo == 0)
                    break;  // no length of a quarter note: ignored
                song.tempo = tempo;
                uint32_t micro = tempoMicroseconds(tempo);
                writeDelta(pending);
                out.reserve(6);
                // Meta event 51 holds the microseconds of a quarter note in three bytes, highest
                // first: 500000 is 07 A1 20.
                const uint8_t event[6] = {0xFF,
                                          0x51,
                                          0x03,
                                          static_cast<uint8_t>(micro >> 16),
                                          static_cast<uint8_t>(micro >> 8),
                                          static_cast<uint8_t>(micro)};
                for (uint8_t b : event)
                    out.put(b);
                break;
            }
            case 0x0C: {
                uint16_t timebase = src.word(pos);
                if (timebase != 0)
                    song.timebase = timebase;  // 0 would divide by zero
                pos += 18;
                break;
            }
            case 0x10:
            case 0x14: pos += 128; break;
            case 0x18: pos += 49; break;
            case 0x1C: pos += defineWave(conv, pos); break;
            case 0x20:
                pos = skipText(src, skipText(src, pos + 8));
                pos = skipParameterList(src, pos, 0);
                break;
            case 0x24: pos += 2; break;
            case 0x28: pos = skipText(src, pos); break;
            case 0x2C: pos += 1; break;
            case 0x30:
                // Exclusive messages after this one use it when their port is FF, so the order of
                // the commands counts.
                conv.defaultMidiPort = src.byte(pos);
                pos += 1;
                break;
            case 0x34: {
                uint8_t port = src.byte(pos);
                if (port == 0xFF)
                    port = conv.defaultMidiPort;
                uint8_t commentLength = src.byte(pos + 1);
                uint32_t commentPos = pos + 2;
                src.require(commentPos, commentLength);
                uint32_t p = commentPos + commentLength + 2;
                uint16_t exclusiveLength = src.word(p);
                p += 3;  // the length and the F0
                // The length counts the F0, so 0 is invalid and would make the subtraction below
                // wrap to 4294967295.
                if (exclusiveLength == 0)
                    brokenZmd(p - 3);
                uint32_t rest = exclusiveLength - 1u;
                src.require(p, rest);
                if (port != currentPort) {
                    // The port event, the comment and the message each wait x ticks, but the
                    // pending wait is spent on the first one written: with x 2, 10 pending and all
                    // three present, the deltas are 12, 2 and 2.
                    writeDelta(exclusiveWait + pending);
                    out.reserve(4);
                    out.put(0xFF);
                    out.put(0x21);
                    out.put(0x01);
                    out.put(port);
                    currentPort = port;
                }
                if (commentLength > 0) {
                    int32_t delta = exclusiveWait + pending;
                    putMetaText(out, delta, 0x01, src.data + commentPos, commentLength);
                    conductorTick += static_cast<uint32_t>(delta);
                    pending = 0;
                }
                writeDelta(exclusiveWait + pending);
                out.reserve(1);
                out.put(0xF0);
                out.putVarLen(static_cast<int32_t>(rest));
                out.reserve(rest);
                memcpy(out.data + out.length, src.data + p, rest);
                out.length += rest;
                pos = p + rest;
                break;
            }
            case 0x38:
                pos += 1;
                pos = src.byte(pos) == 0 ? pos + 5 : skipText(src, pos);
                break;
            case 0x40:
            case 0x44: {
                uint32_t textLength = src.textLength(pos);
                uint32_t n = textLength;
                // At most one CR or LF is left out of the event. The loop further down passes over
                // it in the source, so that p stops on the terminating zero.
                if (n > 0 && (src.data[pos + n - 1] == 0x0D || src.data[pos + n - 1] == 0x0A))
                    --n;
                int32_t delta = pending;
                putMetaText(out, delta, command == 0x40 ? 0x03 : 0x01, src.data + pos, n);
                conductorTick += static_cast<uint32_t>(delta);
                pending = 0;
                if (command == 0x40) {
                    const uint8_t* text = src.data + pos;
                    fprintf(stderr, "%s%s", titleHasOwnPrefix(text, textLength) ? "" : "TITLE:",
                            reinterpret_cast<const char*>(text));
                }
                uint32_t p = pos + n;
                while (src.byte(p) == 0x0D || src.byte(p) == 0x0A)
                    ++p;
                pos = p + 1;
                break;
            }
            case 0x4C: {
                uint32_t count = src.dword(pos);
                pos += 4;
                // Converts count to ticks with the timebase and tempo in force at this command: 60
                // at timebase 192 and tempo 120 gives 1382400 / 14400 = 96. Waits add up until the
                // next event carries them.
                int32_t product = static_cast<int32_t>(count * song.timebase * song.tempo);
                pending = static_cast<int32_t>(static_cast<uint32_t>(pending) +
                                               static_cast<uint32_t>(product / 14400));
                break;
            }
            default: break;
            }
        }
    }

    int32_t spacing = switchValue('i');
    uint32_t lead = spacing > 0 ? 15u * static_cast<uint32_t>(spacing) : 0;
    uint32_t start = conductorTick + static_cast<uint32_t>(pending) + lead;
    if (switchValue('l') != 256) {
        uint32_t timebase = song.timebase;
        // The timebase is the length of a whole note, and the start is rounded up to a multiple of
        // it: at 192, 200 becomes 384 and 192 stays.
        start = (start + timebase - 1) / timebase * timebase;
        // The signatures lie at the tracks' start (less the lead of -I), after
        // every written delta and the pending wait.
        int32_t delta = static_cast<int32_t>(start - lead - conductorTick);
        if (song.timeSignature == 0) {
            song.timeSignature = 0x0404;
        } else {
            uint8_t numerator = static_cast<uint8_t>(song.timeSignature >> 8);
            uint8_t denominator = static_cast<uint8_t>(song.timeSignature);
            if (denominator == 0)
                brokenZmd(48);
            // The event stores the denominator as a power of two: 8 gives 3.
            uint8_t exponent = 0;
            for (uint8_t v = denominator; v > 1; v >>= 1)
                ++exponent;
            out.putVarLen(delta);
            out.reserve(7);
            const uint8_t event[7] = {0xFF, 0x58, 0x04, numerator, exponent, 24, 8};
            for (uint8_t b : event)
                out.put(b);
            delta = 0;
        }
        song.ticksPerMeasure =
            song.timebase / (song.timeSignature & 0xFF) * (song.timeSignature >> 8);
        if (conv.header.keySignature != 0) {
            out.putVarLen(delta);
            out.reserve(5);
            out.put(0xFF);
            out.put(0x59);
            out.put(0x02);
            out.put(static_cast<uint8_t>(conv.header.keySignature >> 8));
            out.put(static_cast<uint8_t>(conv.header.keySignature));
            delta = 0;
        }
        // Whichever signature came first used up the delta; with neither, the wait is left for the
        // next event of the conductor.
        conv.conductorPendingDelta = delta;
    } else {
        conv.conductorPendingDelta = static_cast<int32_t>(start);
    }
    out.closeChunk();
    return start;
}

// Stores the event at its tick less the ticks the track has dropped. song must already hold the
// tempo and timer value that apply from the event on, because takeTempoHeldAt takes them from the
// queue. The doubling needs a capacity that starts above 0, and the event must fit into bytes.
void queueConductorEvent(Conversion& conv, const TrackWork& track, uint32_t tick,
                         const uint8_t* event, uint8_t length) {
    if (conv.conductorEventCount == conv.conductorEventCapacity) {
        conv.conductorEventCapacity *= 2;
        conv.conductorEvents = static_cast<ConductorEvent*>(mmRealloc(
            conv.conductorEvents, sizeof(ConductorEvent) * conv.conductorEventCapacity, " grow"));
    }
    ConductorEvent& queued = conv.conductorEvents[conv.conductorEventCount++];
    queued.tick = tick - track.droppedTicks;
    // Dropping events does not turn this counter back, so a number noted earlier still marks the
    // events queued after it.
    queued.sequence = conv.conductorSequence++;
    queued.track = track.trackNumber;
    queued.length = length;
    memcpy(queued.bytes, event, length);
    queued.tempo = conv.song.tempo;
    queued.timerValue = conv.song.timerValue;
}

void dropConductorEvents(Conversion& conv, uint16_t track, uint32_t fromSequence) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < conv.conductorEventCount; ++i) {
        const ConductorEvent& queued = conv.conductorEvents[i];
        if (queued.track == track && queued.sequence >= fromSequence)
            continue;
        conv.conductorEvents[kept++] = queued;
    }
    conv.conductorEventCount = kept;
}

// Starts from the song's initial tempo and timer value and replaces them with those of the latest
// tempo event not after tick. The queue need not be in tick order, so all of it is searched. With
// events at 0, 96 and 192, tick 100 takes the one at 96; at equal ticks the one queued later wins.
void takeTempoHeldAt(Conversion& conv, uint32_t tick) {
    SongState& song = conv.song;
    song.tempo = conv.startTempo;
    song.timerValue = conv.startTimerValue;
    const ConductorEvent* held = nullptr;
    for (uint32_t i = 0; i < conv.conductorEventCount; ++i) {
        const ConductorEvent& queued = conv.conductorEvents[i];
        if (queued.bytes[1] != 0x51 || queued.tick > tick)
            continue;
        if (!held || queued.tick > held->tick ||
            (queued.tick == held->tick && queued.sequence > held->sequence))
            held = &queued;
    }
    if (held) {
        song.tempo = held->tempo;
        song.timerValue = held->timerValue;
    }
}

void writeConductorEvents(Conversion& conv) {
    uint32_t count = conv.conductorEventCount;
    if (count == 0)
        return;
    // Sorted by tick, keeping the order of writing within a tick (a merge
    // sort: after a dropped loop body many events may be out of order).
    ConductorEvent* events = conv.conductorEvents;
    ConductorEvent* temporary =
        static_cast<ConductorEvent*>(mmMalloc(sizeof(ConductorEvent) * count, "conductor sort"));
    ConductorEvent* spare = temporary;
    // Each pass merges sorted runs of width entries from events into spare, then swaps the two.
    // The ends are cut to count, so a run without a partner is just copied.
    for (uint32_t width = 1; width < count; width *= 2) {
        for (uint32_t left = 0; left < count; left += 2 * width) {
            uint32_t middle = left + width < count ? left + width : count;
            uint32_t right = middle + width < count ? middle + width : count;
            uint32_t a = left, b = middle, k = left;
            while (a < middle && b < right)
                spare[k++] = events[b].tick < events[a].tick ? events[b++] : events[a++];
            while (a < middle)
                spare[k++] = events[a++];
            while (b < right)
                spare[k++] = events[b++];
        }
        ConductorEvent* swap = events;
        events = spare;
        spare = swap;
    }

    TrackWork& conductor = conv.twall[0];
    TrackBuffer& out = conv.chunks[0];
    for (uint32_t i = 0; i < count; ++i) {
        // Deltas count from the last event of the track, so lastEventTick must match what
        // chunks[0] already holds: after 48, events at 96, 96 and 144 get 48, 0 and 48.
        out.putVarLen(static_cast<int32_t>(events[i].tick - conductor.lastEventTick));
        out.reserve(events[i].length);
        for (uint32_t b = 0; b < events[i].length; ++b)
            out.put(events[i].bytes[b]);
        conductor.lastEventTick = events[i].tick;
    }
    // After an odd number of passes events points into temporary, so it is freed only once the
    // events are written, and under its own name because spare may be the queue itself.
    mmFree(temporary, "conductor sort");
    conv.conductorEventCount = 0;
}
