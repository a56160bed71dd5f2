/*
 * Keeps tempo changes sorted by tick and converts between ticks and milliseconds by finding the
 * segment that holds the value. Changes go in through AddTempo, then Finish must run before any
 * conversion, as it fills the sums the lookups rest on. Each direction has a cursor that moves
 * forward and restarts on an earlier value, so rising queries stay cheap. Conversions write these
 * cursors, so threads must not convert on one map at the same time.
 */
#include "midi/tempo_map.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t ZrTempoMapEndSum = 0x3E7FC17FC1803E8ull;  // no millisecond time reaches it

uint32_t Saturated(uint64_t value) {
    return value < 0xFFFFFFFFull ? uint32_t(value) : 0xFFFFFFFFu;
}

}  // namespace

ZrTempoMap::ZrTempoMap(int32_t size) {
    capacity = size < 4 ? 4 : size;
    entries = static_cast<Entry*>(std::calloc(size_t(capacity), sizeof(Entry)));
    if (!entries)
        capacity = 0;
    Reset();
}

ZrTempoMap::~ZrTempoMap() {
    std::free(entries);
}

bool ZrTempoMap::Grow(int32_t more) {
    auto* grown =
        static_cast<Entry*>(std::realloc(entries, size_t(capacity + more) * sizeof(Entry)));
    if (!grown)
        return false;
    entries = grown;
    capacity += more;
    return true;
}

void ZrTempoMap::Reset() {
    if (capacity > 256) {
        auto* shrunk = static_cast<Entry*>(std::realloc(entries, 256 * sizeof(Entry)));
        if (shrunk) {
            entries = shrunk;
            capacity = 256;
        }
    }
    if (capacity < 1 && !Grow(4))
        return;
    entries[0] = {500000, 0, 0};
    count = 1;
    tickCursor = msCursor = 0;
    lastTick = lastMs = 0;
}

void ZrTempoMap::AddTempo(uint32_t tempo, uint32_t tick) {
    if (count >= capacity && !Grow(128))
        return;
    // The search runs from the end, which is short for changes arriving in order, and entry 0 at
    // tick 0 stops it. With ticks 0, 480 and 960, adding 720 stops at index 1, moves 960 to index
    // 3 and fills index 2.
    int32_t i = count - 1;
    while (i > 0 && entries[i].tick > tick)
        --i;
    if (entries[i].tick == tick) {
        entries[i].tempo = tempo;
        return;
    }
    std::memmove(&entries[i + 2], &entries[i + 1], size_t(count - i - 1) * sizeof(Entry));
    entries[i + 1] = {tempo, tick, 0};
    ++count;
}

void ZrTempoMap::Finish() {
    if (timeBase == 0)
        timeBase = 48;
    // Sums stay undivided, so no rounding builds up. With 480 ticks per quarter note and a change
    // at tick 960 after 500000, the sum is 480000000; divided by 480 x 1000 that is 1000 ms.
    for (int32_t i = 1; i < count; ++i)
        entries[i].sum = entries[i - 1].sum +
                         uint64_t(entries[i - 1].tempo) * (entries[i].tick - entries[i - 1].tick);
    if (entries[count - 1].tick != 0xFFFFFFFF) {
        if (count >= capacity && !Grow(128))
            return;
        entries[count] = {entries[count - 1].tempo, 0xFFFFFFFF, 0};
        ++count;
    }
    entries[count - 1].sum = ZrTempoMapEndSum;
    tickCursor = msCursor = 0;
    lastTick = lastMs = 0;
}

uint64_t ZrTempoMap::SmpteTicksPer100s() const {
    if (!(timeBase & 0x8000) || !(timeBase & 0xFF))
        return 0;
    uint32_t frames = 256 - (timeBase >> 8);
    // Counting over 100 seconds keeps 29.97 a whole number. 0xE728 means 25 frames of 40 ticks:
    // 2500 x 40 = 100000, one tick per millisecond.
    uint32_t framesPer100s = frames == 29 ? 2997 : frames * 100;
    return uint64_t(framesPer100s) * (timeBase & 0xFF);
}

uint32_t ZrTempoMap::TickToMs(uint32_t tick) {
    if (uint64_t rate = SmpteTicksPer100s())
        return Saturated(uint64_t(tick) * 100000 / rate);
    if (tick < lastTick)
        tickCursor = 0;
    lastTick = tick;
    while (tickCursor + 1 < count && entries[tickCursor + 1].tick <= tick)
        ++tickCursor;
    // In a finished map the last entry is the terminal one, so tick 0xFFFFFFFF gives 0. A map
    // holding just its starting entry is exempt.
    if (tickCursor >= count - 1 && count > 1)
        return 0;
    const Entry& e = entries[tickCursor];
    uint64_t base = uint64_t(timeBase ? timeBase : 48) * 1000;
    return Saturated(((uint64_t(tick - e.tick) * e.tempo) + e.sum) / base);
}

uint32_t ZrTempoMap::MsToTick(uint32_t ms) {
    if (uint64_t rate = SmpteTicksPer100s())
        return Saturated(uint64_t(ms) * rate / 100000);
    if (ms < lastMs)
        msCursor = 0;
    lastMs = ms;
    uint64_t c = uint64_t(ms) * (timeBase ? timeBase : 48) * 1000;
    while (msCursor + 1 < count && entries[msCursor + 1].sum <= c)
        ++msCursor;
    const Entry& e = entries[msCursor];
    // Avoids dividing by zero. A zero tempo takes no time, so the answer is the tick where the
    // segment ends.
    if (e.tempo == 0)
        return msCursor + 1 < count ? entries[msCursor + 1].tick : e.tick;
    return Saturated((c - e.sum) / e.tempo + e.tick);
}

ZrTempoMap* ZrTempoMap::Clone() const {
    auto* copy = new ZrTempoMap(capacity);
    if (copy->capacity < count) {
        delete copy;
        return nullptr;
    }
    std::memcpy(copy->entries, entries, size_t(count) * sizeof(Entry));
    copy->count = count;
    copy->timeBase = timeBase;
    copy->format = format;
    copy->macBinary = macBinary;
    copy->damaged = damaged;
    copy->xf = xf;
    return copy;
}
