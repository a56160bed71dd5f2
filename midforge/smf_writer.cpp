/*
 * Appends MIDI events to track buffers and joins the finished chunks into one image. For a track,
 * a tick becomes a delta from lastEventTick, which moves on only if bytes were written. ccCache
 * and runningStatus keep repeated controllers and status bytes out of the output.
 * resetControllerCache has to run before the first controller, because the cache starts at zero
 * and a first value of 0 would count as a repeat.
 */
#include "midforge/smf_writer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "midforge/tracked_memory.h"

uint8_t ccCache[256][129];
uint8_t runningStatusOff = 254;
int16_t channelBend[256];
int16_t channelDetune[256];
int16_t channelSlide[256];
bool roundTempo = false;

// Values from 128 up match no data byte, so the next value of each controller is written; 255 also
// switches running status off in both channel event functions.
void resetControllerCache(uint8_t value) {
    memset(ccCache, value, sizeof ccCache);
    runningStatusOff = value;
}

// Returns the number of bytes appended, or 0 when a controller repeats its cached value. Not even
// the delta is written then, so the caller must keep its old event time.
uint32_t putChannelEvent(TrackBuffer& out, int32_t delta, uint8_t& runningStatus, uint32_t channel,
                         uint32_t kind, uint32_t data1, uint32_t data2) {
    if (data1 >= 128)
        fatal(-1, "err in Code3(p2=%d)\n", static_cast<int>(data1));
    // A second data byte from the file may carry bit 7; as a status byte it
    // would break the file, so only its low seven bits are written.
    data2 &= 0x7F;
    if (kind == 0xB0) {
        uint8_t* cell = &ccCache[channel & 0xFF][data1];
        bool write = *cell != data2 || data1 == 0 || data1 == 32 || data1 == 120;
        *cell = static_cast<uint8_t>(data2);
        // These controllers select the parameter that data entry, 6 and 38, then sets. 255 matches
        // no data byte, so the next entry is written even if it equals the one sent for the former
        // parameter.
        if (data1 >= 98 && data1 <= 101) {
            ccCache[channel & 0xFF][6] = 255;
            ccCache[channel & 0xFF][38] = 255;
        }
        if (!write)
            return 0;
    }
    uint32_t start = out.length;
    out.putVarLen(delta);
    out.reserve(3);
    if (channel + kind == runningStatus && runningStatusOff != 255) {
    } else {
        runningStatus = static_cast<uint8_t>(channel + kind);
        out.put(static_cast<uint8_t>((channel & 15) + kind));
    }
    out.put(static_cast<uint8_t>(data1));
    out.put(static_cast<uint8_t>(data2));
    return out.length - start;
}

uint32_t putChannelEvent2(TrackBuffer& out, int32_t delta, uint8_t& runningStatus, uint32_t channel,
                          uint32_t kind, uint32_t data) {
    uint32_t start = out.length;
    out.putVarLen(delta);
    out.reserve(2);
    if (!(channel + kind == runningStatus && runningStatusOff != 255)) {
        runningStatus = static_cast<uint8_t>(channel + kind);
        out.put(static_cast<uint8_t>((channel & 15) + kind));
    }
    out.put(static_cast<uint8_t>(data & 0x7F));
    return out.length - start;
}

// Leaves runningStatus alone, so a channel message behind the meta may omit its status byte;
// smf1to0 copes by remembering the last one per track.
uint32_t putMetaText(TrackBuffer& out, int32_t delta, uint8_t type, const uint8_t* text,
                     uint32_t length) {
    uint32_t start = out.length;
    out.putVarLen(delta);
    out.reserve(2);
    out.put(0xFF);
    out.put(type);
    out.putVarLen(static_cast<int32_t>(length));
    out.reserve(length);
    memcpy(out.data + out.length, text, length);
    out.length += length;
    return out.length - start;
}

// Plain division cuts the fraction; with roundTempo one more decimal digit is computed and
// rounded, so tempo 70 gives 857143 instead of 857142. The tempo must not be 0, which tempoEvent
// filters out before calling.
uint32_t tempoMicroseconds(uint32_t tempo) {
    if (roundTempo)
        return (600000000u / tempo + 5) / 10;
    return 60000000u / tempo;
}

uint32_t tempoEvent(uint32_t tempo, SongState& song, uint8_t event[6]) {
    if (tempo < 30 || tempo > 300)
        fprintf(stderr, "Warning: tempo value(%d) must be in between 30 to 300.\n",
                static_cast<int>(tempo));
    // A tempo of 0 has no length of a quarter note: the event is left out.
    if (tempo == 0)
        return 0;
    uint32_t micro = tempoMicroseconds(tempo);
    event[0] = 0xFF;
    event[1] = 0x51;
    event[2] = 0x03;
    event[3] = static_cast<uint8_t>(micro >> 16);
    event[4] = static_cast<uint8_t>(micro >> 8);
    event[5] = static_cast<uint8_t>(micro);
    song.tempo = static_cast<uint16_t>(tempo);
    return 6;
}

