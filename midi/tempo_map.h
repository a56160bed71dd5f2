// A MIDI song's tempo map: converts between ticks and milliseconds.
#pragma once

#include <cstdint>

class ZrTempoMap {
public:
    struct Entry {
        uint32_t tempo;  // microseconds per quarter note
        uint32_t tick;   // absolute tick where it starts
        uint64_t sum;    // tempo x ticks of all earlier segments
    };

    explicit ZrTempoMap(int32_t size = 512);
    virtual ~ZrTempoMap();
    ZrTempoMap(const ZrTempoMap&) = delete;
    ZrTempoMap& operator=(const ZrTempoMap&) = delete;

    // Adds a tempo change at tick; a change at a tick already in the map
    // replaces it.
    void AddTempo(uint32_t tempo, uint32_t tick);
    // Computes the running sums and appends the terminal entry.
    void Finish();
    // Times beyond 32 bits give 0xFFFFFFFF. With bit 15 of the time base set
    // (SMPTE time) the tempo entries are not used: the high byte is minus the
    // frames per second (29 meaning 29.97), the low byte the ticks per frame.
    uint32_t TickToMs(uint32_t tick);
    uint32_t MsToTick(uint32_t ms);
    // A new map with the entries, time base and flags; the caller deletes it.
    ZrTempoMap* Clone() const;
    // Back to one entry of 500000 at tick 0.
    void Reset();

    int32_t Count() const { return count; }
    const Entry& At(int32_t index) const { return entries[index]; }

    uint16_t timeBase = 0;  // ticks per quarter note (48 when the header gives 0), or SMPTE
    uint16_t format = 255;  // 0, 1, 2, 7 (RIFF MIDS stream), 255 none
    uint8_t macBinary = 0;
    uint8_t damaged = 0;
    uint8_t xf = 0;

protected:
    bool Grow(int32_t more);
    // Ticks per 100 seconds of an SMPTE time base; 0 for ticks per quarter note.
    uint64_t SmpteTicksPer100s() const;

    int32_t capacity = 0;
    int32_t count = 0;
    Entry* entries = nullptr;
    int32_t tickCursor = 0;
    uint32_t lastTick = 0;
    int32_t msCursor = 0;
    uint32_t lastMs = 0;
};
