/*
 * Holds a player's position and state for other threads and copies both into an attached mapping.
 * SetPosition also turns the time into an index into the MIDI event list, folding times beyond the
 * loop end back into the loop first. The lock keeps a mapping from being released while another
 * call writes through it. The play limits at the end are a separate process-wide record with its
 * own mutex, clamped when it is set.
 */
#include "playback/play_status.h"

#include <mutex>

#include "midi/midi_event.h"
#include "playback/status_mapping.h"

ZrPlayStatus::ZrPlayStatus() {
    InitializeCriticalSection(&lock);
}

ZrPlayStatus::~ZrPlayStatus() {
    // Takes no lock, so no other thread may still be using the block.
    if (ZrStatusMapping* held = mapping.exchange(nullptr))
        held->Release();
    DeleteCriticalSection(&lock);
}

void ZrPlayStatus::SetMapping(ZrStatusMapping* value) {
    EnterCriticalSection(&lock);
    ZrStatusMapping* old = mapping;
    if (value != old) {
        if (value)
            value->AddRef();
        mapping = value;
        if (old)
            old->Release();
    }
    LeaveCriticalSection(&lock);
}

void ZrPlayStatus::SetState(int32_t value) {
    state = value;
    if (!mapping)
        return;
    EnterCriticalSection(&lock);
    // Read again under the lock, since the mapping may have been detached after the test above.
    if (ZrStatusMapping* held = mapping)
        held->WriteState(value);
    LeaveCriticalSection(&lock);
}

void ZrPlayStatus::MirrorState() {
    if (!mapping)
        return;
    // Read under the lock: a SetState that stores its state after this read
    // writes the mapping after this, so the newest state is what remains.
    EnterCriticalSection(&lock);
    if (ZrStatusMapping* held = mapping)
        held->WriteState(state.load());
    LeaveCriticalSection(&lock);
}

void ZrPlayStatus::SetPosition(uint32_t ms) {
    position = ms;
    if (mapping) {
        EnterCriticalSection(&lock);
        if (ZrStatusMapping* held = mapping)
            held->WritePosition(ms);
        LeaveCriticalSection(&lock);
    }
    if (!events)
        return;
    EnterCriticalSection(&lock);
    uint32_t at = ms;
    if (loopIndex >= 0 && loopIndex < eventCount && at > loopEnd) {
        uint32_t loopStart = events[loopIndex].time;
        // Stepping back by the loop length while beyond the loop end lands in
        // (loop start, loop end]; done in one step. An empty loop, or a loop
        // event at or after the loop end, is never wrapped: stepping would
        // never leave it.
        if (loopStart < loopEnd) {
            // With a loop from 1000 to 5000, a time of 14000 is 9000 past the end; 9000 % 4000
            // leaves 1000, giving 2000. A time of 13000 leaves 0 and gives the loop end, 5000.
            uint32_t past = (at - loopEnd) % (loopEnd - loopStart);
            at = past ? loopStart + past : loopEnd;
        }
    }
    int32_t result = 0;
    if (eventCount > 0) {
        // The search needs events sorted by time. high starts one past the last event, so a time
        // behind them all yields eventCount, which is not a valid index.
        int32_t low = 0, high = eventCount, probe = 0;
        bool exact = false;
        while (low <= high) {
            probe = (low + high) / 2;
            if (probe >= eventCount)
                break;
            uint32_t t = events[probe].time;
            if (t == at) {
                exact = true;
                break;
            }
            if (at < t)
                high = probe - 1;
            else
                low = probe + 1;
        }
        result = probe;
        // Without an exact hit, steps back to the last event before the time; a time before the
        // first event gives 0.
        if (!exact && probe < eventCount)
            while (result > 0 && events[result].time > at)
                --result;
    }
    eventIndex = result;
    LeaveCriticalSection(&lock);
}

void ZrPlayStatus::ClearEvents() {
    EnterCriticalSection(&lock);
    events = nullptr;
    eventCount = 0;
    eventIndex = 0;
    loopIndex = -1;
    lyricEvents = nullptr;
    lyricCount = 0;
    for (auto& b : midiInfo)
        b = 0;
    LeaveCriticalSection(&lock);
}

namespace {

std::mutex ZrPlayLimitsLock;
ZrPlayLimits ZrCurrentPlayLimits;

}  // namespace

void ZrSetPlayLimits(const ZrPlayLimits& in) {
    ZrPlayLimits l = in;
    if (l.DefaultLengthMS <= 0)
        l.DefaultLengthMS = 180000;
    if (l.DefaultLengthMS > 1800000)
        l.DefaultLengthMS = 1800000;
    // The unsigned compare also catches negative values: -1 becomes 30000, not 0.
    if (uint32_t(l.DefaultFadeOut) > 30000)
        l.DefaultFadeOut = 30000;
    if (l.DefaultLoopCount <= 0)
        l.DefaultLoopCount = 2;
    if (l.DefaultLoopCount > 16)
        l.DefaultLoopCount = 16;
    l.LoopFlags &= 3;
    if (uint32_t(l.SilenceMS) > 60000)
        l.SilenceMS = 60000;
    if (l.SilenceDB > -50)
        l.SilenceDB = -50;
    if (l.SilenceDB < -199)
        l.SilenceDB = -200;
    if (l.IgnoreLoopLength < 0)
        l.IgnoreLoopLength = -1;
    if (l.IgnoreLoopLength > 600000)
        l.IgnoreLoopLength = 600000;
    if (l.IgnoreOutro < 0)
        l.IgnoreOutro = -1;
    if (l.IgnoreOutro > 600000)
        l.IgnoreOutro = 600000;
    std::lock_guard<std::mutex> guard(ZrPlayLimitsLock);
    ZrCurrentPlayLimits = l;
}

void ZrGetPlayLimits(ZrPlayLimits* limits) {
    std::lock_guard<std::mutex> guard(ZrPlayLimitsLock);
    *limits = ZrCurrentPlayLimits;
}