uint32_t putTempo(TrackBuffer& out, int32_t delta, uint32_t tempo, SongState& song) {
    uint8_t event[6];
    if (tempoEvent(tempo, song, event) == 0)
        return 0;
    uint32_t start = out.length;
    out.putVarLen(delta);
    out.reserve(6);
    for (uint8_t b : event)
        out.put(b);
    return out.length - start;
}

namespace {

int32_t trackDelta(const TrackWork& track, uint32_t tick) {
    return static_cast<int32_t>(tick - track.lastEventTick);
}

// A dropped event must not shorten the next delta: with the last event at 48, a controller dropped
// at 96 changes nothing, and an event at 120 gets a delta of 72.
void noteWritten(TrackWork& track, uint32_t tick, uint32_t count) {
    if (count > 0)
        track.lastEventTick = tick;
}

int32_t clampBend(int32_t value) {
    return value < -8192 ? -8192 : value > 8191 ? 8191 : value;
}

const uint8_t kStepTable[17] = {0x00, 0x08, 0x10, 0x18, 0x20, 0x28, 0x30, 0x38, 0x40,
                                0x48, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x7F};

}  // namespace

uint8_t stepTableValue(uint32_t step) {
    return kStepTable[step > 16 ? 16 : step];
}

void putTrackChannelEvent(Conversion& conv, TrackWork& track, uint32_t tick, uint32_t kind,
                          uint32_t data1, uint32_t data2) {
    uint32_t n =
        putChannelEvent(conv.chunks[track.trackNumber], trackDelta(track, tick),
                        track.runningStatus, track.trackChannel & 0xFF, kind, data1, data2);
    noteWritten(track, tick, n);
}

void putTrackChannelEvent2(Conversion& conv, TrackWork& track, uint32_t tick, uint32_t kind,
                           uint32_t data) {
    uint32_t n = putChannelEvent2(conv.chunks[track.trackNumber], trackDelta(track, tick),
                                  track.runningStatus, track.trackChannel & 0xFF, kind, data);
    noteWritten(track, tick, n);
}

void putTrackMeta(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t type,
                  const uint8_t* text, uint32_t length) {
    uint32_t n =
        putMetaText(conv.chunks[track.trackNumber], trackDelta(track, tick), type, text, length);
    noteWritten(track, tick, n);
}

// Adds detune, the whole part of the slide (its upper 16 bits), bend and modulation, and sends the
// clamped total only if it differs from the last one sent. The channel tables and track.bend are
// updated either way.
void putPitchBend(Conversion& conv, TrackWork& track, uint32_t tick, int16_t bend) {
    uint32_t channel = track.trackChannel & 0xFF;
    channelSlide[channel] = static_cast<int16_t>(track.slideOffset & 0xFFFF);
    channelBend[channel] = bend;
    channelDetune[channel] = track.detune;
    track.bend = bend;
    int32_t sum = track.detune + (track.slideOffset >> 16) + bend;
    int32_t m;
    if (track.modulationMode == 0) {
        // Here modulation counts in 64ths of one bendRange unit: a range of 12 makes r 682, and an
        // offset of 32 adds 341. A range of 0 takes 8191 instead of dividing by zero.
        int32_t r = track.bendRange != 0 ? clampBend(8192 / track.bendRange) : 8191;
        m = ((track.modulationOffset >> 16) * r) / 64;
    } else {
        m = track.modulationOffset >> 16;
    }
    int32_t value = clampBend(sum + m);
    if (value == track.lastBendSent)
        return;
    track.lastBendSent = static_cast<int16_t>(value);
    // Adding 8192 gives 0 to 16383, sent low seven bits first: a value of 0 goes out as 0x00 0x40.
    putTrackChannelEvent(conv, track, tick, 0xE0, static_cast<uint32_t>(value + 8192) & 0x7F,
                         static_cast<uint32_t>(value + 8192) >> 7);
}

void putVolume(Conversion& conv, TrackWork& track, uint32_t tick, uint32_t volume) {
    uint32_t value = volume;
    if (volume >= 128) {
        // Steps above the table's last entry take its last value.
        uint32_t step = volume - 128 > 16 ? 16 : volume - 128;
        value = kStepTable[step];
        track.volumeStep = static_cast<uint8_t>(step);
    } else {
        track.volumeStep = 255;
    }
    track.volume = static_cast<int8_t>(value);
    // In both fade levels 1 << 23 is full: a track level of 1 << 22 turns 100 into 50, and a full
    // song level keeps 50. track.volume holds the value before fading.
    uint32_t written =
        (((track.trackFadeLevel * (value & 0xFF)) >> 23) * conv.song.fadeLevel) >> 23;
    putTrackChannelEvent(conv, track, tick, 0xB0, 7, written & 0x7F);
}

