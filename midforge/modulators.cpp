/*
 * Turns pitch modulation, four controller waves (ARCCs) per track, pitch slides and volume fades
 * into pitch bend and controller events. The phrase and key-on functions set delays, restart flags
 * and start values; `tickModulators` then advances the waves tick by tick once their delays have
 * run out. Offsets and slopes are 16.16 fixed point, so 65536 stands for one unit. A wave is
 * turned or reset after its current value has been used, so those two steps must keep their order.
 * The state lives in `TrackWork`, and the random waves draw from the shared generator, so the
 * order of the draws affects the output.
 */
#include "midforge/modulators.h"

#include "midforge/crt_random.h"
#include "midforge/messages.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/track_notes.h"
#include "midforge/tracked_memory.h"

namespace {

// Modulation arithmetic is signed 32-bit and wraps on overflow.
int32_t wrapMultiply(int32_t a, int32_t b) {
    // Unsigned arithmetic wraps by definition, whereas signed overflow would be undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrapNegate(int32_t a) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// Division toward zero; a divisor of 0 (not valid data) leaves the value alone.
int32_t divide(int32_t a, int32_t b) {
    if (b == 0)
        return a;
    // The lowest 32-bit value divided by -1 does not fit and can trap; negating through unsigned
    // wraps it instead.
    if (b == -1)
        return wrapNegate(a);
    return a / b;
}

int32_t limit(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : value > high ? high : value;
}

bool versionThree() {
    return switchValue('v') > 2;
}

// Thins out the pitch bends to the interval given by -B. Callers advance their offset before
// asking, so a tick without a bend loses no movement.
bool bendDue(const TrackWork& track) {
    return switchValue('b') <= static_cast<int32_t>(track.bendClock);
}

int32_t firstSample(const Conversion& conv, const WavePosition& position) {
    // An empty waveform yields 0 instead of reading whatever lies at its position.
    if (position.end <= position.start)
        return 0;
    return static_cast<int16_t>(conv.source.word(position.current));
}

// Moves a user waveform one sample on; returns true when a new sample was reached.
bool moveWave(WavePosition& position) {
    // `end` is exclusive and samples take 2 bytes, so the last one lies at `end` - 2. With one
    // sample or none there is nowhere to move, and the callers keep their current delta.
    if (position.end <= position.start + 2)
        return false;
    uint32_t last = position.end - 2;
    switch (position.loopKind) {
    case 0:
        if (position.current >= last)
            return false;
        position.current += 2;
        return true;
    case 1:
        position.current = position.current >= last ? position.start : position.current + 2;
        return true;
    default:
        // The other kinds run back and forth. A turn uses up one step without moving, so an end
        // sample is held for a further step: from 100 to 106 the positions are 100, 102, 104, 104,
        // 102, 100, 100, 102.
        if (position.direction >= 0) {
            if (position.current >= last) {
                position.direction = -1;
                return false;
            }
            position.current += 2;
        } else {
            if (position.current <= position.start) {
                position.direction = 1;
                return false;
            }
            position.current -= 2;
        }
        return true;
    }
}

void resetWavePosition(WavePosition& position) {
    position.current = position.start;
    position.direction = 1;
}

// A stage of -1 reads entry 0, and a stage past the end reads the last entry, so a finished
// counter stays within the table.
int stageIndex(int8_t stage, int count) {
    return stage < 0 ? 0 : stage >= count ? count - 1 : stage;
}

// Spreads eight stage delays over a note of length `length` from `base`.
void spreadStageDelays(uint16_t* delays, uint32_t length, uint32_t base) {
    // Whole eighths go into `q`; the remainder is carried in 256ths and adds at most one tick per
    // stage. Length 50 from base 0 gives `q` 6 and remainder 2, so the delays come out as 0, 7,
    // 13, 20, 26, 33, 39 and 46.
    uint32_t q = length / 8;
    uint32_t f = (length % 8) * 64;
    uint32_t acc = (length % 8) * 128;
    delays[0] = static_cast<uint16_t>(base);
    uint32_t previous = base + q;
    if (acc > 255) {
        ++previous;
        acc -= 256;
    }
    delays[1] = static_cast<uint16_t>(previous);
    for (int i = 2; i < 8; ++i) {
        acc += f;
        previous += q;
        if (acc > 255) {
            ++previous;
            acc -= 256;
        }
        delays[i] = static_cast<uint16_t>(previous);
    }
}

// A switch of -1 stretches eight stages over the note and goes on with stage 1, as stage 0 falls
// on `base` itself. A switch of 1 keeps the delays as they are set and just rewinds the stage.
void spreadNoteStages(TrackWork& track, uint32_t length, uint32_t base) {
    if (track.pmSwitch == -1) {
        spreadStageDelays(track.pmDelay, length, base);
        track.pmStage = 1;
    } else if (track.pmSwitch == 1) {
        track.pmStage = track.pmSingleStage == 1 ? -1 : 0;
    }
    for (ArccState& arcc : track.arcc) {
        if (arcc.sw == -1) {
            spreadStageDelays(arcc.delay, length, base);
            arcc.stage = 1;
        } else if (arcc.sw == 1) {
            arcc.stage = arcc.singleStage == 1 ? 0 : 1;
        }
    }
}

void writeController(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t controller,
                     int32_t value) {
    // The sum of several ARCCs can leave the 7-bit range of a data byte, so the value is clamped
    // here, after the adding.
    putTrackChannelEvent(conv, track, tick, 0xB0, controller,
                         static_cast<uint32_t>(limit(value, 0, 127)));
}

void startPitchWave(Conversion& conv, TrackWork& track, uint32_t tick) {
    // While the delay runs the note sounds at its plain bend, so an offset left by the wave before
    // is taken out at once.
    if (track.pmDelay[0] != 0) {
        track.modulationOffset = 0;
        putPitchBend(conv, track, tick, track.bend);
    }
    int32_t depth = track.pmDepth[0];
    int32_t delta = depth;
    if (track.pmWave == 4)
        delta = wrapMultiply(depth, crtRand() % 16383 - 8192);
    if (track.pmWave >= 8) {
        delta = firstSample(conv, track.pmPosition);
        if (versionThree())
            delta = wrapMultiply(delta, depth);
    }
    delta = wrapMultiply(delta, 65536);
    // Waves 0, 2 and 3 need a slope per tick. Depth 64 and period 8 give waves 0 and 3 64 * 65536
    // / 16 = 262144, which is 4 units a tick, and wave 2 gets 8. Wave 1 keeps the full depth as
    // its level.
    if (track.pmWave == 0 || track.pmWave == 3)
        delta = divide(delta, 2 * track.pmPeriod);
    else if (track.pmWave == 2)
        delta = divide(delta, track.pmPeriod);
    else if (track.pmWave > 3 && versionThree())
        delta /= 256;
    track.pmDelta = delta;
    track.pmCounter = 0;
    track.modulationOffset = 0;
    resetWavePosition(track.pmPosition);
    // The tick at which the delay, counted from the start of the note, runs out: a delay of 24
    // with 10 ticks already counted at tick 500 gives 514.
    track.pmStartTick =
        track.pmDelay[0] - static_cast<uint32_t>(static_cast<int32_t>(track.noteTicks)) + tick;
}

// Acts once per request in `pmRestart`. While the switch is off the request stays pending, so
// modulation switched on later still starts afresh.
void restartPitchModulation(Conversion& conv, TrackWork& track, uint32_t tick) {
    if (!track.pmRestart)
        return;
    if (track.pmSwitch != 0) {
        if (track.modulationMode < 0) {
            // With a switch of -1 the first depth goes out at once. Otherwise a delay is bridged
            // with 0 until `tickPitchModulation` sends the depth; without a delay nothing is
            // needed here.
            if (track.pmDelay[0] != 0 || track.pmSwitch == -1)
                writeController(conv, track, tick, 1,
                                track.pmSwitch == -1 ? (track.pmDepth[0] & 0xFF) : 0);
        } else {
            startPitchWave(conv, track, tick);
        }
        track.pmApplied = 0;
        track.pmRestart = 0;
        if (track.pmSingleStage != 1)
            track.pmStage = track.pmSwitch == -1 ? 1 : 0;
        else
            track.pmStage = -1;
    } else {
        track.pmStage = -1;
    }
}

bool arccActive(const ArccState& arcc) {
    // A first depth of -128 also turns the ARCC off; the cast makes 0x80 compare as that signed
    // value.
    return arcc.sw != 0 && arcc.depth[0] != static_cast<int8_t>(0x80);
}

void startArccWave(Conversion& conv, TrackWork& track, uint32_t tick, ArccState& arcc) {
    int32_t depth = arcc.depth[0];
    int32_t delta = depth;
    if (arcc.wave == 4)
        delta = depth * (crtRand() % 128);
    if (arcc.wave == 1)
        delta = depth <= 0 ? depth : 0;
    if (arcc.wave >= 8) {
        delta = firstSample(conv, arcc.position);
        if (versionThree())
            delta = wrapMultiply(delta, depth);
    }
    delta = wrapMultiply(delta, 65536);
    // Waves 0 and 3 cross the depth in 4 periods and wave 2 in 2 periods: depth 64 and period 8
    // give slopes of 2 and 4 units a tick.
    if (arcc.wave == 0 || arcc.wave == 3) {
        delta = divide(divide(delta, 2), arcc.period) / 2;
    } else if (arcc.wave == 2) {
        delta = divide(delta, arcc.period) / 2;
    } else if (arcc.wave >= 4 && versionThree()) {
        delta /= 32;
    }
    arcc.delta = delta;
    // In wave mode the opening value already includes a negative depth: base 100 starts at 80 with
    // depth -20, but at 100 with depth 20.
    if (arcc.stageMode == -1)
        writeController(conv, track, tick, arcc.controller, arcc.resetValue);
    else
        writeController(conv, track, tick, arcc.controller, arcc.base + (depth < 0 ? depth : 0));
    arcc.value = wrapMultiply(arcc.resetValue, 65536);
    arcc.direction = 1;
    arcc.counter = 0;
    resetWavePosition(arcc.position);
    arcc.envOffset = 0;
    arcc.envCount = 0;
    arcc.restartCount = 0;
    // `collectArccValue` tests for exactly this tick to load the wave's start value.
    arcc.nextTick =
        arcc.delay[0] - static_cast<uint32_t>(static_cast<int32_t>(track.noteTicks)) + tick;
}

void restartArcc(Conversion& conv, TrackWork& track, uint32_t tick, ArccState& arcc) {
    if (!arccActive(arcc))
        return;
    if (arcc.stageMode == -1) {
        writeController(conv, track, tick, arcc.controller, arcc.depth[0]);
        // The staged mode has written its first depth, so the request (flag 4) is done. The wave
        // mode below leaves flag 4 set, because `collectArccValue` needs it when the delay ends;
        // `stepArccWave` clears it afterwards.
        arcc.flags &= static_cast<uint8_t>(~5);
    } else {
        startArccWave(conv, track, tick, arcc);
        arcc.flags &= static_cast<uint8_t>(~1);
    }
    arcc.stage = (arcc.sw == 1 && arcc.singleStage == 1) ? 1 : 0;
}

// Controller values collected from the ARCCs in one step, summed per controller.
struct ControllerCollection {
    // 0xFF marks a free slot; it cannot clash with a controller number, which has 7 bits.
    uint8_t controller[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    int32_t sum[4] = {0, 0, 0, 0};

    void add(int k, uint8_t number, int32_t value) {
        // Prefers the slot that already holds this controller, then slot `k`, then the first free
        // one. Two ARCCs on controller 11 thus share one sum and produce one event instead of
        // overriding each other.
        int slot = -1;
        for (int i = 0; i < 4 && slot < 0; ++i)
            if (controller[i] == number)
                slot = i;
        if (slot < 0 && controller[k] == 0xFF)
            slot = k;
        for (int i = 0; i < 4 && slot < 0; ++i)
            if (controller[i] == 0xFF)
                slot = i;
        if (slot < 0)
            return;
        controller[slot] = number;
        sum[slot] = wrapAdd(sum[slot], value);
    }

    void write(Conversion& conv, TrackWork& track, uint32_t tick) {
        for (int i = 0; i < 4; ++i) {
            if (controller[i] == 0xFF)
                continue;
            for (int j = i + 1; j < 4; ++j) {
                if (controller[j] != controller[i])
                    continue;
                sum[i] = wrapAdd(sum[i], sum[j]);
                controller[j] = 0xFF;
            }
            writeController(conv, track, tick, controller[i], sum[i]);
        }
    }
};

int32_t arccStartValue(const ArccState& arcc) {
    // Values are subtracted from `base`, so a negative depth starts at its positive size: depth
    // -20 gives 20.0, and base 100 then yields 80.
    return arcc.depth[0] <= 0 ? wrapNegate(wrapMultiply(arcc.depth[0], 65536)) : 0;
}

void collectArccValue(const Conversion&, uint32_t tick, ArccState& arcc, int k,
                      ControllerCollection& collection) {
    // A restart falls on the exact tick the delay ends, and needs a pending request (4), the
    // restart-per-note flag (0x80) or a restart count that has reached `restartEvery`.
    bool restart =
        arcc.nextTick == tick && ((arcc.flags & 0x84) != 0 ||
                                  (!(arcc.flags & 0x80) && arcc.restartCount == arcc.restartEvery));
    if (restart) {
        ++arcc.restartCount;
        if (arcc.wave < 4)
            arcc.value = arccStartValue(arcc);
    }
    // Waves 0, 2 and 3 add up a slope, while 1 and 4 take the delta as a level. The others negate
    // it, because the subtraction from `base` below turns the sign round again.
    if (arcc.wave == 0 || arcc.wave == 2 || arcc.wave == 3)
        arcc.value = wrapAdd(arcc.value, arcc.delta);
    else if (arcc.wave == 1 || arcc.wave == 4)
        arcc.value = arcc.delta;
    else
        arcc.value = wrapNegate(arcc.delta);
    int32_t value = arcc.invert ? wrapNegate(arcc.value) : arcc.value;
    // Base 100, depth 20 and period 5 on wave 0 without inversion give a slope of 1.0, so the
    // output runs 99, 98 and on down to 80 in 20 steps.
    collection.add(k, arcc.controller, limit(arcc.base - value / 65536, 0, 127));
}

// Prepares the next step and so must follow `collectArccValue`: resetting wave 0 beforehand would
// lose the last value of the period.
void stepArccWave(const Conversion& conv, ArccState& arcc) {
    ++arcc.counter;
    arcc.flags = static_cast<uint8_t>((arcc.flags | 1) & ~4);
    // Flag 2 lets the depth itself drift by `envStep` per `envPeriod` steps; a limit of 0 means it
    // goes on without end. The drift is held to -128 to 127 in 16.16.
    if ((arcc.flags & 2) && (arcc.envLimit == 0 || arcc.envCount < arcc.envLimit)) {
        arcc.envOffset =
            limit(wrapAdd(arcc.envOffset, divide(arcc.envStep * 65536, arcc.envPeriod)), -0x800000,
                  0x7F0000);
        ++arcc.envCount;
    }
    int32_t swing = wrapAdd(wrapMultiply(arcc.depth[0], 65536), arcc.envOffset);
    int32_t period = arcc.period;
    switch (arcc.wave) {
    case 0:
        // The sawtooth returns to its starting value at the end of each period.
        if (arcc.counter == 4 * period) {
            arcc.counter = 0;
            arcc.value = arccStartValue(arcc);
        }
        break;
    case 1:
        // The square wave adds the swing and then takes it off again: depth 20 without drift
        // alternates between 0 and 20, each held for 2 periods.
        if (arcc.counter == 2 * period) {
            arcc.counter = 0;
            arcc.delta = arcc.direction >= 0 ? wrapAdd(arcc.delta, swing)
                                             : wrapAdd(arcc.delta, wrapNegate(swing));
            arcc.direction = static_cast<int8_t>(arcc.direction >= 0 ? -1 : 1);
        }
        break;
    case 2:
        // The way back mirrors the slope. At the start of the next cycle the slope is worked out
        // anew from the swing, which is where a drifted depth takes effect.
        if (arcc.counter == 2 * period) {
            arcc.counter = 0;
            arcc.delta = arcc.direction >= 0 ? wrapNegate(arcc.delta) : divide(swing, 2 * period);
            arcc.direction = static_cast<int8_t>(arcc.direction >= 0 ? -1 : 1);
        }
        break;
    case 3:
        // A single ramp: after 4 periods the slope becomes 0 and the value reached is held.
        if (arcc.counter == 4 * period)
            arcc.delta = 0;
        break;
    case 4:
        // The counter is not reset here, so once a period has passed each step draws a new random
        // level until a restart.
        if (arcc.counter >= period) {
            int32_t delta = wrapMultiply(swing, crtRand() % 128);
            if (versionThree())
                delta /= 32;
            arcc.delta = limit(delta, 0, 0x7F0000);
        }
        break;
    default:
        if (arcc.wave < 8)
            break;
        // ARCCs with flag 0x10 move one sample at each step and ignore the period, since their
        // steps come from notes and not from ticks.
        if (arcc.counter == period || (arcc.flags & 0x10)) {
            arcc.counter = 0;
            if (moveWave(arcc.position)) {
                int32_t delta = wrapMultiply(
                    static_cast<int16_t>(conv.source.word(arcc.position.current)), 65536);
                if (versionThree())
                    delta = wrapMultiply(arcc.envOffset / 65536 + arcc.depth[0], delta / 32);
                else if (arcc.depth[0] < 0)
                    delta = wrapNegate(delta);
                arcc.delta = delta;
            }
        }
        break;
    }
}

void tickPitchModulation(Conversion& conv, TrackWork& track, uint32_t tick) {
    if (track.pmSwitch == 0 || !track.pmArmed)
        return;
    if (track.modulationMode == -1) {
        int stage = stageIndex(track.pmStage, 8);
        // The stage is sent when the note's tick count equals its delay. A stage of -1 reads the
        // first entry and does not advance, which gives a single delayed depth.
        if (track.pmDelay[stage] == static_cast<uint16_t>(track.noteTicks)) {
            writeController(conv, track, tick, 1, track.pmDepth[stage] & 0xFF);
            if (track.pmStage >= 0 && track.pmStage < 8)
                ++track.pmStage;
        }
        track.pmApplied = 1;
        return;
    }
    // The signed difference keeps the comparison right when the delay arithmetic wraps around 32
    // bits.
    if (static_cast<int32_t>(tick - track.pmStartTick) < 0)
        return;
    uint16_t wave = track.pmWave;
    if (wave == 0 || wave == 2 || wave == 3)
        track.modulationOffset = wrapAdd(track.modulationOffset, track.pmDelta);
    else
        track.modulationOffset = track.pmDelta;
    if (bendDue(track))
        putPitchBend(conv, track, tick, track.bend);
    track.pmApplied = 1;
    ++track.pmCounter;
    int32_t period = track.pmPeriod;
    switch (wave) {
    case 0:
        // The first ramp starts at 0 and lasts one period, later ones start at the far side and
        // last two: slope 4 and period 8 climb to 32, jump to -32 and climb for 16 ticks.
        if (track.pmCounter == period) {
            track.pmCounter = -period;
            track.modulationOffset = wrapNegate(track.modulationOffset);
        }
        break;
    case 1:
        if (track.pmCounter == 2 * period) {
            track.pmCounter = 0;
            track.pmDelta = wrapNegate(track.pmDelta);
        }
        break;
    case 2:
        // The first leg lasts one period and later legs two: slope 8 and period 8 run from 0 to
        // 64, then down to -64 and up again.
        if (track.pmCounter == period) {
            track.pmCounter = -period;
            track.pmDelta = wrapNegate(track.pmDelta);
        }
        break;
    case 3:
        // The ramp stops after one period, at half the depth, and the offset stays there.
        if (track.pmCounter == period)
            track.pmDelta = 0;
        break;
    case 4:
        // As with the ARCCs, the counter runs on, so after one period a new value is drawn on each
        // tick. The result is held to -8192 to 8191 in 16.16, the span of a 14-bit pitch bend.
        if (track.pmCounter >= period) {
            int32_t delta =
                wrapMultiply(wrapAdd((crtRand() % 16383) * 65536, -0x20000000), track.pmDepth[0]);
            if (versionThree())
                delta /= 256;
            track.pmDelta = limit(delta, -0x20000000, 0x1FFF0000);
        }
        break;
    default:
        if (wave < 8)
            break;
        if (track.pmCounter == period) {
            track.pmCounter = 0;
            if (moveWave(track.pmPosition)) {
                int32_t delta = wrapMultiply(
                    static_cast<int16_t>(conv.source.word(track.pmPosition.current)), 65536);
                if (versionThree())
                    delta /= 256;
                else if (track.pmDepth[0] < 0)
                    delta = wrapNegate(delta);
                track.pmDelta = delta;
            }
        }
        break;
    }
}

void tickArccs(Conversion& conv, TrackWork& track, uint32_t tick) {
    if (!track.arArmed)
        return;
    ControllerCollection collection;
    for (int k = 0; k < 4; ++k) {
        ArccState& arcc = track.arcc[k];
        // ARCCs with flag 0x10 are stepped by `stepArccsAtKeyOn`; advancing them here as well
        // would move them twice.
        if (!arccActive(arcc) || (arcc.flags & 0x10))
            continue;
        if (arcc.stageMode == -1) {
            // The delay index may reach 8 while the depth index stops at 7, so the two are clamped
            // separately.
            int stage = stageIndex(arcc.stage, 9);
            if (arcc.delay[stage] != static_cast<uint16_t>(track.noteTicks))
                continue;
            int32_t value = arcc.depth[0];
            if (arcc.singleStage != 1) {
                value = arcc.depth[stageIndex(arcc.stage, 8)];
                if (arcc.stage < 8)
                    ++arcc.stage;
            }
            if (arcc.sw != 1)
                arcc.flags = static_cast<uint8_t>((arcc.flags & ~4) | 1);
            collection.add(k, arcc.controller, value);
        } else if (static_cast<int32_t>(tick - arcc.nextTick) >= 0) {
            collectArccValue(conv, tick, arcc, k, collection);
            stepArccWave(conv, arcc);
        }
    }
    collection.write(conv, track, tick);
}

void tickSlides(Conversion& conv, TrackWork& track, uint32_t tick) {
    int32_t ticks = track.bendTicks;
    // Steps on `slideLength` ticks from the delay on: delay 4 and length 8 cover ticks 4 to 11,
    // after which the offset stays where it is.
    if (track.slideRun != 0 && ticks >= track.slideDelay &&
        ticks < static_cast<int32_t>(track.slideDelay) + static_cast<int16_t>(track.slideLength)) {
        track.slideOffset = wrapAdd(track.slideOffset, track.slideStep);
        if (bendDue(track))
            putPitchBend(conv, track, tick, track.bend);
    }
    // Bit 0 turns the auto bend on, and bit 7 holds it back until `restartModulatorsAtPhrase`
    // clears it. It uses the same step and offset as the slide above.
    if ((track.autoBendFlags & 0x81) == 1 && ticks >= track.autoBendDelay &&
        ticks < static_cast<int32_t>(track.autoBendDelay) + track.autoBendLength) {
        track.slideOffset = wrapAdd(track.slideOffset, track.slideStep);
        if (bendDue(track))
            putPitchBend(conv, track, tick, track.bend);
    }
}

}  // namespace

// User waveforms are numbered from 8 up, behind the built-in shapes, so number 0 becomes wave 8,
// and the error message shows that shifted number. The position starts on the first sample, with
// `end` just past the last.
uint16_t selectUserWave(Conversion& conv, uint16_t number, WavePosition& position) {
    uint16_t wave = static_cast<uint16_t>(number + 8u);
    uint8_t slot = conv.waves->slotOf[number & 0x7FFF];
    if (slot == 255)
        fatal(9, MSG_UNKNOWN_WAVE, static_cast<int>(wave));
    const WaveSlot& w = conv.waves->slots[slot];
    position.start = w.dataPos;
    position.current = w.dataPos;
    position.end = w.dataPos + w.sampleCount * 2;
    position.loopKind = w.loopKind;
    position.direction = 1;
    return wave;
}

// Starts a phrase. The spread may put 0 into the first delays, so the saved ones are restored
// after it, and before the pitch restart that derives its start tick from them.
void restartModulatorsAtPhrase(Conversion& conv, TrackWork& track, uint32_t tick, uint16_t step) {
    spreadNoteStages(track, step, 0);
    track.detune = 0;
    track.pmDelay[0] = track.pmDelaySaved;
    track.pmRestart = 1;
    for (ArccState& arcc : track.arcc) {
        arcc.delay[0] = arcc.delaySaved[0];
        // The ARCCs are just flagged here; `stepArccsAtKeyOn` carries out the restart.
        arcc.flags |= 4;
    }
    track.autoBendFlags &= 0x7F;
    if (track.bend != track.lastBendSent)
        putPitchBend(conv, track, tick, track.bend);
    track.pmArmed = 1;
    track.arArmed = 1;
    restartPitchModulation(conv, track, tick);
}

// Pitch modulation restarts on the next note in any case, but an ARCC just when flag 0x80 asks for
// it; the others run on across notes.
void markModulatorsForNextNote(TrackWork& track) {
    track.pmRestart = 1;
    for (ArccState& arcc : track.arcc)
        if (arcc.flags & 0x80)
            arcc.flags |= 4;
}

// Restarts the flagged ARCCs and steps those driven by notes. On a rest, a restart needs flag 0x20
// and a step flag 0x08; on a note, a pending restart is enough and a step needs flag 0x10. An ARCC
// that restarts is not stepped as well.
void stepArccsAtKeyOn(Conversion& conv, TrackWork& track, uint32_t tick, bool isRest) {
    ControllerCollection collection;
    for (int k = 0; k < 4; ++k) {
        ArccState& arcc = track.arcc[k];
        if (!arccActive(arcc))
            continue;
        if (arcc.flags & 0x80)
            arcc.flags |= 4;
        bool restartHere = !isRest || (arcc.flags & 0x20);
        if ((arcc.flags & 4) && restartHere) {
            restartArcc(conv, track, tick, arcc);
        } else if ((isRest && (arcc.flags & 0x08)) || (!isRest && (arcc.flags & 0x10))) {
            collectArccValue(conv, tick, arcc, k, collection);
            stepArccWave(conv, arcc);
        }
    }
    collection.write(conv, track, tick);
}

void continuePhraseModulators(Conversion& conv, TrackWork& track, uint32_t tick, uint16_t step) {
    if (track.pmArmed || track.arArmed) {
        // Counting from the ticks already elapsed puts the new stages ahead of the note: after 48
        // ticks, a step of 48 places them at 48, 54 and so on to 90.
        spreadNoteStages(track, step, static_cast<uint32_t>(static_cast<int32_t>(track.noteTicks)));
        restartPitchModulation(conv, track, tick);
    }
    // Within a phrase a pending restart also needs flag 0x40; otherwise it stays pending.
    for (ArccState& arcc : track.arcc)
        if ((arcc.flags & 4) && (arcc.flags & 0x40))
            restartArcc(conv, track, tick, arcc);
}

// Works out over how many ticks the bend runs. For a note of 48 and a delay of 12, a setting of 0
// gives the remaining 36 ticks, and -6 stops 6 ticks before the end, which gives 30. If that
// leaves nothing, the negative setting is ignored.
void setupAutoBend(TrackWork& track, int32_t noteLength) {
    int32_t length;
    int32_t setting = track.autoBendLengthSetting;
    int32_t delay = track.autoBendDelay;
    if (setting > 0) {
        length = setting;
    } else if (setting == 0) {
        length = noteLength - delay;
        if (length == 0)
            length = noteLength != 0 ? noteLength : 1;
    } else {
        length = setting - delay + noteLength;
        if (length <= 0)
            length = noteLength - delay;
    }
    track.autoBendLength = length;
    // Spreads the distance evenly: 72 units over 36 ticks make 2.0 a tick. A length of 0 gives no
    // movement.
    track.slideStep =
        length != 0 ? divide(wrapMultiply(track.autoBendTarget - track.bend, 65536), length) : 0;
    track.slideOffset = 0;
}

// Keep this order: it fixes the order of events within a tick and of the random draws, pitch
// modulation before the ARCCs.
void tickModulators(Conversion& conv, TrackWork& track, uint32_t tick) {
    tickPitchModulation(conv, track, tick);
    tickArccs(conv, track, tick);
    tickSlides(conv, track, tick);
}

void tickFades(Conversion& conv, TrackWork& track, uint32_t tick) {
    if (track.trackFadeSpeed != 0 && track.volume > 0) {
        // 64 bits let the level fall below 0 or rise above the maximum without wrapping, which the
        // two tests below depend on.
        int64_t level = static_cast<int64_t>(track.trackFadeLevel) - track.trackFadeSpeed;
        // A positive speed fades out. Reaching exactly 0 is not yet the end: level 0x800000 at
        // speed 0x10000 is 0 after 128 ticks, and the next tick finishes the fade.
        if (track.trackFadeSpeed > 0 && level < 0) {
            track.trackFadeLevel = 0;
            track.trackFadeSpeed = 0;
            if (track.fadeTarget == 0) {
                // The track ends: held and tied notes are released with the others.
                releaseSoundingNotes(conv, track, tick);
                track.trackStatus = kTrackEnded;
            }
        } else if (track.trackFadeSpeed < 0 && level > 0x800000) {
            track.trackFadeLevel = 0x800000;
            track.trackFadeSpeed = 0;
        } else {
            track.trackFadeLevel = static_cast<uint32_t>(level);
        }
        // Sent after the level has changed, so the volume can reflect it. A song fade is handled
        // in the other branch, so a track with a fade of its own still gets one volume event per
        // tick.
        putVolume(conv, track, tick, static_cast<uint8_t>(track.volume));
    } else if (conv.song.fadeSpeed != 0 && track.volume > 0) {
        putVolume(conv, track, tick, static_cast<uint8_t>(track.volume));
    }
}
