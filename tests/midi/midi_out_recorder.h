// Replaces the midiOut, clock and wave-cue seams for its lifetime: N fake
// devices with scripted names and failures, a clock that only moves when
// something sleeps (or the test moves it), and a record of everything sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "midi/midi_out_api.h"

class MidiOutRecorder {
public:
    struct Sent {
        int device;  // -1 the mapper
        uint32_t time;
        std::vector<uint8_t> bytes;  // short messages as 1..3 bytes, SysEx whole; {} for a reset
        bool reset = false;
    };

    explicit MidiOutRecorder(std::vector<std::wstring> deviceNames, std::wstring mapper = L"Mapper")
        : names(std::move(deviceNames)), mapperName(std::move(mapper)), savedOut(ZrMidiOutCalls),
          savedClock(ZrSeqClock), savedWave(ZrWaveCues) {
        current = this;
        ZrMidiOutCalls = {GetNumDevs, GetDevCaps, Open,      Close, ShortMsg,
                          Prepare,    LongMsg,    Unprepare, Reset};
        ZrSeqClock = {Microseconds, SleepFor, GiveUp};
        ZrWaveCues = {PlaySound};
    }
    ~MidiOutRecorder() {
        ZrMidiOutCalls = savedOut;
        ZrSeqClock = savedClock;
        ZrWaveCues = savedWave;
        current = nullptr;
    }

    // Scripted behaviour.
    std::vector<int> failOpen;   // device ids whose open fails
    int stillPlayingCloses = 0;  // close answers MIDIERR_STILLPLAYING this many times
    bool realClock = false;      // pass now and sleep through to the real calls
    // The clock moves only by Advance: sleeping waits a real millisecond, so
    // the song stands still between the test's steps.
    std::atomic<bool> manualClock{false};
    // A loaded machine: every sleep on the recorded clock lasts this many
    // milliseconds longer than asked.
    std::atomic<uint32_t> sleepOverrun{0};

    std::vector<Sent> Messages() {
        std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        sent.clear();
    }
    std::vector<int> opened;  // device ids in open order
    int closes = 0;
    int sleeps = 0;
    std::vector<std::wstring> sounds;
    std::atomic<uint32_t> clock{100000};

    void Advance(uint32_t ms) { clock += ms; }

private:
    static inline MidiOutRecorder* current;
    static int DeviceOf(HMIDIOUT handle) { return int(reinterpret_cast<intptr_t>(handle)) - 100; }
    void Record(HMIDIOUT handle, std::vector<uint8_t> bytes, bool reset = false) {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back({DeviceOf(handle), Time(), std::move(bytes), reset});
    }
    uint32_t Time() {
        return realClock ? uint32_t(savedClock.microseconds() / 1000) : clock.load();
    }

    static UINT WINAPI GetNumDevs() { return UINT(current->names.size()); }
    static MMRESULT WINAPI GetDevCaps(UINT_PTR id, MIDIOUTCAPSW* caps, UINT) {
        const std::wstring* name = nullptr;
        if (id == UINT_PTR(MIDI_MAPPER))
            name = &current->mapperName;
        else if (id < current->names.size())
            name = &current->names[id];
        else
            return MMSYSERR_BADDEVICEID;
        *caps = {};
        wcsncpy(caps->szPname, name->c_str(), MAXPNAMELEN - 1);
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Open(HMIDIOUT* out, UINT id, DWORD_PTR, DWORD_PTR, DWORD) {
        int device = id == UINT(MIDI_MAPPER) ? -1 : int(id);
        for (int f : current->failOpen)
            if (f == device)
                return MMSYSERR_ALLOCATED;
        current->opened.push_back(device);
        *out = reinterpret_cast<HMIDIOUT>(intptr_t(device + 100));
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Close(HMIDIOUT) {
        ++current->closes;
        if (current->stillPlayingCloses > 0) {
            --current->stillPlayingCloses;
            return MIDIERR_STILLPLAYING;
        }
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI ShortMsg(HMIDIOUT handle, DWORD message) {
        uint8_t status = uint8_t(message);
        size_t n = (status & 0xE0) == 0xC0 ? 2 : 3;
        std::vector<uint8_t> bytes = {status, uint8_t(message >> 8), uint8_t(message >> 16)};
        bytes.resize(n);
        current->Record(handle, bytes);
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Prepare(HMIDIOUT, MIDIHDR* header, UINT) {
        header->dwFlags |= MHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI LongMsg(HMIDIOUT handle, MIDIHDR* header, UINT) {
        auto* b = reinterpret_cast<const uint8_t*>(header->lpData);
        current->Record(handle, std::vector<uint8_t>(b, b + header->dwBufferLength));
        header->dwFlags |= MHDR_DONE;
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Unprepare(HMIDIOUT, MIDIHDR* header, UINT) {
        header->dwFlags &= ~MHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    static MMRESULT WINAPI Reset(HMIDIOUT handle) {
        current->Record(handle, {}, true);
        return MMSYSERR_NOERROR;
    }
    static uint64_t Microseconds() {
        return current->realClock ? current->savedClock.microseconds()
                                  : uint64_t(current->clock.load()) * 1000;
    }
    static void WINAPI SleepFor(DWORD ms) {
        ++current->sleeps;
        if (current->realClock)
            current->savedClock.sleep(ms);
        else if (current->manualClock)
            current->savedClock.sleep(1);
        else
            current->clock += ms + current->sleepOverrun;
    }
    // Giving up the processor until the clock turns to the next millisecond:
    // the recorded clock has no finer steps.
    static void GiveUp() {
        if (current->realClock)
            current->savedClock.yield();
        else
            SleepFor(1);
    }
    static BOOL WINAPI PlaySound(const wchar_t* sound, HMODULE, DWORD) {
        std::lock_guard<std::mutex> lock(current->mutex);
        current->sounds.push_back(sound ? sound : L"(purge)");
        return TRUE;
    }

    std::vector<std::wstring> names;
    std::wstring mapperName;
    std::mutex mutex;
    std::vector<Sent> sent;
    ZrMidiOutApi savedOut;
    ZrSeqClockApi savedClock;
    ZrWaveCueApi savedWave;
};
