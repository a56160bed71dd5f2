// The work record of one track: read position, step and gate counters,
// sixteen note slots, the performance settings the track commands change and
// the state of the modulators.
#pragma once

#include <stdint.h>

struct TrackInfo;
struct TrackExtra;

// Position inside a user waveform's sample list (offsets into the source).
struct WavePosition {
    uint32_t start;
    uint32_t current;
    uint32_t end;  // position after the last sample
    uint8_t loopKind;
    int8_t direction;
};

// One assignable real-time controller (ARCC).
struct ArccState {
    int8_t sw;
    int8_t swSaved;
    int8_t stageMode;  // -1 stage table, 0 waveform
    uint8_t singleStage;
    int8_t depth[8];
    uint16_t delay[9];
    uint16_t delaySaved[9];
    uint8_t controller;
    int8_t base;
    int8_t resetValue;
    uint8_t invert;
    uint16_t wave;
    int16_t period;
    int32_t counter;
    int32_t value;
    int32_t delta;
    uint32_t nextTick;
    int8_t stage;
    int8_t direction;
    WavePosition position;
    int8_t envStep;
    int16_t envPeriod;
    uint16_t envLimit;
    uint16_t envCount;
    int32_t envOffset;
    uint8_t flags;
    uint16_t restartCount;
    uint16_t restartEvery;
};

struct KeySplitEntry {
    uint16_t lowest;
    uint16_t highest;
    uint16_t bank;
    uint16_t program;
};

enum : uint16_t {
    kTrackRunning = 0,
    kTrackSignalPending = 0x40,
    kTrackWaiting = 0x42,
    kTrackEnded = 0x81,
};

enum : int16_t {
    kGateTie = -32768,
    kGateHeld = -1,
    kGateChord = -2,
};

// What a track had written when it met "[do]". With -L0 the loop body is
// dropped from the output, and at "[loop]" the track goes back to this state
// of its writers and notes.
struct LoopStartState {
    uint16_t channel;
    uint8_t controllers[129];  // the channel's row of the controller cache
    int16_t lastBendSent;
    uint8_t lastBankMsb;
    uint8_t lastBankLsb;
    uint16_t lastProgram;
    int8_t slotNote[16];
    uint8_t slotVelocity[16];
    int16_t slotGate[16];
    int8_t soundingCount;
    uint8_t lastNote;
    int8_t volume;
    uint8_t pan;
    int8_t bendRange;
    uint32_t tick;               // of the "[do]"
    uint32_t conductorSequence;  // of the first conductor event written after it
    uint16_t timeSignature;      // the song's
    uint32_t markers;            // the track's section marker records
};

struct TrackWork {
    uint16_t trackNumber;

    // Reading and timing.
    uint32_t trackStart;
    uint32_t readPos;
    int16_t stepCounter;
    uint16_t trackStatus;
    uint8_t keyOffMode;
    uint8_t tickDivider;
    uint8_t dividerCount;
    uint8_t growthCheckCount;
    uint16_t trackAssign;
    uint16_t trackChannel;
    uint32_t lastEventTick;
    uint8_t runningStatus;
    int16_t noteTicks;
    int16_t bendTicks;
    uint8_t bendClock;

    // Note slots.
    int8_t slotNote[16];
    uint8_t slotVelocity[16];
    int16_t slotGate[16];
    int8_t soundingCount;
    uint8_t lastNote;

    // Performance settings.
    int8_t transpose;
    int8_t velocity;
    int8_t volume;
    uint8_t volumeStep;
    uint8_t pan;
    int8_t bendRange;
    int16_t bend;
    int16_t detune;
    int16_t lastBendSent;
    uint8_t portaMode;
    uint16_t portaDelay;
    uint16_t portaLength;
    uint16_t slideDelay;
    uint16_t slideLength;
    uint16_t lastSlideLength;
    int8_t slideRun;
    int32_t slideStep;
    int8_t slideMode;
    int32_t slideOffset;
    uint8_t legatoBend;
    uint8_t keySplitOn;
    KeySplitEntry keySplit[8];
    uint8_t lastBankMsb;
    uint8_t lastBankLsb;
    uint16_t lastProgram;
    uint8_t exclusiveId[3];
    uint8_t effectDepth[5];
    int16_t trackFadeSpeed;
    uint32_t trackFadeLevel;
    uint8_t fadeTarget;

    // Loops and jumps.
    uint8_t loopCount;
    uint32_t doPos;
    uint32_t doWritePos;
    uint32_t doDelta;
    LoopStartState doState;
    // The ticks of the loop bodies dropped so far: the track's events lie
    // this much earlier in the file than the tick they were met at.
    uint32_t droppedTicks;
    bool hasSegno;
    uint32_t segnoPos;
    bool hasReturn;
    uint32_t returnPos;

    // MIDI data passed through by the raw-data command.
    uint8_t rawStatus;
    uint8_t rawCount;
    uint8_t rawBuffer[256];

    // Pitch modulation.
    int8_t pmSwitch;
    int8_t pmSwitchSaved;
    int8_t modulationMode;
    uint8_t pmSingleStage;
    int16_t pmDepth[8];
    uint16_t pmDelay[9];
    uint16_t pmDelaySaved;
    uint16_t pmWave;
    int16_t pmPeriod;
    int32_t pmCounter;
    int32_t modulationOffset;
    int32_t pmDelta;
    uint32_t pmStartTick;
    int8_t pmStage;
    uint8_t pmApplied;
    uint8_t pmRestart;
    WavePosition pmPosition;

    ArccState arcc[4];

    // Auto bend.
    uint8_t autoBendFlags;
    uint16_t autoBendDelay;
    int32_t autoBendLength;
    int16_t autoBendLengthSetting;
    int16_t autoBendTarget;

    uint8_t pmArmed;
    uint8_t arArmed;
};

// Sets every field to its initial value from the track's table entry.
void initTrackWork(TrackWork& track, uint16_t trackNumber, const TrackInfo& info);

// Value of the 17-step table for 0x80..0x90 (volume and velocity steps).
uint8_t stepTableValue(uint32_t step);
