/*
 * Turns the song's tracks into MIDI track chunks by playing them all in step, one tick at a time.
 * makeMTrk first fills each chunk's header and start events, then on each tick advances the song
 * fade and lets the tracks release notes, read items until one takes time, and count down. The
 * tracks share the song state in Conversion, so track order within a tick matters. Event deltas
 * come from lastEventTick, where unsigned wraparound is expected and comparisons use signed
 * differences. Conductor events are written after the loop, before the chunks are closed.
 */
#include "midforge/track_loop.h"

#include <string.h>

#include "midforge/conductor_track.h"
#include "midforge/init_codes.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/track_notes.h"
#include "midforge/tracked_memory.h"

uint32_t maxSongTicks = 1u << 24;
uint32_t maxItemsPerTick = 1000000;

namespace {

[[noreturn]] void endlessSong(uint32_t) {
    songTooLong();
}

// Moves the song level one step between 0 and 0x800000. A positive speed fades out and a negative
// one fades in; reaching either end sets the speed to 0.
void advanceSongFade(Conversion& conv, uint32_t tick) {
    SongState& song = conv.song;
    if (song.fadeSpeed == 0)
        return;
    song.fadeLevel -= static_cast<uint32_t>(static_cast<int32_t>(song.fadeSpeed));
    if (song.fadeSpeed > 0) {
        // The level is unsigned, so passing below 0 shows up as a huge value: 0x10 - 0x20 is
        // 0xFFFFFFF0. A level of exactly 0 finishes on the next step.
        if (song.fadeLevel > 0x800000) {
            song.fadeLevel = 0;
            song.fadeSpeed = 0;
            if (song.endOnFade == 0) {
                // The tracks end with the previous tick, the last one they
                // played: the notes still sounding are released there, so
                // that none is left on to the end of the file.
                for (uint32_t j = 1; j <= conv.trackCount; ++j) {
                    TrackWork& track = conv.twall[j];
                    track.trackStatus = kTrackEnded;
                    uint32_t last = tick - 1;
                    // The release must not lie before the track's last event, or its delta would
                    // be negative.
                    if (static_cast<int32_t>(last - track.lastEventTick) < 0)
                        last = track.lastEventTick;
                    releaseSoundingNotes(conv, track, last);
                }
            }
        }
    } else if (song.fadeLevel > 0x800000) {
        song.fadeLevel = 0x800000;
        song.fadeSpeed = 0;
    }
}

}  // namespace

