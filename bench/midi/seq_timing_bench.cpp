// The sequencer on the real clock: 60 s of a dense song (a note on every
// 4 ms, its note off 2 ms later, a burst of four controllers every 100 ms)
// sent to a device that only notes the time. Prints the send time minus the
// due time of every cell from the first note on (median, 99th and 99.9th
// percentile, maximum), each against its own time on the song's clock, and
// the CPU time per second of song.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "midi/midi_memory_file.h"
#include "midi/midi_out_api.h"
#include "midi/midi_sequencer.h"
#include "base/threads/zr_random.h"
#include "smf_builder.h"

namespace {

// Serves as milliseconds and as ticks alike, since DenseSong sets one tick per millisecond.
constexpr uint32_t kSongMs = 60000;
constexpr uint32_t kNoteEveryMs = 4;

struct Sent {
    uint64_t us;
    DWORD message;
};
// ShortMsg holds this for each append and main for the whole matching pass.
std::mutex sentLock;
std::vector<Sent> sent;

UINT WINAPI GetNumDevs() {
    return 1;
}
MMRESULT WINAPI GetDevCaps(UINT_PTR, MIDIOUTCAPSW* caps, UINT) {
    *caps = {};
    wcscpy(caps->szPname, L"Bench");
    return MMSYSERR_NOERROR;
}
// The handle is just a non-null number; none of the other stubs looks at it.
MMRESULT WINAPI Open(HMIDIOUT* out, UINT, DWORD_PTR, DWORD_PTR, DWORD) {
    *out = reinterpret_cast<HMIDIOUT>(intptr_t(100));
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Close(HMIDIOUT) {
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI ShortMsg(HMIDIOUT, DWORD message) {
    // The clock is read before the lock is taken, so a wait for the lock never counts as lateness.
    uint64_t now = ZrSeqClock.microseconds();
    std::lock_guard<std::mutex> lock(sentLock);
    sent.push_back({now, message});
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Prepare(HMIDIOUT, MIDIHDR* header, UINT) {
    header->dwFlags |= MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
// The buffer is marked done before the call returns, so a caller that checks MHDR_DONE finds it
// finished at once.
MMRESULT WINAPI LongMsg(HMIDIOUT, MIDIHDR* header, UINT) {
    header->dwFlags |= MHDR_DONE;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Unprepare(HMIDIOUT, MIDIHDR* header, UINT) {
    header->dwFlags &= ~MHDR_PREPARED;
    return MMSYSERR_NOERROR;
}
MMRESULT WINAPI Reset(HMIDIOUT) {
    return MMSYSERR_NOERROR;
}

// One tick per millisecond.
Bytes DenseSong() {
    TrackBuilder t;
    // A quarter note lasts 1,000,000 us and Smf gets 1000 ticks per quarter, which makes one tick
    // 1 ms.
    t.Tempo(0, 1000000);
    uint32_t last = 0;
    for (uint32_t at = 0; at < kSongMs; at += kNoteEveryMs) {
        uint8_t channel = uint8_t(at / kNoteEveryMs % 16);
        // Channel 9, the drum channel of General MIDI, gets no notes: the note at 36 ms goes to
        // channel 0 instead.
        if (channel == 9)
            channel = 0;
        uint8_t key = uint8_t(36 + at / kNoteEveryMs % 60);
        if (at % 100 == 0) {
            // Only the first controller carries the delta. At 100 ms, last is 98, so the deltas
            // are 2, 0, 0, 0, and the note on after them gets 0 because last has moved to 100.
            for (uint8_t c = 0; c < 4; ++c)
                t.Event(c ? 0 : at - last, {uint8_t(0xB0 | c), 11, uint8_t(64 + at / 100 % 60)});
            last = at;
        }
        t.Event(at - last, {uint8_t(0x90 | channel), key, 100});
        t.Event(2, {uint8_t(0x80 | channel), key, 0});
        last = at + 2;
    }
    t.End(10);
    return Smf(0, 1000, {t});
}

// Kernel plus user time of the whole process, main's polling included; FILETIME counts 100-ns
// units, hence the division by 10000.
double CpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](FILETIME f) {
        return double(uint64_t(f.dwHighDateTime) << 32 | f.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

}  // namespace

int main() {
    ZrRandomInit();
    // The entries go by position, so their order must follow the table's members. The table is
    // filled before the sequencer is set up, so that its calls reach these stubs.
    ZrMidiOutCalls = {GetNumDevs, GetDevCaps, Open,      Close, ShortMsg,
                      Prepare,    LongMsg,    Unprepare, Reset};
    ZrMidiOutSettings out;
    out.SetPort(0, L"Bench");
    out.Reset = 0;
    out.midiOutReset = 0;
    ZrSeqSettings seq;
    ZrMidiSequencer sequencer;
    sequencer.ApplySettings(&seq, &out);
    IGixFile* file = ZrMidiMemoryFile::Create(DenseSong(), L"dense.mid");
    if (sequencer.Open(file, nullptr) != 1) {
        std::printf("midi timing: the song did not open\n");
        return 1;
    }
    file->Release();
    // Taken after Open, so building and opening the song stay out of the figure.
    double cpuStart = CpuMs();
    if (!sequencer.Play(0, 0, 0))
        return 1;
    // The song's clock: the sequencer's clock base once the song plays; a
    // change later (a catch-up after a long delay) is counted.
    uint32_t clockBase = 0;
    int clockMoves = 0;
    while (sequencer.GetState() == 1) {
        Sleep(50);
        uint32_t base = sequencer.status.clockBase;
        // A base is not accepted until the position reaches 100 and the base is nonzero; the first
        // accepted one is not counted as a move.
        if (sequencer.GetPosition() < 100 || !base)
            continue;
        if (clockBase && base != clockBase)
            ++clockMoves;
        clockBase = base;
    }
    // Read before the matching and sorting below, which would otherwise add to the song's CPU
    // time.
    double cpu = CpuMs() - cpuStart;

    const ZrPlayStatus& status = sequencer.status;
    std::vector<double> late;
    size_t cells = 0;
    {
        std::lock_guard<std::mutex> lock(sentLock);
        int32_t first = 0;
        while (first < status.eventCount && status.events[first].kind != ZrMidiKindNoteOn)
            ++first;
        size_t next = 0;
        for (int32_t i = first; i < status.eventCount; ++i) {
            const ZrMidiEvent& cell = status.events[i];
            if (!ZrMidiIsChannelKind(cell.kind))
                continue;
            ++cells;
            // Both lists are walked forward once: sent messages that match no cell are passed
            // over, and a matched one is used up, so equal messages pair in order. A cell without
            // a match runs the scan to the end; it is already in cells but not in late, which
            // makes main return 1.
            while (next < sent.size() && sent[next].message != cell.payload.shortMsg)
                ++next;
            if (next == sent.size())
                break;
            uint64_t us = sent[next++].us;
            // The unsigned subtraction wraps, so the difference holds across a 32-bit rollover of
            // the millisecond count. The fraction is added back afterwards: sent at 999,400 us and
            // due at 1000 ms gives -1 + 0.4 = -0.6 ms, an early send.
            int32_t lateMs = int32_t(uint32_t(us / 1000) - (clockBase + cell.time));
            late.push_back(lateMs + double(us % 1000) / 1000.0);
        }
    }
    // The percentile index and late.back() below need at least one value.
    if (late.empty())
        return 1;
    std::sort(late.begin(), late.end());
    // Picks a measured value without interpolating: of 200 values, 0.5 takes index 100. The clamp
    // keeps a fraction of 1 inside the vector.
    auto at = [&](double fraction) {
        return late[std::min(late.size() - 1, size_t(double(late.size()) * fraction))];
    };
    std::printf("midi timing: %zu of %zu cells, clock moved %d times\n", late.size(), cells,
                clockMoves);
    std::printf("midi timing send minus due median: %.2f ms\n", at(0.5));
    std::printf("midi timing send minus due p99: %.2f ms\n", at(0.99));
    std::printf("midi timing send minus due p99.9: %.2f ms\n", at(0.999));
    std::printf("midi timing send minus due max: %.2f ms\n", late.back());
    std::printf("midi timing cpu per song second: %.2f ms\n", cpu / (kSongMs / 1000.0));
    // Success means that every cell was matched; lateness and clock moves are printed but do not
    // affect the exit code.
    return late.size() == cells ? 0 : 1;
}
