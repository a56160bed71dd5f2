#include "midforge/section_markers.h"

#include <stdio.h>
#include <string.h>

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

void putConductorMeta(Conversion& conv, uint32_t tick, const uint8_t* event, uint32_t length) {
    TrackWork& conductor = conv.twall[0];
    TrackBuffer& out = conv.chunks[0];
    out.putVarLen(static_cast<int32_t>(tick - conductor.lastEventTick));
    out.reserve(length);
    for (uint32_t i = 0; i < length; ++i) out.put(event[i]);
    conductor.lastEventTick = tick;
}

void addMarker(Conversion& conv, uint32_t tick, uint16_t trackNumber, uint8_t kind) {
    if (conv.markerCount == conv.markerCapacity) {
        conv.markerCapacity *= 2;
        conv.markers = static_cast<SectionMarker*>(
            mmRealloc(conv.markers, sizeof(SectionMarker) * conv.markerCapacity, " grow"));
    }
    conv.markers[conv.markerCount++] = {tick, trackNumber, kind};
}

// The fade that ends an expanded loop, or 0 when switch -F gives none
// ("-F" without a number, or a speed that does not fit).
int16_t loopFadeSpeed() {
    int32_t f = switchValue('f');
    if (f <= 0 || f > 127) return 0;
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
    case 0:
        break;
    case 1:
        if (switchValue('l') == 256) putLoopMark(conv, track, tick, 0);
        p += skip;
        src.require(p, 1);
        track.doPos = p;
        track.loopCount = 1;
        if (switchValue('l') == 0) {
            track.doWritePos = conv.chunks[track.trackNumber].length;
            track.doDelta = tick - track.lastEventTick;
        }
        break;
    case 2:
    case 3: {
        const uint8_t* text = reinterpret_cast<const uint8_t*>(c == 2 ? "[!]" : "[@]");
        putTrackMeta(conv, track, tick, 0x07, text, 3);
        addMarker(conv, tick, track.trackNumber, static_cast<uint8_t>(c - 1));
        break;
    }
    case 4: {
        const uint8_t event[5] = {0xFF, 0x59, 0x02, src.byte(p), src.byte(p + 1)};
        p += 2;
        putConductorMeta(conv, tick, event, 5);
        break;
    }
    case 5: {
        uint8_t nn = src.byte(p);
        uint8_t dd = src.byte(p + 1);
        if (dd == 0) brokenZmd(p + 1);
        p += 2;
        uint16_t signature = static_cast<uint16_t>(nn * 256 + dd);
        if (signature != conv.song.timeSignature) {
            conv.song.timeSignature = signature;
            uint8_t exponent = 0;
            for (uint8_t v = dd; v > 1; v >>= 1) ++exponent;
            const uint8_t event[7] = {0xFF, 0x58, 0x04, nn, exponent, 0x18, 0x08};
            putConductorMeta(conv, tick, event, 7);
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
        if (&other == &track) continue;
        if (static_cast<int32_t>(other.loopCount) > expansions || other.trackAssign == 0 || other.trackAssign == 1 ||
            other.trackStatus != 0)
            ++done;
    }
    if (done + 1 == conv.trackCount && static_cast<int32_t>(track.loopCount) <= expansions && song.loopMaster == 0)
        song.loopMaster = track.trackNumber;

    if (expansions == 0) {
        conv.chunks[track.trackNumber].length = track.doWritePos;
        track.lastEventTick = tick - track.doDelta;
        // The status byte the dropped events established is gone with them.
        track.runningStatus = 0;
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
    } else if (song.loopMaster == track.trackNumber && static_cast<int32_t>(track.loopCount) == expansions &&
               f != 0) {
        song.fadeSpeed = fade;
        song.fadeLevel = 0x800000;
        song.endOnFade = 0;
    }
    if (jumpBack) track.readPos = track.doPos;
    if (track.loopCount < 250) ++track.loopCount;
}

void alignMarkers(Conversion& conv) { (void)conv; }

void cutMarkedSection(TrackBuffer& chunk, uint32_t t1, uint32_t t2, bool cueSearch) {
    (void)chunk;
    (void)t1;
    (void)t2;
    (void)cueSearch;
}
