/*
 * Fills the call tables with the real platform functions and supplies the microsecond clock and
 * the yield.
 */
#include "midi/midi_out_api.h"

ZrMidiOutApi ZrMidiOutCalls = {
    midiOutGetNumDevs, midiOutGetDevCapsW,     midiOutOpen,
    midiOutClose,      midiOutShortMsg,        midiOutPrepareHeader,
    midiOutLongMsg,    midiOutUnprepareHeader, midiOutReset,
};

namespace {

uint64_t PerformanceMicroseconds() {
    static const uint64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart > 0 ? uint64_t(f.QuadPart) : 1;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t c = uint64_t(counter.QuadPart);
    // Whole seconds and the remainder are scaled apart, as c * 1000000 would overflow sooner:
    // 25000000 ticks at 10 MHz give 2000000 + 500000.
    return c / frequency * 1000000 + c % frequency * 1000000 / frequency;
}

void GiveUpTimeSlice() {
    SwitchToThread();
}

}  // namespace

ZrSeqClockApi ZrSeqClock = {PerformanceMicroseconds, Sleep, GiveUpTimeSlice};

ZrWaveCueApi ZrWaveCues = {PlaySoundW};
