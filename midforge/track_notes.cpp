/*
 * Reads notes and rests from the song data and keeps the 16 note slots of a track, from key-on to
 * key-off. stepTrack decodes one item and passes it to the command interpreters, to the portamento
 * code or to keyOnNote, which sets the track's step counter and the slot's gate. tickTrack counts
 * both down once per tick, and keyOffNotes releases slots whose gate has reached 0. A negative
 * slotNote marks a free slot; negative gates are markers for tied, held and chord notes and are
 * not counted down.
 */
#include "midforge/track_notes.h"

#include <stdio.h>

#include "midforge/modulators.h"
#include "midforge/portamento.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/track_interpreter.h"

namespace {

int findTieSlot(const TrackWork& track) {
    for (int i = 0; i < 16; ++i)
        if (track.slotGate[i] == kGateTie)
            return i;
    return -1;
}

// Writes the note-off as a note-on with velocity 0, unless the track's key-off mode and the switch
// suppress it. The sounding count drops either way; the caller frees the slot.
void releaseSlot(Conversion& conv, TrackWork& track, uint32_t tick, int slot, bool& wroteNoteOff) {
    int32_t r = switchValue('r');  // "-R" alone (-2) means 1
    bool omit = track.keyOffMode != 0 && (r == -2 || r > 0);
    if (!omit) {
        putTrackChannelEvent(conv, track, tick, 0x90, static_cast<uint8_t>(track.slotNote[slot]),
                             0);
        wroteNoteOff = true;
    }
    track.slotVelocity[slot] |= 0x80;
    --track.soundingCount;
}

// Steps of the notes right after the one just read that are held with the same step.
uint32_t heldNotesLength(const Conversion& conv, const TrackWork& track, uint16_t step) {
    const ZmdSource& src = conv.source;
    uint32_t length = step;
    uint32_t pos = track.readPos;
    for (int guard = 0; guard < 4096; ++guard) {
        uint8_t b = src.byte(pos);
        if (b >= 0x80)
            break;
        uint32_t p = pos + 1;
        uint16_t nextStep = readStep(src, p);
        int16_t nextGate = readGate(src, p);
        if (nextGate != kGateHeld || nextStep != step)
            break;
        length += nextStep;
        // Skips the velocity byte to reach the next item.
        pos = p + 1;
    }
    return length;
}

}  // namespace

uint16_t readStep(const ZmdSource& src, uint32_t& pos) {
    uint8_t s = src.byte(pos++);
    if (s < 0x80)
        return s;
    uint8_t t = src.byte(pos++);
    // Two-byte form, high byte first with the top bit as the mark: 0x81 0x00 is 256. The otherwise
    // useless 0x80 0x00 stands for 32768.
    uint16_t step = static_cast<uint16_t>((s * 256 + t) - 0x8000);
    return step == 0 ? 0x8000 : step;
}

int16_t readGate(const ZmdSource& src, uint32_t& pos) {
    uint8_t g = src.byte(pos++);
    if (g < 0x80)
        return g;
    uint8_t h = src.byte(pos++);
    // 0x80 0x90 gives a gate of 144. The two ends of the range, 0x8000 and 0xFFFF, are markers
    // instead of lengths.
    uint16_t word = static_cast<uint16_t>(g * 256 + h);
    if (word == 0x8000)
        return kGateTie;
    if (word == 0xFFFF)
        return kGateHeld;
    return static_cast<int16_t>(word - 0x8000);
}

// 0x80 takes the track's velocity, lower values are absolute, and higher ones are offsets around
// 0xC0: with a track velocity of 100, 0xC5 gives 105 and 0xBB gives 95.
uint8_t effectiveVelocity(const TrackWork& track, uint8_t velocity) {
    if (velocity == 0x80)
        return static_cast<uint8_t>(track.velocity);
    if (velocity < 0x80)
        return velocity;
    int value = track.velocity + velocity - 0xC0;
    return static_cast<uint8_t>(value < 0 ? 0 : value > 127 ? 127 : value);
}