void putBankSelect(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t msb, uint8_t lsb,
                   bool withProgram) {
    if (msb == track.lastBankMsb && lsb == track.lastBankLsb)
        return;
    track.lastBankMsb = msb;
    track.lastBankLsb = lsb;
    putTrackChannelEvent(conv, track, tick, 0xB0, 0, msb & 0x7F);
    putTrackChannelEvent(conv, track, tick, 0xB0, 32, lsb & 0x7F);
    // The remembered program plays under the bank just selected: only its
    // program bits are sent again, or the bank it was first written with
    // would be selected once more at the same tick.
    if (withProgram && track.lastProgram != 0xFFFF)
        putProgram(conv, track, tick, track.lastProgram & 0x7F);
}

// 0xFFFF means no program. Otherwise bits 0 to 6 are the program, 7 to 13 the low and 14 to 15 the
// high bank number, so 0x4085 is program 5 with both bank numbers 1. The bank goes first, as it
// takes effect with the next program change; zero bank bits leave the bank as it is.
void putProgram(Conversion& conv, TrackWork& track, uint32_t tick, uint16_t program) {
    if (program == 0xFFFF)
        return;
    if (program > 16383 || (program & 0x3F80) != 0)
        putBankSelect(conv, track, tick, static_cast<uint8_t>(program >> 14),
                      static_cast<uint8_t>((program >> 7) & 0x7F), false);
    track.lastProgram = program;
    putTrackChannelEvent2(conv, track, tick, 0xC0, program & 0x7F);
}

// Reads maker, comment length, comment, four-byte data length and data; each return leaves readPos
// behind the block. The comment becomes a text event whatever the maker.
void putRolandExclusive(Conversion& conv, TrackWork& track, uint32_t tick) {
    ZmdSource& src = conv.source;
    uint8_t maker = src.byte(track.readPos);
    uint8_t commentLength = src.byte(track.readPos + 1);
    track.readPos += 2;
    if (commentLength > 0) {
        src.require(track.readPos, commentLength);
        putTrackMeta(conv, track, tick, 0x01, src.data + track.readPos, commentLength);
        track.readPos += commentLength;
    }
    uint32_t dataLength = src.dword(track.readPos);
    track.readPos += 4;
    if (dataLength == 0)
        return;
    src.require(track.readPos, dataLength);
    if (maker != 0x41) {
        // Only Roland blocks are written; any other block is stepped over so
        // that the track does not go on reading inside its data.
        track.readPos += dataLength;
        return;
    }
    TrackBuffer& out = conv.chunks[track.trackNumber];
    out.putVarLen(static_cast<int32_t>(tick - track.lastEventTick));
    out.reserve(1);
    out.put(0xF0);
    // An exclusive cancels running status; 0 matches no channel status, so the next channel
    // message writes its own.
    track.runningStatus = 0;
    out.putVarLen(static_cast<int32_t>(dataLength + 6));
    out.reserve(dataLength + 6);
    out.put(track.exclusiveId[0]);
    out.put(track.exclusiveId[1]);
    out.put(track.exclusiveId[2]);
    out.put(0x12);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < dataLength; ++i) {
        uint8_t b = src.data[track.readPos + i];
        sum += b;
        out.put(b);
    }
    // The checksum brings the low seven bits of the sum to zero: data 40 00 7F 00 adds up to 0xBF
    // and gives 0x41.
    out.put(static_cast<uint8_t>((0u - sum) & 0x7F));
    out.put(0xF7);
    track.readPos += dataLength;
    track.lastEventTick = tick;
}

// The header is copied as it stands, so its track count must match the chunks written: chunk 0 and
// each track not marked kAssignUnused.
uint8_t* makeSMF(const uint8_t header[14], const Conversion& conv, uint32_t& size) {
    // Summed in 64 bits so that a total beyond 32 bits is caught before malloc.
    uint64_t total = 14;
    for (uint32_t i = 0; i <= conv.trackCount; ++i) {
        if (i > 0 && conv.ti[i].assign == kAssignUnused)
            continue;
        total += conv.chunks[i].length;
    }
    if (total > 0xFFFFFFFFu)
        fatal(12, "memory malloc error.\n");
    uint8_t* image = static_cast<uint8_t*>(malloc(static_cast<size_t>(total)));
    if (!image)
        fatal(12, "memory malloc error.\n");
    memcpy(image, header, 14);
    uint32_t pos = 14;
    for (uint32_t i = 0; i <= conv.trackCount; ++i) {
        // Must skip the same tracks as the sum above, or the copy would overrun the block.
        if (i > 0 && conv.ti[i].assign == kAssignUnused)
            continue;
        memcpy(image + pos, conv.chunks[i].data, conv.chunks[i].length);
        pos += conv.chunks[i].length;
    }
    size = pos;
    return image;
}
