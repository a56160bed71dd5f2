// Track commands 0x81..0xCF: waits, volume, velocity, pan, bends, modulator
// switches, timers and tempo, programs, assign and repeats.
#include <stdio.h>

#include "midforge/conductor_track.h"
#include "midforge/modulators.h"
#include "midforge/portamento.h"
#include "midforge/section_markers.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/track_interpreter.h"
#include "midforge/track_notes.h"
#include "midforge/tracked_memory.h"

namespace {

// min(8191, 8192 / bendRange): bend units per semitone; a range of 0 counts as the widest.
int32_t bendUnitsPerSemitone(const TrackWork& track) {
    if (track.bendRange == 0)
        return 8191;
    // Integer division: a bend range of 12 gives 682 units, and a range of 1 gives 8192, which is
    // cut to 8191.
    int32_t r = 8192 / track.bendRange;
    return r < 8191 ? r : 8191;
}

// Looks ahead without needing a byte to be there: past the end it yields 0, which is neither of
// the program commands that the bank select looks for.
uint8_t peekByte(const ZmdSource& src, uint32_t pos) {
    return pos < src.size ? src.data[pos] : 0;
}

// Queues a Set Tempo meta event. The microseconds per quarter note go out as three bytes, high
// byte first: 500000 is 0x07A120 and becomes 07 A1 20.
void writeConductorTempoEvent(Conversion& conv, const TrackWork& track, uint32_t tick,
                              uint32_t micro) {
    const uint8_t event[6] = {0xFF,
                              0x51,
                              0x03,
                              static_cast<uint8_t>(micro >> 16),
                              static_cast<uint8_t>(micro >> 8),
                              static_cast<uint8_t>(micro)};
    queueConductorEvent(conv, track, tick, event, 6);
}

void putConductorTempo(Conversion& conv, const TrackWork& track, uint32_t tick, uint32_t tempo) {
    uint8_t event[6];
    if (tempoEvent(tempo, conv.song, event) > 0)
        queueConductorEvent(conv, track, tick, event, 6);
}

// Timer value w by switch -T; a value that gives no tempo (division by zero) is ignored.
void setTimerValue(Conversion& conv, const TrackWork& track, uint32_t tick, uint16_t w) {
    SongState& song = conv.song;
    uint32_t tempo = 0;
    uint32_t micro = 0;
    // The early returns below leave timerValue, tempo and the conductor events untouched, so a
    // rejected value changes nothing.
    switch (switchValue('t')) {
    case 0:
        if (w == 0)
            return;
        // With a timebase of 48 and w of 5208, 625000 / 5208 gives tempo 120, and 48 * 5208 * 2
        // gives 499968 microseconds, which keeps precision that the whole-number tempo loses.
        tempo = (30000000u / song.timebase) / w;
        micro = static_cast<uint32_t>(song.timebase) * w * 2;
        break;
    case 1:
        if (w >= 256)
            return;
        // For w of 216 the difference is 40: tempo 4882 / 40 = 122, and 40 * 12288 = 491520
        // microseconds.
        tempo = 4882 / (256 - w);
        micro = (256u - w) * 12288u;
        break;
    case 2:
        if (w >= 1024)
            return;
        // For w of 373 the difference is 651, so the tempo is 120. The microseconds are then taken
        // from this rounded tempo: 500000.
        tempo = 78125 / (1024 - w);
        if (tempo == 0)
            return;
        micro = 60000000u / tempo;
        break;
    default: return;
    }
    // Both values are kept because the relative commands 0xC2 and 0xC4 add to them.
    song.timerValue = w;
    song.tempo = static_cast<uint16_t>(tempo);
    writeConductorTempoEvent(conv, track, tick, micro);
}

// Common end of the two bend commands once track.bend is set. The offsets are cleared before
// putPitchBend so that it does not find old modulation or slide in the track.
void bendTail(Conversion& conv, TrackWork& track, uint32_t tick) {
    // One below the new bend, so the remembered value differs from it even when the same bend is
    // set twice.
    track.lastBendSent = static_cast<int16_t>(track.bend - 1);
    track.modulationOffset = 0;
    track.slideOffset = 0;
    putPitchBend(conv, track, tick, track.bend);
    track.autoBendFlags = 0;
}

// An out-of-range result is clamped by the direction of the change: 120 + 10 gives 127 and 5 - 10
// gives 0.
int8_t relativeValue(int value, int8_t delta) {
    if (value < 0 || value > 127)
        return delta >= 1 ? 127 : 0;
    return static_cast<int8_t>(value);
}

}  // namespace