// Releases the slots whose gate is 0. With chain set, releasing the most recent note also releases
// the chord notes that were waiting for it.
void keyOffNotes(Conversion& conv, TrackWork& track, uint32_t tick, bool chain) {
    bool wroteNoteOff = false;
    bool chainReleased = false;
    for (int i = 0; i < 16; ++i) {
        if (track.slotGate[i] != 0 || track.slotNote[i] < 0)
            continue;
        releaseSlot(conv, track, tick, i, wroteNoteOff);
        // Compared before the slot is marked free below, since that sets bit 7 of slotNote and the
        // match would fail.
        if (static_cast<uint8_t>(track.slotNote[i]) == track.lastNote && chain && !chainReleased) {
            chainReleased = true;
            for (int j = 0; j < 16; ++j) {
                if (track.slotGate[j] != kGateChord || track.slotNote[j] < 0)
                    continue;
                releaseSlot(conv, track, tick, j, wroteNoteOff);
                track.slotNote[j] = static_cast<int8_t>(track.slotNote[j] | 0x80);
            }
        }
        // Once the last note is off, the bend is sent again without waiting for the bend clock.
        if (wroteNoteOff && track.soundingCount <= 0 && switchValue('b') > 1)
            putPitchBend(conv, track, tick, track.bend);
        track.slotNote[i] = static_cast<int8_t>(track.slotNote[i] | 0x80);
    }
    if (track.stepCounter == 0) {
        bool positive = false;
        for (int i = 0; i < 16; ++i)
            if (track.slotGate[i] > 0)
                positive = true;
        if (!positive)
            track.autoBendFlags |= 0x80;
    }
}

// Zeroing the gates turns tied, held and chord notes into expired ones, so keyOffNotes releases
// them all in one pass.
void releaseSoundingNotes(Conversion& conv, TrackWork& track, uint32_t tick) {
    for (int i = 0; i < 16; ++i)
        if (track.slotNote[i] >= 0)
            track.slotGate[i] = 0;
    keyOffNotes(conv, track, tick, true);
}

