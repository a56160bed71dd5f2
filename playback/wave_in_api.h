// The seam through which wave-in capture reaches the sound card's input: the
// winmm waveIn calls. Tests replace the table with a recorder that feeds
// blocks; the defaults are the real calls.
#pragma once
#include <windows.h>
#include <mmsystem.h>

struct ZrWaveInApi {
    MMRESULT(WINAPI* open)
    (HWAVEIN* handle, UINT device, const WAVEFORMATEX* format, DWORD_PTR callback,
     DWORD_PTR instance, DWORD flags);
    MMRESULT(WINAPI* close)(HWAVEIN handle);
    MMRESULT(WINAPI* prepareHeader)(HWAVEIN handle, WAVEHDR* header, UINT size);
    MMRESULT(WINAPI* unprepareHeader)(HWAVEIN handle, WAVEHDR* header, UINT size);
    MMRESULT(WINAPI* addBuffer)(HWAVEIN handle, WAVEHDR* header, UINT size);
    MMRESULT(WINAPI* start)(HWAVEIN handle);
    MMRESULT(WINAPI* reset)(HWAVEIN handle);
};
extern ZrWaveInApi ZrWaveInCalls;
