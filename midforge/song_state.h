// The song-wide state of one conversion and the records read from the ZMD
// header and track table.
#pragma once

#include <stdint.h>

#include "midforge/track_buffer.h"
#include "midforge/track_work.h"
#include "midforge/zmd_source.h"

struct SongState {
    uint16_t timeSignature;  // high byte numerator, low byte denominator as a note value
    uint16_t timebase;       // ticks per whole note
    uint16_t tempo;          // quarter notes per minute; 0xFFFF until set
    uint16_t timerValue;
    uint32_t ticksPerMeasure;
    int16_t fadeSpeed;
    uint32_t fadeLevel;  // 0x800000 = full
    uint8_t endOnFade;   // 128: the song goes on after a fade; 0: every track ends
    uint16_t loopMaster;
    uint8_t portMetaFlag;
};

struct ZmdHeader {
    bool hasCommon;
    uint32_t commonPos;
    bool hasTrackTable;
    uint32_t trackTablePos;
    uint16_t keySignature;
};

struct TrackInfo {
    uint8_t status;
    uint8_t keyOffMode;
    uint8_t tickDivider;
    uint16_t assign;
    uint16_t channel;
    uint32_t dataPos;
    bool hasExtra;
};

struct TrackExtra {
    uint32_t values[3];
    uint32_t commentPos;  // the comment's length word
};

// A tempo, key or time signature event that a track writes into the conductor
// track. They are kept until every track is interpreted: a loop body that -L0
// drops takes its events back, and the events the track writes after it come
// earlier by the body's length, so that they no longer arrive in tick order.
struct ConductorEvent {
    uint32_t tick;      // in the file's time
    uint32_t sequence;  // order of writing
    uint16_t track;
    uint8_t length;
    uint8_t bytes[7];
    // The song's tempo and timer value once the event is written.
    uint16_t tempo;
    uint16_t timerValue;
};

// A section marker met while interpreting ("[!]" kind 1, "[@]" kind 2, 0 used).
struct SectionMarker {
    uint32_t tick;
    uint16_t track;
    uint8_t kind;
};

enum : uint16_t {
    kAssignUnused = 0x7FFF,
    kAssignDefaultPort = 0xFFFF,
    kAssignMidiPortA = 0x8000,
};

// Waveforms defined by the common area, read by the modulators.
struct WaveSlot {
    uint32_t dataPos;
    uint32_t sampleCount;
    uint8_t loopKind;
    uint32_t loopStart;
    uint32_t loopEnd;
    uint32_t value;
    char* comment;
};

struct WaveRegistry {
    uint8_t slotOf[32768];  // 255 = undefined
    uint32_t count;
    WaveSlot slots[255];
};

// Everything one conversion works on; created by convertZmd, freed with it.
struct Conversion {
    ZmdSource source;
    SongState song;
    ZmdHeader header;
    uint8_t defaultMidiPort;
    WaveRegistry* waves;

    uint16_t trackCount;  // N; chunks 0..N
    TrackInfo* ti;        // 1..N
    TrackExtra* tx;       // 1..N
    TrackBuffer* chunks;  // 0..N
    TrackWork* twall;     // 0..N

    SectionMarker* markers;
    uint32_t markerCount;
    uint32_t markerCapacity;

    ConductorEvent* conductorEvents;
    uint32_t conductorEventCount;
    uint32_t conductorEventCapacity;
    uint32_t conductorSequence;

    uint32_t startTick;
    // The song's tempo and timer value when the tracks start.
    uint16_t startTempo;
    uint16_t startTimerValue;
    int32_t conductorPendingDelta;
    uint8_t channelPrepared[256];
};