// Starts a note, continues one that is already sounding, or handles a rest (note 0x80). Continuing
// writes no note-on. A note that cannot be played still sets the step counter, so the track keeps
// its timing.
void keyOnNote(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t note, uint16_t step,
               int16_t gate, uint8_t velocity) {
    if (switchValue('v') == 2 && step == 1 && (gate == 0 || gate == 1))
        gate = kGateTie;
    // Looked up before the new gate is stored, so it finds a tie left by an earlier note.
    int tieSlot = findTieSlot(track);
    bool isRest = note == 0x80;
    int slot = -1;
    bool continuing = false;
    // The unsigned cast lets one test catch both ends: note 5 with transpose -10 becomes 251.
    uint8_t pitch = static_cast<uint8_t>(track.transpose + note);

    if (isRest) {
        track.stepCounter = static_cast<int16_t>(step);
        continuing = tieSlot >= 0;
    } else {
        if (pitch >= 128) {
            // A transposed pitch outside the MIDI range cannot sound: the note
            // is dropped, its step still counts.
            track.stepCounter = static_cast<int16_t>(step);
            goto finishNote;
        }
        // With legato bending a tied slot is continued at whatever pitch the new note has, and the
        // difference is bent below. Without it, a sounding note of the same pitch is needed.
        if (track.legatoBend && gate != kGateHeld) {
            if (tieSlot >= 0) {
                slot = tieSlot;
            } else {
                for (int i = 0; i < 16 && slot < 0; ++i)
                    if (track.slotNote[i] >= 0 && track.slotNote[i] == pitch &&
                        track.slotGate[i] < 0)
                        slot = i;
            }
        } else {
            for (int i = 0; i < 16 && slot < 0; ++i)
                if (track.slotNote[i] >= 0 && track.slotNote[i] == pitch)
                    slot = i;
        }
        continuing = slot >= 0;
        if (!continuing) {
            int counted = 0;
            int countedSlot = -1;
            for (int i = 0; i < 16 && track.slotNote[i] >= 0; ++i) {
                if (track.slotGate[i] == kGateChord)
                    continue;
                ++counted;
                countedSlot = i;
            }
            // A single tied note followed by another pitch is released now and its slot reused.
            // chain is false, so waiting chord notes keep sounding.
            if (counted == 1 && track.slotGate[countedSlot] == kGateTie && !track.legatoBend) {
                track.slotGate[countedSlot] = 0;
                keyOffNotes(conv, track, tick, false);
                slot = countedSlot;
            } else if (tieSlot >= 0 && static_cast<uint8_t>(track.slotNote[tieSlot]) != note &&
                       track.legatoBend && gate == kGateHeld) {
                track.slotGate[tieSlot] = 0;
                keyOffNotes(conv, track, tick, true);
                slot = tieSlot;
            } else {
                for (int i = 0; i < 16 && slot < 0; ++i)
                    if (track.slotNote[i] < 0)
                        slot = i;
            }
            if (slot < 0) {
                fprintf(stderr, "ch%d:can't keyon.\n", track.trackChannel + 1);
                track.stepCounter = static_cast<int16_t>(step);
                goto finishNote;
            }
        }
        track.stepCounter = static_cast<int16_t>(step);
        // A tied note without a step is part of a chord: it waits for the note that ends instead
        // of tying onward.
        if (step == 0 && gate == kGateTie)
            gate = kGateChord;
        if (!continuing)
            track.slotNote[slot] = static_cast<int8_t>(pitch);
        track.slotGate[slot] = gate;
        velocity = effectiveVelocity(track, velocity);
    }

    if (!continuing) {
        // The first note after silence starts a phrase and restarts the modulators; further notes
        // only mark them.
        if (!isRest && track.soundingCount <= 0) {
            track.bendClock = 1;
            track.noteTicks = 0;
            restartModulatorsAtPhrase(conv, track, tick, step);
        } else {
            markModulatorsForNextNote(track);
        }
        stepArccsAtKeyOn(conv, track, tick, isRest);
        if (!isRest) {
            // Done before the note-on, so that anything the key split writes comes ahead of the
            // note.
            if (track.keySplitOn)
                applyKeySplit(conv, track, tick, note);
            putTrackChannelEvent(conv, track, tick, 0x90,
                                 static_cast<uint8_t>(track.slotNote[slot]), velocity);
            track.slotVelocity[slot] = velocity;
            ++track.soundingCount;
            track.noteTicks = 0;
        }
    } else {
        continuePhraseModulators(conv, track, tick, step);
        if (!isRest && track.legatoBend) {
            int32_t range = track.bendRange != 0 ? track.bendRange : 1;
            // Distance from the sounding pitch in bend units: going from 60 to 64 with a range of
            // 12 gives 4 * 8192 / 12 = 2730. With a range of 2 it would be 16384 and is clamped to
            // 8191.
            int32_t detune = ((track.transpose - track.slotNote[slot] + note) * 8192) / range;
            track.detune = static_cast<int16_t>(detune < -8192  ? -8192
                                                : detune > 8191 ? 8191
                                                                : detune);
            track.slideOffset = 0;
            putPitchBend(conv, track, tick, track.bend);
        }
    }

    track.bendTicks = 0;
    if (isRest) {
        track.autoBendFlags |= 0x80;
        track.lastNote = 1;
        return;
    }

// Dropped notes arrive here as well, so slides and portamento carry on from their pitch.
finishNote:
    if (track.autoBendFlags & 1) {
        // The slide spans this note: its step, extended over the held notes
        // that follow it, whether it starts a phrase or continues one.
        uint32_t length = gate == kGateHeld ? heldNotesLength(conv, track, step) : step;
        setupAutoBend(track, static_cast<int32_t>(length));
    }
    // Clearing bit 7 makes a mode such as 0x81 positive, which stepTrack tests for: this note is
    // played plainly and the next one glides from lastNote.
    track.portaMode &= 0x7F;
    track.lastNote = static_cast<uint8_t>(track.transpose + note);
}

