#include "playback/play_status.h"

#include <mutex>

#include "midi/midi_event.h"

ZrPlayStatus::ZrPlayStatus() {
    InitializeCriticalSection(&lock);
}

ZrPlayStatus::~ZrPlayStatus() {
    DeleteCriticalSection(&lock);
}

void ZrPlayStatus::SetPosition(uint32_t ms) {
    position = ms;
    if (!events)
        return;
    EnterCriticalSection(&lock);
    uint32_t at = ms;
    if (loopIndex >= 0 && loopIndex < eventCount && at > loopEnd) {
        uint32_t loopStart = events[loopIndex].time;
        // An empty loop is never wrapped.
        if (loopStart < loopEnd)
            at = loopStart + (at - loopEnd) % (loopEnd - loopStart);
    }
    int32_t result = 0;
    if (eventCount > 0) {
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