// Runs the one command at readPos. The position p walks over the operands and is stored at the
// end; cases that pass the reading on to another function return early, so that this store does
// not undo its movement.
void interpretCommandLow(Conversion& conv, TrackWork& track, uint32_t tick) {
    ZmdSource& src = conv.source;
    uint32_t at = track.readPos;
    uint8_t command = src.byte(at);
    uint32_t p = at + 1;
    switch (command) {
    case 0x81:
        // Adds to the counter instead of replacing it. Once it is non-zero, makeMTrk stops reading
        // items for this tick.
        track.stepCounter = static_cast<int16_t>(track.stepCounter + readStep(src, p));
        break;
    case 0x84:
    case 0x85:
        track.readPos = p;
        readPortamentoNote(conv, track, tick, command == 0x84 ? 1 : 0);
        return;
    case 0x90: putVolume(conv, track, tick, src.byte(p++)); break;
    case 0x91: {
        int8_t d = static_cast<int8_t>(src.byte(p++));
        if (track.volume >= 0) {
            track.volume = relativeValue(track.volume + d, d);
            // Both fade levels are fractions of 0x800000. Volume 100 with the track at 0x400000
            // and the song at full level is sent as 50, while track.volume keeps 100 for later
            // relative changes.
            uint32_t written =
                (((track.trackFadeLevel * static_cast<uint32_t>(track.volume)) >> 23) *
                 conv.song.fadeLevel) >>
                23;
            putTrackChannelEvent(conv, track, tick, 0xB0, 7, written & 0x7F);
        }
        break;
    }
    case 0x93: {
        uint8_t v = src.byte(p++);
        track.velocity = static_cast<int8_t>(v < 0x80 ? v : stepTableValue(v - 0x80u));
        break;
    }
    case 0x94: {
        int value = track.velocity + static_cast<int8_t>(src.byte(p++));
        track.velocity = static_cast<int8_t>(value < 0 ? 0 : value > 127 ? 127 : value);
        break;
    }
    case 0x95: track.modulationMode = static_cast<int8_t>(src.byte(p++)); break;
    case 0x96: {
        int8_t s = static_cast<int8_t>(src.byte(p++));
        if (track.modulationMode >= 0) {
            track.modulationOffset = 0;
            putPitchBend(conv, track, tick, track.bend);
        }
        // A 2 brings back the last value other than 2, which the else branch saved.
        if (s == 2) {
            track.pmSwitch = track.pmSwitchSaved;
        } else {
            track.pmSwitch = s;
            track.pmSwitchSaved = s;
        }
        if (s == 0)
            putTrackChannelEvent(conv, track, tick, 0xB0, 1, 0);
        track.pmApplied = 0;
        if (track.soundingCount <= 0)
            track.pmArmed = 0;
        break;
    }
    case 0x97:
        track.pmApplied = src.byte(p) & 1;
        p += 3;
        break;
    case 0x98:
        if (src.byte(p++) != 0) {
            track.autoBendFlags = 1;
        } else {
            // Switching off also drops the bend held in the track; no pitch bend event is written
            // here.
            track.autoBendFlags = 0;
            track.slideOffset = 0;
            track.bend = 0;
        }
        break;
    case 0x99:
    case 0x9B:
    case 0x9C: p += 1; break;
    case 0x9E:
        track.legatoBend = src.byte(p++) != 0;
        if (!track.legatoBend)
            track.detune = 0;
        break;
    case 0x9F:
        p += 1;
        // The setting is reported and skipped, but its operand must still be consumed or it would
        // be read as the next item.
        fprintf(stderr, "[%d PCM_MODE]", track.trackNumber);
        break;
    case 0xA0:
        track.pan = src.byte(p++);
        putTrackChannelEvent(conv, track, tick, 0xB0, 0x0A, track.pan);
        break;
    case 0xA1: {
        int8_t d = static_cast<int8_t>(src.byte(p++));
        track.pan = static_cast<uint8_t>(relativeValue(track.pan + d, d));
        putTrackChannelEvent(conv, track, tick, 0xB0, 0x0A, track.pan);
        break;
    }
    case 0xA2:
        p += 1;
        fprintf(stderr, "[%d SLOT_SEPARATION]", track.trackNumber);
        break;
    case 0xA3:
        putTrackChannelEvent(conv, track, tick, 0xB0, 0x40, src.byte(p++) < 64 ? 0 : 127);
        break;
    case 0xA4: track.keyOffMode = src.byte(p++); break;
    case 0xA5:
        track.bendRange = static_cast<int8_t>(src.byte(p++));
        // Registered parameter 0, the pitch bend range, must be selected with controllers 0x65 and
        // 0x64 before data entry (6) can set it.
        putTrackChannelEvent(conv, track, tick, 0xB0, 0x65, 0);
        putTrackChannelEvent(conv, track, tick, 0xB0, 0x64, 0);
        putTrackChannelEvent(conv, track, tick, 0xB0, 0x06, static_cast<uint8_t>(track.bendRange));
        break;
    case 0xA6:
        p += 1;
        fprintf(stderr, "[%d @F]", track.trackNumber);
        break;
    case 0xAB: track.transpose = static_cast<int8_t>(src.byte(p++)); break;
    case 0xB0: {
        uint16_t w = src.word(p);
        p += 2;
        // The high bit picks a user wave by the low 15 bits: 0x8003 asks for user wave 3.
        // Otherwise the word itself is the wave.
        track.pmWave = (w & 0x8000) ? selectUserWave(conv, w & 0x7FFF, track.pmPosition) : w;
        track.pmApplied = 0;
        if (track.modulationMode == -1)
            track.modulationMode = 1;
        track.pmCounter = 0;
        break;
    }
    case 0xB2: {
        uint8_t note = src.byte(p);
        uint8_t velocity = effectiveVelocity(track, src.byte(p + 1));
        p += 2;
        // This note takes no slot, so keyOffNotes will not release it.
        putTrackChannelEvent(conv, track, tick, 0x90, note, velocity);
        track.pmArmed = 1;
        track.arArmed = 1;
        break;
    }
    case 0xB3: {
        // The index sits in bits 1 and 2: operands 0, 2, 4 and 6 select entries 0 to 3.
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        int8_t s = static_cast<int8_t>(src.byte(p + 1));
        p += 2;
        if (s == 2) {
            arcc.sw = arcc.swSaved;
        } else {
            arcc.sw = s;
            arcc.swSaved = s;
        }
        if (s == 0)
            putTrackChannelEvent(conv, track, tick, 0xB0, arcc.controller,
                                 static_cast<uint8_t>(arcc.resetValue));
        arcc.flags = static_cast<uint8_t>((arcc.flags & ~1) | 4);
        arcc.restartCount = 0;
        if (track.soundingCount <= 0)
            track.arArmed = 0;
        break;
    }
    case 0xB4: {
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        int8_t m = static_cast<int8_t>(src.byte(p + 1));
        p += 2;
        arcc.stageMode = m > 0 ? 0 : m;
        break;
    }
    case 0xB5: {
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        uint8_t f = src.byte(p + 1);
        uint16_t w = src.word(p + 2);
        p += 4;
        arcc.flags = static_cast<uint8_t>((arcc.flags & 7) | f | 4);
        if (w != 0)
            arcc.restartEvery = w;
        arcc.restartCount = 0;
        break;
    }
    case 0xB6:
    case 0xB7:
        p += 2;
        fprintf(stderr, "[%d OPM]", track.trackNumber);
        break;
    case 0xB8:
        track.bend = static_cast<int16_t>(src.word(p));
        p += 2;
        bendTail(conv, track, tick);
        break;
    case 0xB9: {
        int32_t b = static_cast<int16_t>(src.word(p));
        p += 2;
        // The operand counts 64ths of a semitone: with a range of 12, 64 becomes 682 and 32
        // becomes 341. Multiplying before dividing keeps the fraction.
        track.bend = static_cast<int16_t>(b * bendUnitsPerSemitone(track) / 64);
        bendTail(conv, track, tick);
        break;
    }
    case 0xBC: {
        uint8_t controller = src.byte(p);
        uint8_t value = src.byte(p + 1);
        p += 2;
        putTrackChannelEvent(conv, track, tick, 0xB0, controller, value);
        break;
    }
    case 0xBE: {
        // The operand counts tracks from 0, while twall[0] is the conductor. The sum is 32 bits
        // wide, so 0xFFFF cannot wrap round to that record.
        uint32_t target = src.word(p) + 1u;
        p += 2;
        if (target <= conv.trackCount) {
            TrackWork& other = conv.twall[target];
            if (other.trackStatus == kTrackWaiting)
                other.trackStatus = kTrackRunning;
            else if (other.trackStatus != kTrackEnded)
                other.trackStatus = kTrackSignalPending;
        }
        break;
    }
    case 0xBF:
        fprintf(stderr, "[Q/@Q %d]", static_cast<int16_t>(src.word(p)));
        p += 2;
        break;
    case 0xC1:
        setTimerValue(conv, track, tick, src.word(p));
        p += 2;
        break;
    case 0xC2:
        // The sum is cut to 16 bits before the range checks: 5 - 10 arrives as 65531, which the
        // checks for switch values 1 and 2 reject.
        setTimerValue(
            conv, track, tick,
            static_cast<uint16_t>(conv.song.timerValue + static_cast<int16_t>(src.word(p))));
        p += 2;
        break;
    case 0xC3:
        putConductorTempo(conv, track, tick, src.word(p));
        p += 2;
        break;
    case 0xC4:
        putConductorTempo(
            conv, track, tick,
            static_cast<uint16_t>(conv.song.tempo + static_cast<int16_t>(src.word(p))));
        p += 2;
        break;
    case 0xC5:
        track.readPos = p;
        sequenceCommand(conv, track, tick);
        return;
    case 0xC6: {
        uint8_t msb = src.byte(p);
        uint8_t lsb = src.byte(p + 1);
        p += 2;
        uint8_t next = peekByte(src, p);
        // When a program command follows directly, it writes the program itself, so putBankSelect
        // is told to leave it out.
        bool withProgram = switchValue('v') != 2 && next != 0xC7 && next != 0xC8;
        putBankSelect(conv, track, tick, msb, lsb, withProgram);
        break;
    }
    case 0xC7:
    case 0xC8:
        putProgram(conv, track, tick, src.word(p));
        p += 2;
        break;
    case 0xC9: {
        ArccState& arcc = track.arcc[(src.byte(p) >> 1) & 3];
        uint16_t w = src.word(p + 1);
        p += 3;
        arcc.wave = (w & 0x8000) ? selectUserWave(conv, w & 0x7FFF, arcc.position) : w;
        arcc.flags &= static_cast<uint8_t>(~1);
        if (arcc.stageMode == -1)
            arcc.stageMode = 0;
        arcc.counter = 0;
        arcc.envLimit = 0;
        break;
    }
    case 0xCA:
        for (int i = 0; i < 3; ++i) {
            uint8_t b = src.byte(p++);
            if (b < 0x80)
                track.exclusiveId[i] = b;
        }
        break;
    case 0xCC: {
        uint16_t assign = src.word(p);
        uint16_t channel = src.word(p + 2);
        p += 4;
        if (assign == kAssignDefaultPort)
            assign = static_cast<uint16_t>(kAssignMidiPortA + conv.defaultMidiPort);
        track.trackAssign = assign;
        track.trackChannel = static_cast<uint16_t>(assign * 16 + channel);
        // Port A needs no port event until another port has appeared in the song; from then on a
        // move back to port A is announced too.
        if (assign > kAssignMidiPortA || conv.song.portMetaFlag) {
            const uint8_t port = static_cast<uint8_t>(assign);
            putTrackMeta(conv, track, tick, 0x21, &port, 1);
            // A meta event cancels running status in a MIDI file, so the next channel event needs
            // its status byte again.
            track.runningStatus = 0;
            conv.song.portMetaFlag = 1;
        }
        // Bend, slide and detune are looked up by the flat channel, so the track takes over the
        // state of the channel it moves to.
        uint32_t flat = track.trackChannel & 0xFF;
        track.bend = channelBend[flat];
        track.slideOffset = channelSlide[flat];
        track.detune = channelDetune[flat];
        track.lastBendSent = static_cast<int16_t>(0x8000);
        break;
    }
    case 0xCD:
        // The repeat counter lives in the song data behind the repeat count. It is cleared on
        // entry; the jump back in 0xCE lands behind these operands, so repeats do not clear it
        // again.
        src.setWord(p + 2, 0);
        p += 4;
        break;
    case 0xCE: {
        uint32_t v = src.dword(p);
        if (v == 0)
            brokenZmd(p);
        // The offset is measured back from the end of this command to the operands of the repeat
        // start, which is why 0 is refused.
        uint32_t startOperands = p + 4 - v;
        uint16_t count = src.word(startOperands);
        uint16_t counter = src.word(startOperands + 2);
        // A count of 2 plays the passage three times: the counter goes to 1 and to 2 with a jump
        // back each time, then matches and reading goes on.
        if (counter != count) {
            src.setWord(startOperands + 2, static_cast<uint16_t>(counter + 1));
            p = startOperands + 4;
        } else {
            p += 4;
        }
        break;
    }
    case 0xCF: {
        // Non-registered parameter number, high and low, then data entry, high and low. The
        // parameter has to be chosen before its value is sent; operands of 0x80 and up are
        // skipped.
        static const uint8_t kControllers[4] = {0x63, 0x62, 0x06, 0x26};
        for (int i = 0; i < 4; ++i) {
            uint8_t b = src.byte(p++);
            if (b < 0x80)
                putTrackChannelEvent(conv, track, tick, 0xB0, kControllers[i], b);
        }
        break;
    }
    default:
        fprintf(stderr, "(err trk%d [%.2X %.2X %.2X %.2X %.2X %.2X])", track.trackNumber, command,
                peekByte(src, at + 1), peekByte(src, at + 2), peekByte(src, at + 3),
                peekByte(src, at + 4), peekByte(src, at + 5));
        break;
    }
    track.readPos = p;
}