// Handles one item: 0x00 to 0x7F is a note, 0x80 a rest, 0xFF the end of the track, and the rest
// are commands. Returns 1 when the track has ended, otherwise 0.
int stepTrack(Conversion& conv, TrackWork& track, uint32_t tick) {
    const ZmdSource& src = conv.source;
    uint8_t b = src.byte(track.readPos);
    if (b >= 0x81 && b <= 0xCF) {
        interpretCommandLow(conv, track, tick);
        return 0;
    }
    if (b >= 0xD0 && b <= 0xFE) {
        interpretCommandHigh(conv, track, tick);
        return 0;
    }
    if (b == 0xFF) {
        if (track.stepCounter > 0)
            return 0;
        // Chord notes wait for a note that ends (and releases them with it);
        // under held or tied notes alone they would wait for ever.
        bool ending = false;
        for (int i = 0; i < 16; ++i)
            if (track.slotNote[i] >= 0 && track.slotGate[i] >= 0)
                ending = true;
        for (int i = 0; i < 16; ++i) {
            if (track.slotNote[i] < 0)
                continue;
            // Waits for the longest remaining gate: gates of 5 and 12 give 12 ticks. readPos stays
            // on the 0xFF, so the end is examined again when the wait is over.
            if (track.slotGate[i] > track.stepCounter)
                track.stepCounter = track.slotGate[i];
            else if (track.slotGate[i] == kGateChord && ending)
                track.stepCounter = 1;
        }
        if (track.stepCounter > 0)
            return 0;
        // Held and tied notes are not waited for; they end with the track.
        releaseSoundingNotes(conv, track, tick);
        track.trackStatus = kTrackEnded;
        return 1;
    }

    uint32_t pos = track.readPos + 1;
    if (findTieSlot(track) >= 0)
        track.slideMode = 0;
    // Step, gate and velocity must be read in this order, since each read moves pos. A rest has no
    // velocity byte.
    uint16_t step = readStep(src, pos);
    int16_t gate = readGate(src, pos);
    uint8_t velocity = 127;
    if (b != 0x80)
        velocity = src.byte(pos++);
    // Stored before the note is played, because heldNotesLength looks ahead from here.
    track.readPos = pos;
    track.slideRun = 0;
    if (static_cast<int8_t>(track.portaMode) > 0 && b != 0x80) {
        track.slideDelay = track.portaDelay;
        track.slideLength = track.portaLength;
        startPortamentoNote(conv, track, tick, 2, step, gate, velocity, track.lastNote, b);
    } else {
        keyOnNote(conv, track, tick, b, step, gate, velocity);
    }
    // A rest with an ordinary gate gives that gate to the notes held by a marker, so they end with
    // it.
    if (b == 0x80 && gate != kGateTie && gate != kGateHeld) {
        for (int i = 0; i < 16; ++i)
            if (track.slotNote[i] >= 0 && track.slotGate[i] < 0)
                track.slotGate[i] = gate;
    }
    return 0;
}

void tickTrack(Conversion& conv, TrackWork& track, uint32_t tick) {
    tickModulators(conv, track, tick);
    tickFades(conv, track, tick);
    uint8_t taken = track.bendClock;
    // The clock runs from 1 up to the switch value and starts over: with 4 it goes 1, 2, 3, 4, 1.
    track.bendClock = static_cast<uint8_t>(taken + 1);
    if (static_cast<int32_t>(taken) >= switchValue('b'))
        track.bendClock = 1;
    // A step of 32768 is stored as -32768. The first decrement wraps it to 32767, so it still
    // lasts 32768 ticks.
    track.stepCounter = static_cast<int16_t>(track.stepCounter - 1);
    track.noteTicks = static_cast<int16_t>(track.noteTicks + 1);
    track.bendTicks = static_cast<int16_t>(track.bendTicks + 1);
    // Also counts the tick on which the note began: a gate of 3 set on tick 10 reaches 0 at the
    // end of tick 12, and keyOffNotes releases the note on tick 13.
    for (int i = 0; i < 16; ++i)
        if (track.slotGate[i] > 0)
            --track.slotGate[i];
}
