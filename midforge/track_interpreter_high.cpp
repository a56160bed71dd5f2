// Track commands 0xD0..0xFE: jumps and markers, text, fades, modulator stage
// tables, key split, effect depths, exclusive and raw MIDI data, loop end.
#include <stdio.h>

#include "midforge/modulators.h"
#include "midforge/section_markers.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/track_interpreter.h"
#include "midforge/track_notes.h"
#include "midforge/tracked_memory.h"

namespace {

// Splits the 8192 units of a full bend over the range: a range of 2 gives 4096, 12 gives 682.
// Ranges 0 and 1 both end at 8191, the highest positive bend.
int32_t bendUnitsPerSemitone(const TrackWork& track) {
    if (track.bendRange == 0)
        return 8191;
    int32_t r = 8192 / track.bendRange;
    return r < 8191 ? r : 8191;
}

// A short value: one byte below 0x80, else two bytes (b - 0x80) x 256 + c, 0 meaning 0x8000.
uint16_t readShort(const ZmdSource& src, uint32_t& p) {
    // `p` moves by one or two bytes: 45 gives 69, 81 02 gives 258, and 80 00 gives 0x8000, so the
    // two-byte form never yields 0.
    uint8_t b = src.byte(p++);
    if (b < 0x80)
        return b;
    uint16_t value = static_cast<uint16_t>((b - 0x80) * 256 + src.byte(p++));
    return value == 0 ? 0x8000 : value;
}

// Stage values by mask: a stage without a value takes the one before it,
// stage 0 the old value of the last stage.
template <typename T, typename ReadValue>
void readStages(T* stages, int count, uint32_t mask, ReadValue read) {
    // Taken before the loop overwrites the last stage. With 8 stages, an old last stage of 3, mask
    // 0x04 and the value 9, the result is 3, 3, 9, 9, 9, 9, 9, 9; mask 0 spreads the 3 over all of
    // them.
    T previous = stages[count - 1];
    for (int i = 0; i < count; ++i) {
        if (mask & (1u << i))
            previous = read();
        stages[i] = previous;
    }
}

uint32_t bitCount(uint32_t mask) {
    uint32_t count = 0;
    // Each round clears the lowest set bit, so the loop runs once per set bit.
    for (; mask; mask &= mask - 1)
        ++count;
    return count;
}

// A negative mode means the modulation goes out as controller 1, which is set back to 0. Otherwise
// it is an offset to the bend, and the offset must be cleared before the bend is written again.
void resetPitchModulation(Conversion& conv, TrackWork& track, uint32_t tick) {
    if (track.modulationMode < 0) {
        putTrackChannelEvent(conv, track, tick, 0xB0, 1, 0);
    } else {
        track.modulationOffset = 0;
        putPitchBend(conv, track, tick, track.bend);
    }
}

// `a` selects how tracks are matched. 0x7FFE means the own track, or all of them if `c` is 0xFFFF;
// 0x7FFF takes `c` as a track number; 0xFFFF matches every track. The last case compares only the
// low four bits of the channel, so 0x13 and 0x03 match.
bool fadeAffects(const TrackWork& self, const TrackWork& other, uint16_t a, uint16_t c) {
    if (a == 0x7FFE)
        return c == 0xFFFF || &other == &self;
    if (a == 0x7FFF)
        return other.trackNumber == c;
    if (a == 0xFFFF)
        return true;
    if (c == 0xFFFF)
        return other.trackAssign == self.trackAssign;
    return other.trackAssign == a && (other.trackChannel & 0x0F) == (c & 0x0F);
}

// Length of a system message F1..FF, its status byte included; a status
// without a message of its own (F4, F5, F7, F9, FD) is passed on alone.
uint32_t systemMessageLength(uint8_t status) {
    // The 0 for F0 is no usable length: an exclusive has no fixed size and is collected in the
    // track's rawBuffer instead. F2 carries two data bytes, F1 and F3 one.
    static const uint8_t kLengths[16] = {0, 2, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    return kLengths[status & 0x0F];
}

// The bytes of a system message read in one 0xF4 command, written as one
// F7 packet: when the message is complete, when another status interrupts
// it, or when the command's data ends (the rest may follow in the next one).
struct SystemPacket {
    // Three bytes are enough because the longest entry of the length table is 3; add() relies on
    // this and does not check.
    uint8_t bytes[3];
    uint32_t length = 0;

    void add(uint8_t b) { bytes[length++] = b; }

    void write(Conversion& conv, TrackWork& track, uint32_t tick) {
        // Callers may flush at any time, since an empty packet leaves the chunk and the track
        // untouched.
        if (length == 0)
            return;
        TrackBuffer& out = conv.chunks[track.trackNumber];
        out.putVarLen(static_cast<int32_t>(tick - track.lastEventTick));
        // putVarLen() reserves its own bytes, so this covers only F7, the length byte and the
        // data.
        out.reserve(2 + length);
        out.put(0xF7);
        out.put(static_cast<uint8_t>(length));
        for (uint32_t i = 0; i < length; ++i)
            out.put(bytes[i]);
        // In a MIDI file an F0 or F7 event cancels running status, so the next channel message has
        // to carry its status byte again.
        track.runningStatus = 0;
        track.lastEventTick = tick;
        length = 0;
    }
};

// The written length counts the data and the closing F7 but not the F0. Three collected bytes 7E
// 7F 09 become F0 04 7E 7F 09 F7 behind the delta.
void writeExclusive(Conversion& conv, TrackWork& track, uint32_t tick) {
    TrackBuffer& out = conv.chunks[track.trackNumber];
    out.putVarLen(static_cast<int32_t>(tick - track.lastEventTick));
    out.reserve(1);
    out.put(0xF0);
    out.putVarLen(track.rawCount + 1);
    out.reserve(track.rawCount + 1u);
    for (uint32_t i = 0; i < track.rawCount; ++i)
        out.put(track.rawBuffer[i]);
    out.put(0xF7);
    track.runningStatus = 0;
    track.lastEventTick = tick;
}

// MIDI data of command 0xF4. The status, and the data bytes of a message not
// yet complete, stay in the track between consecutive 0xF4 commands.
void passMidiData(Conversion& conv, TrackWork& track, uint32_t tick, uint32_t pos, uint32_t count) {
    ZmdSource& src = conv.source;
    // One check covers the whole range, because the loop reads through the raw pointer and not
    // through byte().
    src.require(pos, count);
    const uint8_t* data = src.data;
    uint32_t end = pos + count;
    SystemPacket packet;
    while (pos < end) {
        uint8_t b = data[pos];
        // An F7 that ends an open exclusive is left to the code below. Any other status byte ends
        // what was pending: a partial system message is written as it stands, while a partial
        // channel message or exclusive is dropped with rawCount.
        if (b >= 0x80 && !(track.rawStatus == 0xF0 && b == 0xF7)) {
            packet.write(conv, track, tick);
            ++pos;
            track.rawStatus = b;
            track.rawCount = 0;
            if (b > 0xF0) {
                packet.add(b);
                if (systemMessageLength(b) == 1) {
                    packet.write(conv, track, tick);
                    // System messages leave no running status: data bytes
                    // after a complete one carry no message.
                    track.rawStatus = 0;
                }
            }
            continue;
        }
        uint8_t status = track.rawStatus;
        if (status == 0xF0) {
            while (pos < end && data[pos] != 0xF7) {
                // The exclusive buffer holds 255 bytes; further bytes are dropped.
                if (track.rawCount < 255)
                    track.rawBuffer[track.rawCount++] = data[pos];
                ++pos;
            }
            // Without an F7 in this data the bytes stay in rawBuffer, and the next 0xF4 command
            // adds to them. The exclusive is written only as a whole.
            if (pos < end) {
                ++pos;
                writeExclusive(conv, track, tick);
                track.rawCount = 0;
            }
        } else if (status > 0xF0) {
            packet.add(data[pos++]);
            // rawCount counts the data bytes across commands, while the packet holds only those of
            // this one. F2 is complete at its second data byte: 2 + 1 equals the length 3.
            if (++track.rawCount + 1u == systemMessageLength(status)) {
                packet.write(conv, track, tick);
                track.rawCount = 0;
                track.rawStatus = 0;
            }
        } else if (status >= 0x80) {
            // Only the kind is handed on, without the channel nibble of the status. rawStatus
            // outlives the message, so data can go on under running status: 90 3C 40 3E 40 gives
            // two events of kind 0x90. Kinds 0xC0 and 0xD0 take one data byte.
            uint32_t kind = status & 0xF0;
            uint32_t needed = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            track.rawBuffer[track.rawCount++] = data[pos++];
            if (track.rawCount == needed) {
                if (needed == 1)
                    putTrackChannelEvent2(conv, track, tick, kind, track.rawBuffer[0]);
                else
                    putTrackChannelEvent(conv, track, tick, kind, track.rawBuffer[0],
                                         track.rawBuffer[1]);
                track.rawCount = 0;
            }
        } else {
            ++pos;  // data without any status
        }
    }
    packet.write(conv, track, tick);
}

}  // namespace

// The first entry whose range holds the note decides, so the order of overlapping entries matters.
// A `lowest` of 0xFFFF ends the search, and a note without an entry writes nothing.
void applyKeySplit(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t note) {
    for (const KeySplitEntry& entry : track.keySplit) {
        if (entry.lowest == 0xFFFF)
            return;
        if (note < entry.lowest || note > entry.highest)
            continue;
        // The bank is split into two 7-bit halves: 300 gives msb 2 and lsb 44.
        uint8_t msb = static_cast<uint8_t>((entry.bank >> 7) & 0x7F);
        uint8_t lsb = static_cast<uint8_t>(entry.bank & 0x7F);
        uint16_t program = static_cast<uint16_t>(entry.program & 0x7F);
        bool sameBank = msb == track.lastBankMsb && lsb == track.lastBankLsb;
        // The remembered program may still carry the bank it was written
        // with; the bank is compared above, the program bits here.
        bool sameProgram = track.lastProgram != 0xFFFF && (track.lastProgram & 0x7F) == program;
        if (sameBank && sameProgram)
            return;
        // Bank select has to come before the program change, since in MIDI a new bank takes effect
        // only with the next program change. For the same reason the program is written again even
        // if only the bank differs.
        if (!sameBank) {
            track.lastBankMsb = msb;
            track.lastBankLsb = lsb;
            putTrackChannelEvent(conv, track, tick, 0xB0, 0, msb);
            putTrackChannelEvent(conv, track, tick, 0xB0, 32, lsb);
        }
        track.lastProgram = program;
        putTrackChannelEvent2(conv, track, tick, 0xC0, program);
        return;
    }
}

// Decodes one command with `p` as a cursor over its arguments. Each case that breaks must leave
// `p` at the next command, because it is stored in readPos at the end; a jump is simply a change
// of `p`. 0xF3 and 0xF5 set readPos themselves, call a function that works from it, and return.
void interpretCommandHigh(Conversion& conv, TrackWork& track, uint32_t tick) {
    ZmdSource& src = conv.source;
    uint32_t at = track.readPos;
    uint8_t command = src.byte(at);
    uint32_t p = at + 1;
    switch (command) {
    case 0xD0:
    case 0xD1: {
        // The distance counts from behind the dword to a marker byte: with p = 100 and v = 20 it
        // is byte 124. Setting its bit 0x80 in the source data is what 0xD3 and 0xD4 test in their
        // own marker bytes. A distance of 0 is accepted for 0xD0 only.
        uint32_t v = src.dword(p);
        if (v != 0) {
            uint32_t marker = p + 4 + v;
            src.setByte(marker, src.byte(marker) | 0x80);
        } else if (command == 0xD1) {
            brokenZmd(p);
        }
        p += 4;
        break;
    }
    case 0xD2: {
        if (src.byte(p) != 0)
            brokenZmd(p);
        // The text has an explicit length and no terminator. An empty text leaves `first` at 0 and
        // so writes nothing.
        uint32_t length = src.dword(p + 1);
        uint32_t text = p + 5;
        src.require(text, length);
        // A text that starts with a control character (DEL among them) is not written.
        uint8_t first = length > 0 ? src.data[text] : 0;
        if (first >= 0x20 && first != 0x7F)
            putTrackMeta(conv, track, tick, 0x01, src.data + text, length);
        p = text + length;
        break;
    }
    case 0xD3: {
        uint32_t marker = p;
        uint32_t v = src.dword(p + 1);
        p += 5;
        // Only the first 0xD3 of the track sets the position; later ones leave it alone.
        if (!track.hasSegno) {
            track.hasSegno = true;
            track.segnoPos = p;
        }
        uint8_t flags = src.byte(marker);
        // Bit 0x40 makes the jump happen once: flags 0x80 become 0xC0 and the jump is taken, and
        // the next pass finds 0xC0 and goes straight on.
        if ((flags & 0x80) && !(flags & 0x40)) {
            src.setByte(marker, flags | 0x40);
            p += v;
        }
        break;
    }
    case 0xD4: {
        uint32_t marker = p;
        uint32_t v = src.dword(p + 1);
        p += 5;
        uint8_t flags = src.byte(marker);
        // Unlike 0xD3, a marker with bit 0x80 jumps on every pass. Without that bit the jump
        // depends on whether the track has met a 0xD3 before.
        if (flags & 0x80) {
            src.setByte(marker, flags | 0x40);
            p += v;
        } else if (track.hasSegno) {
            p += v;
        }
        break;
    }
    case 0xD5: {
        uint16_t w = src.word(p);
        uint32_t v = src.dword(p + 2);
        p += 6;
        // 0xF9 resumes here, behind the arguments. The jump itself happens only for the word
        // 0xFFFF, and its distance counts from the start of track 1, not from `p` as in the
        // neighbouring commands.
        track.hasReturn = true;
        track.returnPos = p;
        if (w == 0xFFFF)
            p = conv.twall[1].trackStart + v;
        break;
    }
    case 0xD6: {
        uint16_t a = src.word(p);
        uint16_t c = src.word(p + 2);
        uint8_t f = src.byte(p + 4);
        p += 5;
        int16_t speed = 0;
        uint32_t level = 0;
        uint8_t target = 0;
        // A value is present only if its bit is set, so the order of these three reads is fixed by
        // the data. A level byte of 128 gives 0x800000, the full level.
        if (f & 1) {
            speed = static_cast<int16_t>(src.word(p));
            p += 2;
        }
        if (f & 2)
            level = static_cast<uint32_t>(src.byte(p++)) * 65536;
        if (f & 4)
            target = src.byte(p++);
        for (uint32_t j = 1; j <= conv.trackCount; ++j) {
            TrackWork& other = conv.twall[j];
            if (!fadeAffects(track, other, a, c))
                continue;
            // With the v switch at 2 the speed is stored doubled: 300 becomes 600.
            if (f & 1)
                other.trackFadeSpeed =
                    static_cast<int16_t>(switchValue('v') == 2 ? speed * 2 : speed);
            if (f & 2)
                other.trackFadeLevel = level;
            if (f & 4)
                other.fadeTarget = target;
            // A target above the present level can be reached only by rising, which takes a
            // negative speed. Level 0x400000 is 64 in units of the target, so a target of 128
            // turns speed 5 into -5. The test runs after all three values are stored, because it
            // combines old and new ones.
            if (other.fadeTarget > (other.trackFadeLevel >> 16) && other.trackFadeSpeed > 0)
                other.trackFadeSpeed = static_cast<int16_t>(-other.trackFadeSpeed);
        }
        break;
    }
    case 0xD8: {
        uint16_t x = src.word(p);
        uint32_t u = src.dword(p + 2);
        uint32_t v = src.dword(p + 6);
        // `u` counts back from the second dword: with p = 200 and u = 50 the counter word is at
        // 156. The jump is taken as long as the counter differs from `x`.
        uint32_t counter = p + 6 - u;
        p += 10;
        if (src.word(counter) != x)
            p += v;
        break;
    }
    case 0xD9: {
        uint32_t u = src.dword(p);
        uint32_t v = src.dword(p + 4);
        // Here `u` counts back from p + 4, and the word before the counter is the value to compare
        // with. The sense is the reverse of 0xD8: equal words take the jump.
        uint32_t counter = p + 4 - u;
        p += 8;
        if (src.word(counter - 2) == src.word(counter))
            p += v;
        break;
    }
    case 0xDA: {
        uint8_t f = src.byte(p++);
        // The values are read only to move `p`, since each takes one or two bytes.
        for (int bit = 6; bit >= 4; --bit)
            if (f & (1 << bit))
                readShort(src, p);
        break;
    }
    case 0xDB: {
        // Bits 1 and 2 of the first byte pick one of the four states: 4 gives index 2. The
        // commands 0xE5, 0xE6, 0xE7 and 0xF7 choose theirs in the same way.
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        uint8_t f = src.byte(p + 1);
        p += 2;
        if (f & 0x80)
            arcc.flags |= 2;
        else
            arcc.flags &= static_cast<uint8_t>(~2);
        // A setting whose bit is clear has no bytes in the data and keeps its old value.
        if (f & 0x40)
            arcc.envPeriod = static_cast<int16_t>(readShort(src, p));
        if (f & 0x20)
            arcc.envStep = static_cast<int8_t>(src.byte(p++));
        if (f & 0x10)
            arcc.envLimit = readShort(src, p);
        break;
    }
    case 0xDE: {
        uint8_t f = src.byte(p++);
        // Bit 7 is the switch and the rest the number of 6-byte entries: 0x82 turns the split on
        // and reads 12 bytes. A count of 0 only switches, and table entries beyond the count keep
        // their contents.
        track.keySplitOn = (f & 0x80) != 0;
        uint32_t entries = f & 0x7F;
        for (uint32_t i = 0; i < entries; ++i) {
            KeySplitEntry entry = {src.byte(p), src.byte(p + 1), src.word(p + 2), src.word(p + 4)};
            p += 6;
            // The table has 8 entries; further entries are read and left out.
            if (i < 8)
                track.keySplit[i] = entry;
        }
        break;
    }
    case 0xE0:
    case 0xE1: {
        uint8_t f = src.byte(p++);
        // A flag byte of 0 turns the automatic bend off and has no arguments.
        if (f == 0) {
            track.autoBendFlags = 0;
            break;
        }
        // 0xE0 holds bend units, 0xE1 64ths of a semitone. The division comes first and drops the
        // fraction: 100 with a bend range of 2 gives 1 x 4096.
        auto convert = [&](uint16_t word) -> int16_t {
            if (command == 0xE0)
                return static_cast<int16_t>(word);
            return static_cast<int16_t>(static_cast<int16_t>(word) / 64 *
                                        bendUnitsPerSemitone(track));
        };
        if (f & 0x80) {
            track.bend = convert(src.word(p));
            p += 2;
        }
        if (f & 0x40) {
            track.autoBendTarget = convert(src.word(p));
            p += 2;
        }
        if (f & 0x20) {
            track.autoBendDelay = src.word(p);
            p += 2;
        }
        if (f & 0x10) {
            track.autoBendLengthSetting = static_cast<int16_t>(src.word(p));
            p += 2;
        }
        // Only the track's state changes in this case; no bend event is written here.
        track.autoBendFlags = 1;
        break;
    }
    case 0xE2: {
        int8_t s = static_cast<int8_t>(src.byte(p));
        uint8_t m = src.byte(p + 1);
        p += 2;
        // 2 brings back the last switch value given outright, which survives when a depth of 0
        // clears pmSwitch below.
        if (s == 2) {
            track.pmSwitch = track.pmSwitchSaved;
        } else {
            track.pmSwitch = s;
            track.pmSwitchSaved = s;
        }
        track.pmRestart = 1;
        track.pmSingleStage = m;
        if (m == 0) {
            if (track.pmSwitch == 0)
                resetPitchModulation(conv, track, tick);
        } else if (m == 1) {
            track.pmDepth[0] = static_cast<int16_t>(src.word(p));
            p += 2;
            if (track.pmDepth[0] == 0) {
                track.pmSwitch = 0;
                resetPitchModulation(conv, track, tick);
            }
        } else {
            readStages(track.pmDepth, 8, m, [&] {
                int16_t value = static_cast<int16_t>(src.word(p));
                p += 2;
                return value;
            });
        }
        track.pmApplied = 0;
        // While a note sounds, pmArmed keeps its value; it is cleared only when none does.
        if (track.soundingCount <= 0)
            track.pmArmed = 0;
        break;
    }
    case 0xE3: {
        uint8_t m = src.byte(p++);
        if (m == 1) {
            // The period is stored halved but never as 0: 12 gives 6, while 1 and 0 both give 1.
            // Masks other than 0 and 1 only skip two bytes per set bit.
            int16_t period = static_cast<int16_t>(static_cast<int16_t>(src.word(p)) / 2);
            p += 2;
            track.pmPeriod = period == 0 ? 1 : period;
            track.pmCounter = 0;
        } else if (m != 0) {
            p += 2 * bitCount(m);
        }
        break;
    }
    case 0xE4: {
        uint16_t mask = src.word(p);
        p += 2;
        // Mask 1 sets stage 0 alone and is the only form that updates pmDelaySaved. The other
        // masks work on nine stages, which is why the mask is a word.
        if (mask == 1) {
            track.pmDelay[0] = src.word(p);
            track.pmDelaySaved = track.pmDelay[0];
            p += 2;
        } else {
            readStages(track.pmDelay, 9, mask, [&] {
                uint16_t value = src.word(p);
                p += 2;
                return value;
            });
        }
        break;
    }
    case 0xE5: {
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        int8_t s = static_cast<int8_t>(src.byte(p + 1));
        uint8_t m = src.byte(p + 2);
        p += 3;
        arcc.singleStage = m;
        if (m == 0) {
            // This must run before the switch is stored below, because it tests the old swSaved.
            // It sends the controller back to its reset value; arArmed is one flag for the whole
            // track, shared by the four states.
            if (arcc.swSaved != 0 && track.arArmed) {
                putTrackChannelEvent(conv, track, tick, 0xB0, arcc.controller,
                                     static_cast<uint8_t>(arcc.resetValue));
                track.arArmed = 0;
            }
            arcc.restartCount = 0;
        } else if (m == 1) {
            arcc.depth[0] = static_cast<int8_t>(src.byte(p++));
        } else {
            readStages(arcc.depth, 8, m, [&] { return static_cast<int8_t>(src.byte(p++)); });
        }
        // New depths clear bit 1 and set bit 4 of the flags, while bit 2, which belongs to 0xDB,
        // stays as it is.
        if (m != 0)
            arcc.flags = static_cast<uint8_t>((arcc.flags & ~1) | 4);
        if (s == 2) {
            arcc.sw = arcc.swSaved;
        } else {
            arcc.sw = s;
            arcc.swSaved = s;
        }
        if (track.soundingCount <= 0)
            track.arArmed = 0;
        break;
    }
    case 0xE6: {
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        uint8_t m = src.byte(p + 1);
        p += 2;
        if (m == 1) {
            // Halved and kept from 0 as in 0xE3.
            int16_t period = static_cast<int16_t>(static_cast<int16_t>(src.word(p)) / 2);
            p += 2;
            arcc.period = period == 0 ? 1 : period;
            arcc.counter = 0;
        } else if (m != 0) {
            p += 2 * bitCount(m);
        }
        break;
    }
    case 0xE7: {
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        uint16_t mask = src.word(p + 1);
        p += 3;
        // There is no special case for mask 1 as in 0xE4: its single value goes to all nine
        // stages.
        readStages(arcc.delay, 9, mask, [&] {
            uint16_t value = src.word(p);
            p += 2;
            return value;
        });
        // Only stages with a value of their own are saved. Mask 0x003 saves stages 0 and 1,
        // although stages 2 to 8 have just taken over the value of stage 1.
        for (int i = 0; i < 9; ++i)
            if (mask & (1u << i))
                arcc.delaySaved[i] = arcc.delay[i];
        break;
    }
    case 0xF0: {
        // Indexed by flag bit and not in rising order: bit 2 sends 0x5E, bit 3 sends 0x5C.
        static const uint8_t kControllers[5] = {0x5B, 0x5D, 0x5E, 0x5C, 0x5F};
        uint8_t f = src.byte(p++);
        // For this exclusive ID the depths are neither stored nor sent, but their bytes still have
        // to be skipped, one per set bit.
        if (track.exclusiveId[0] == 0x41 && track.exclusiveId[2] == 0x16) {
            p += bitCount(f & 0x1F);
            break;
        }
        for (int i = 0; i < 5; ++i) {
            if (!(f & (1 << i)))
                continue;
            track.effectDepth[i] = src.byte(p++);
            putTrackChannelEvent(conv, track, tick, 0xB0, kControllers[i], track.effectDepth[i]);
        }
        break;
    }
    case 0xF3:
        // putRolandExclusive() reads from readPos, so it must point behind the command byte first.
        // The return keeps the old `p` from overwriting the position.
        track.readPos = p;
        putRolandExclusive(conv, track, tick);
        return;
    case 0xF4: {
        // A comment of up to 255 bytes comes before the data and its dword count; it is written
        // first, as a text event.
        uint8_t n = src.byte(p++);
        src.require(p, n);
        if (n > 0)
            putTrackMeta(conv, track, tick, 0x01, src.data + p, n);
        p += n;
        uint32_t count = src.dword(p);
        p += 4;
        passMidiData(conv, track, tick, p, count);
        p += count;
        // Looks at the next command without moving `p`. An exclusive still waiting for its F7 is
        // dropped here unless another 0xF4 follows directly.
        if (src.byte(p) != 0xF4) {
            track.rawStatus = 0;
            track.rawCount = 0;
        }
        break;
    }
    case 0xF5:
        // Skips a list of dwords together with the 0 that ends it. loopEnd() then starts from a
        // readPos behind the list, and the return leaves the position it sets in force.
        while (src.dword(p) != 0)
            p += 4;
        p += 4;
        track.readPos = p;
        loopEnd(conv, track, tick);
        return;
    case 0xF6: {
        uint8_t m = src.byte(p);
        uint8_t f = src.byte(p + 1);
        p += 2;
        // 0 and 1 set both fields, so 1 gives a portaMode of 0x81. 2 only adds bit 0x80 to the
        // present mode, and higher values change neither.
        if (m <= 1) {
            track.legatoBend = m;
            track.portaMode = static_cast<uint8_t>(0x80 + m);
        } else if (m == 2) {
            track.portaMode |= 0x80;
        }
        if (f & 0x80) {
            track.portaDelay = src.word(p);
            p += 2;
        }
        if (f & 0x40) {
            uint16_t length = src.word(p);
            p += 2;
            // A length of 0 is read past but keeps the former length.
            if (length != 0)
                track.portaLength = length;
        }
        break;
    }
    case 0xF7: {
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        uint8_t f = src.byte(p + 1);
        p += 2;
        if (f & 0x80)
            arcc.controller = src.byte(p++);
        if (f & 0x40)
            arcc.resetValue = static_cast<int8_t>(src.byte(p++));
        if (f & 0x20)
            arcc.base = static_cast<int8_t>(src.byte(p++));
        if (f & 0x10)
            arcc.invert = src.byte(p++) != 0;
        // Switched on whatever the flags say. swSaved is not touched, so a later 0xE5 with switch
        // 2 returns to the value saved before.
        arcc.sw = 1;
        break;
    }
    case 0xF8: {
        uint8_t a = src.byte(p + 4);
        uint8_t b = src.byte(p + 5);
        uint32_t text = p + 8;
        p = text;
        // `a` = 0 with `b` = 0 writes a lyric event; with `a` = 3, `b` itself is the meta type, so
        // 6 writes a marker. The + 1 passes the byte that ends the text. For other kinds `p` stays
        // at the start of the text.
        if ((a == 0 && b == 0) || (a == 3 && static_cast<int8_t>(b) <= 9)) {
            uint32_t length = src.textLength(text);
            putTrackMeta(conv, track, tick, a == 0 ? 0x05 : b, src.data + text, length);
            p = text + length + 1;
        }
        break;
    }
    case 0xF9:
        // Goes back behind the 0xD5 executed last. hasReturn is not cleared, so a further 0xF9
        // leads to the same place; without a 0xD5 the track simply goes on.
        if (track.hasReturn)
            p = track.returnPos;
        break;
    case 0xFB:
        // A signal that has already arrived is used up and the track runs on. Otherwise it starts
        // to wait, except that an ended track stays ended.
        if (track.trackStatus == kTrackSignalPending)
            track.trackStatus = kTrackRunning;
        else if (track.trackStatus != kTrackEnded)
            track.trackStatus = kTrackWaiting;
        break;
    case 0xFD:
    case 0xFE: break;
    // Only the command byte itself is passed over, so the byte after it is taken as the next
    // command.
    default: fprintf(stderr, "(err trk%d [%.2X])", track.trackNumber, command); break;
    }
    track.readPos = p;
}
