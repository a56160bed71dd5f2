// The seams through which the MIDI part reaches the platform: the winmm
// midiOut calls, the clock, and PlaySoundW. Tests replace the tables with
// recorders; the defaults are the real calls.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

struct ZrMidiOutApi {
    UINT(WINAPI* getNumDevs)();
    MMRESULT(WINAPI* getDevCaps)(UINT_PTR id, MIDIOUTCAPSW* caps, UINT size);
    MMRESULT(WINAPI* open)
    (HMIDIOUT* out, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
    MMRESULT(WINAPI* close)(HMIDIOUT handle);
    MMRESULT(WINAPI* shortMsg)(HMIDIOUT handle, DWORD message);
    MMRESULT(WINAPI* prepareHeader)(HMIDIOUT handle, MIDIHDR* header, UINT size);
    MMRESULT(WINAPI* longMsg)(HMIDIOUT handle, MIDIHDR* header, UINT size);
    MMRESULT(WINAPI* unprepareHeader)(HMIDIOUT handle, MIDIHDR* header, UINT size);
    MMRESULT(WINAPI* reset)(HMIDIOUT handle);
};
extern ZrMidiOutApi ZrMidiOutCalls;

// The clock that paces the sequencer: the performance counter in
// microseconds since an arbitrary start, Sleep, and giving the processor up
// for a moment while a message is due within the millisecond.
struct ZrSeqClockApi {
    uint64_t (*microseconds)();
    void(WINAPI* sleep)(DWORD milliseconds);
    void (*yield)();
};
extern ZrSeqClockApi ZrSeqClock;

struct ZrWaveCueApi {
    BOOL(WINAPI* playSound)(const wchar_t* sound, HMODULE module, DWORD flags);
};
extern ZrWaveCueApi ZrWaveCues;