void makeMTrk(Conversion& conv) {
    uint8_t statusOff = switchValue('s') != -1 ? 255 : 254;
    resetControllerCache(statusOff);
    int32_t spacing = switchValue('i');
    // The lead is 15 ticks per unit of spacing, so a spacing of 2 reserves 30 ticks ahead of the
    // start for the init codes.
    uint32_t lead = spacing > 0 ? 15u * static_cast<uint32_t>(spacing) : 0;
    uint32_t start = conv.startTick;
    TrackWork& conductor = conv.twall[0];
    memset(&conductor, 0, sizeof conductor);
    conductor.lastEventTick = start - lead - static_cast<uint32_t>(conv.conductorPendingDelta);

    memset(channelBend, 0, sizeof channelBend);
    memset(channelDetune, 0, sizeof channelDetune);
    memset(channelSlide, 0, sizeof channelSlide);

    SongState& song = conv.song;
    uint32_t tempo = song.tempo ? song.tempo : 120;
    // Derives the timer value that belongs to the starting tempo. At tempo 120 the cases give 5208
    // (with a timebase of 48), 256 - 40 = 216 and 1024 - 651 = 373.
    switch (switchValue('t')) {
    case 0: song.timerValue = static_cast<uint16_t>((30000000u / song.timebase) / tempo); break;
    case 1: song.timerValue = static_cast<uint16_t>(256 - (78125 / tempo) / 16); break;
    case 2: song.timerValue = static_cast<uint16_t>(1024 - 78125 / tempo); break;
    default: break;
    }
    // Saved before the tracks run, because their tempo commands overwrite the song's values. A
    // tempo of 0 is saved as 0, not as the 120 used above.
    conv.startTempo = song.tempo;
    conv.startTimerValue = song.timerValue;
    roundTempo = switchValue('u') != -1;
    memset(conv.channelPrepared, 0, sizeof conv.channelPrepared);
    bool loopMarks = switchValue('l') == 256;

    for (uint32_t i = 1; i <= conv.trackCount; ++i) {
        TrackBuffer& out = conv.chunks[i];
        out.reserve(8);
        // The length field starts as zero because the size is unknown until the chunk is complete.
        memcpy(out.data, "MTrk\0\0\0\0", 8);
        out.length = 8;
        TrackWork& track = conv.twall[i];
        initTrackWork(track, static_cast<uint16_t>(i), conv.ti[i]);
        uint32_t channel = 0;
        if (track.trackAssign == kAssignUnused) {
            track.trackStatus = kTrackEnded;
        } else {
            if (track.trackAssign > kAssignMidiPortA) {
                // Delta 0 followed by the port meta event. Setting portMetaFlag makes later assign
                // commands write port events even for port A.
                const uint8_t portMeta[5] = {0x00, 0xFF, 0x21, 0x01,
                                             static_cast<uint8_t>(track.trackAssign)};
                out.reserve(5);
                for (uint8_t b : portMeta)
                    out.put(b);
                song.portMetaFlag = 1;
            }
            if (conv.ti[i].hasExtra) {
                uint32_t commentPos = conv.tx[i].commentPos;
                uint32_t length = conv.source.dword(commentPos);
                if (length != 0) {
                    // Covers the whole text before a raw pointer into the source is passed on.
                    conv.source.require(commentPos + 4, length);
                    putMetaText(out, 0, 0x03, conv.source.data + commentPos + 4, length);
                }
            }
            // On the four MIDI ports trackChannel is used as it stands; for other assignments the
            // port is folded in as port * 16.
            if (track.trackAssign >= kAssignMidiPortA && track.trackAssign <= kAssignMidiPortA + 3)
                channel = track.trackChannel;
            else
                channel = (track.trackAssign & 0x7FFFu) * 16 + track.trackChannel;
        }
        channel &= 0xFF;
        // An unused track never reaches the file: the codes of its channel
        // are left for the channel's first track that does.
        if (spacing != -1 && track.trackAssign != kAssignUnused && !conv.channelPrepared[channel]) {
            uint32_t base =
                loopMarks ? start : start - static_cast<uint32_t>(conv.conductorPendingDelta);
            int32_t first = static_cast<int32_t>(base - lead);
            putInitCodes(out, spacing > 0 ? spacing : 0, first > 0 ? first : 0,
                         track.trackChannel & 0xFF);
            conv.channelPrepared[channel] = 1;
            track.lastEventTick = base;
        } else {
            track.lastEventTick = 0;
        }
        if (loopMarks) {
            track.lastEventTick -= static_cast<uint32_t>(spacing > 0 ? spacing : 0);
            if (spacing <= 0)
                track.lastEventTick -= static_cast<uint32_t>(switchValue('x'));
        }
    }
    // The init codes went through the setup above, so the cache is put back to its initial state
    // before the tracks play.
    resetControllerCache(statusOff);

    uint32_t tick = start;
    for (;;) {
        if (tick - start > maxSongTicks)
            endlessSong(tick);
        // Runs before the tracks, so they see this tick's level, and a fade that ends the song
        // stops them from playing this tick.
        advanceSongFade(conv, tick);
        uint32_t ended = 0;
        for (uint32_t j = 1; j <= conv.trackCount; ++j) {
            TrackWork& track = conv.twall[j];
            uint8_t count = track.dividerCount;
            track.dividerCount = static_cast<uint8_t>(count + 1);
            // A divider of n lets the track run once in n + 1 ticks; 0 means every tick.
            if (static_cast<int8_t>(count) < static_cast<int8_t>(track.tickDivider))
                continue;
            track.dividerCount = 0;
            // Any low status bit stops the track. Waiting tracks are counted as well, so a song in
            // which nobody can send the signal still ends.
            if (track.trackStatus & 0x0F) {
                ++ended;
                continue;
            }
            // Expired notes are released before new items are read, which frees their slots and
            // puts note-offs ahead of note-ons on the same tick.
            keyOffNotes(conv, track, tick, true);
            bool stopped = false;
            uint32_t items = 0;
            while (track.stepCounter == 0) {
                if (track.trackStatus & 0x0F) {
                    stopped = true;
                    break;
                }
                if (++items > maxItemsPerTick)
                    endlessSong(tick);
                stepTrack(conv, track, tick);
            }
            if (stopped)
                continue;
            tickTrack(conv, track, tick);
        }
        // Counted up before the exit test: if the tracks last played on tick 99, they are all
        // found stopped on 100 and tick leaves the loop as 101. This is why 2 is subtracted below.
        ++tick;
        if (ended == conv.trackCount)
            break;
    }

    // A track still waiting for a signal never gets it: the notes it left
    // sounding are released where the tracks end, as a completed song fade
    // releases them.
    for (uint32_t j = 1; j <= conv.trackCount; ++j) {
        TrackWork& track = conv.twall[j];
        if (track.trackStatus != kTrackWaiting)
            continue;
        uint32_t last = tick - 2;
        if (static_cast<int32_t>(last - track.lastEventTick) < 0)
            last = track.lastEventTick;
        releaseSoundingNotes(conv, track, last);
    }

    writeConductorEvents(conv);
    for (uint32_t k = 0; k <= conv.trackCount; ++k) {
        TrackBuffer& out = conv.chunks[k];
        int32_t delta = 0;
        if (k > 0) {
            delta = static_cast<int32_t>(tick - conv.twall[k].lastEventTick - 2);
            if (delta < 0)
                delta = 0;
        }
        out.putVarLen(delta);
        out.reserve(3);
        out.put(0xFF);
        out.put(0x2F);
        out.put(0x00);
        out.closeChunk();
    }
}
