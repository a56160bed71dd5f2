// Stands in for the sound card's input: records the waveIn calls and feeds
// recorded blocks to the capture thread's callback when a test says so.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "playback/wave_in_api.h"
#include "playback/wave_in_thread.h"

class WaveInRecorder {
public:
    WaveInRecorder() : saved(ZrWaveInCalls) {
        current = this;
        ZrWaveInCalls = {Open, Close, Prepare, Unprepare, AddBuffer, Start, Reset};
    }
    ~WaveInRecorder() {
        ZrWaveInCalls = saved;
        current = nullptr;
    }
    WaveInRecorder(const WaveInRecorder&) = delete;
    WaveInRecorder& operator=(const WaveInRecorder&) = delete;

    // Fills the oldest header the device holds with stereo frames of one
    // level and hands it back; false when the device holds none.
    bool Feed(int16_t level) {
        WAVEHDR* header;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (queue.empty())
                return false;
            header = queue.front();
            queue.pop_front();
        }
        auto* samples = reinterpret_cast<int16_t*>(header->lpData);
        for (DWORD i = 0; i < header->dwBufferLength / 2; ++i)
            samples[i] = level;
        header->dwBytesRecorded = header->dwBufferLength;
        header->dwFlags |= WHDR_DONE;
        callback(handle, WIM_DATA, 0, reinterpret_cast<DWORD_PTR>(header), 0);
        return true;
    }
    // Waits (real time) until the device holds the given number of headers.
    bool WaitQueued(size_t count, DWORD limitMs = 5000) {
        for (DWORD waited = 0; waited < limitMs; waited += 5) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (queue.size() >= count)
                    return true;
            }
            Sleep(5);
        }
        return false;
    }

    MMRESULT openResult = MMSYSERR_NOERROR;
    int stillPlayingCloses = 0;  // closes answered WAVERR_STILLPLAYING first
    std::atomic<int> opens{0}, closes{0}, prepares{0}, unprepares{0}, starts{0}, resets{0};
    WAVEFORMATEX format = {};

private:
    static MMRESULT WINAPI Open(HWAVEIN* out, UINT, const WAVEFORMATEX* format, DWORD_PTR callback,
                                DWORD_PTR, DWORD flags) {
        ++current->opens;
        current->format = *format;
        if (current->openResult != MMSYSERR_NOERROR ||
            (flags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION)
            return current->openResult;
        current->callback = reinterpret_cast<decltype(current->callback)>(callback);
        *out = current->handle;
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Close(HWAVEIN) {
        ++current->closes;
        if (current->stillPlayingCloses > 0) {
            --current->stillPlayingCloses;
            return WAVERR_STILLPLAYING;
        }
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Prepare(HWAVEIN, WAVEHDR* header, UINT) {
        ++current->prepares;
        header->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Unprepare(HWAVEIN, WAVEHDR* header, UINT) {
        ++current->unprepares;
        header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI AddBuffer(HWAVEIN, WAVEHDR* header, UINT) {
        std::lock_guard<std::mutex> hold(current->lock);
        header->dwFlags &= ~WHDR_DONE;
        current->queue.push_back(header);
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Start(HWAVEIN) {
        ++current->starts;
        return MMSYSERR_NOERROR;
    }
    // Gives every held header back empty, as a driver does.
    static MMRESULT WINAPI Reset(HWAVEIN) {
        ++current->resets;
        std::deque<WAVEHDR*> held;
        {
            std::lock_guard<std::mutex> hold(current->lock);
            held.swap(current->queue);
        }
        for (WAVEHDR* header : held) {
            header->dwBytesRecorded = 0;
            header->dwFlags |= WHDR_DONE;
            current->callback(current->handle, WIM_DATA, 0, reinterpret_cast<DWORD_PTR>(header), 0);
        }
        return MMSYSERR_NOERROR;
    }

    static inline WaveInRecorder* current = nullptr;
    ZrWaveInApi saved;
    HWAVEIN handle = reinterpret_cast<HWAVEIN>(0x5A5A);
    void(CALLBACK* callback)(HWAVEIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) = nullptr;
    std::mutex lock;
    std::deque<WAVEHDR*> queue;
};

// Wave-in capture switched on for a scope (it is off until the settings
// turn it on).
class CaptureOn {
public:
    CaptureOn() : saved(ZrWaveInDisabled) { ZrWaveInDisabled = 0; }
    ~CaptureOn() { ZrWaveInDisabled = saved; }

private:
    uint8_t saved;
};
