// The LCD drawing thread's processor time while a 16-part song plays and
// while nothing plays: the process's CPU time over a few seconds in which
// the main thread only sleeps, so what it counts is the drawing thread's.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/threads/zr_random.h"
#include "midi/lcd_thread.h"
#include "playback/play_status.h"

namespace {

// Draws into its own surface only, as the control would before its paint.
class NullTarget : public ZrLCDTarget {
public:
    SIZE ClientSize() override { return SIZE{384, 144}; }
    void Present(HDC, const RECT&) override {}
};

double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) {
        return ((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
    };
    return ms(kernel) + ms(user);
}

// CPU milliseconds per second of wall time over seconds, while step runs
// every 10 ms (the sequencer moving on).
template <class Step>
double CpuPerSecond(int seconds, Step step) {
    double before = ProcessCpuMs();
    DWORD start = GetTickCount();
    while (GetTickCount() - start < DWORD(seconds) * 1000) {
        step(GetTickCount() - start);
        Sleep(10);
    }
    return (ProcessCpuMs() - before) / seconds;
}

}  // namespace

int main() {
    ZrRandomInit();
    NullTarget target;
    ZrLCDThread thread;
    thread.Attach(&target);
    thread.Start();

    // Sixteen parts, a note on and off every 125 ms each, for ten seconds.
    std::vector<ZrMidiEvent> song;
    for (uint32_t t = 0; t < 10000; t += 125) {
        for (uint32_t channel = 0; channel < 16; ++channel) {
            ZrMidiEvent on{}, off{};
            on.time = t;
            on.SetShortMsg(0x90 | channel | (60u << 8) | ((60 + channel * 4) << 16));
            off.time = t + 100;
            off.SetShortMsg(0x80 | channel | (60u << 8));
            song.push_back(on);
            song.push_back(off);
        }
    }
    std::stable_sort(song.begin(), song.end(),
                     [](const ZrMidiEvent& a, const ZrMidiEvent& b) { return a.time < b.time; });
    ZrPlayStatus status;
    status.events = song.data();
    status.eventCount = int32_t(song.size());
    status.fileType = 65;
    status.state = 1;
    thread.StartSong(&status, L"", L"bench.mid", false);
    Sleep(2000);  // past the module picture

    double playing = CpuPerSecond(5, [&](DWORD elapsed) {
        uint32_t position = 2000 + elapsed;
        status.position = position;
        int32_t index = 0;
        while (index < status.eventCount && song[index].time <= position)
            ++index;
        status.eventIndex = index;
    });
    status.state = 3;
    thread.Reset();
    Sleep(1500);  // the bars fall
    double idle = CpuPerSecond(5, [](DWORD) {});

    // CPU milliseconds per second; a tenth of it is the share of one core in %.
    printf("lcd_cpu_playing: %.2f ms/s\n", playing);
    printf("lcd_cpu_idle: %.2f ms/s\n", idle);
    return 0;
}
