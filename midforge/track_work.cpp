/*
 * Puts a track's work record into its starting state: zeroes it, then writes over that the values
 * from the track's table entry and the defaults that are not zero.
 */
#include "midforge/track_work.h"

#include <string.h>

#include "midforge/song_state.h"

void initTrackWork(TrackWork& track, uint16_t trackNumber, const TrackInfo& info) {
    memset(&track, 0, sizeof track);
    track.trackNumber = trackNumber;
    track.trackStart = info.dataPos;
    track.readPos = info.dataPos;
    track.trackStatus = info.status;
    track.keyOffMode = info.keyOffMode;
    track.tickDivider = info.tickDivider;
    track.trackAssign = info.assign;
    track.trackChannel = info.channel;
    for (int i = 0; i < 16; ++i) {
        // Zero would be a real MIDI note, and a gate of 0 is what keyOffNotes releases, so empty
        // slots hold -1 in both.
        track.slotNote[i] = -1;
        track.slotVelocity[i] = 0xFF;
        track.slotGate[i] = -1;
    }
    track.lastNote = 0xFF;
    track.velocity = 127;
    track.volume = -1;
    track.volumeStep = 255;
    track.pan = 64;
    track.bendRange = 12;
    for (KeySplitEntry& entry : track.keySplit)
        entry = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    // MIDI bank and program bytes end at 127, so these marks equal no real value.
    track.lastBankMsb = 0xFF;
    track.lastBankLsb = 0xFF;
    track.lastProgram = 0xFFFF;
    memset(track.exclusiveId, 0xFF, sizeof track.exclusiveId);
    memset(track.effectDepth, 0xFF, sizeof track.effectDepth);
    // 0x800000 is 128 shifted left by 16, the same 128 as fadeTarget.
    track.trackFadeLevel = 0x800000;
    track.fadeTarget = 128;

    track.modulationMode = -1;
    track.pmSingleStage = 1;
    track.pmWave = 2;
    track.pmPeriod = 6;
    track.pmStage = -1;
    for (ArccState& arcc : track.arcc) {
        arcc.stageMode = -1;
        arcc.singleStage = 1;
        // Each signed depth byte becomes -128.
        memset(arcc.depth, 0x80, sizeof arcc.depth);
        arcc.controller = 11;
        arcc.base = 127;
        arcc.resetValue = 127;
        arcc.period = 6;
        arcc.stage = -1;
        arcc.envPeriod = 1;
        arcc.flags = 0x80;
        arcc.restartEvery = 1;
    }
}
