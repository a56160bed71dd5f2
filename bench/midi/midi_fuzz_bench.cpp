// Ten thousand mutated MIDI songs through the readers in one process: the
// time they take, the peak memory and how many grew beyond their input.
#include <windows.h>
#include <psapi.h>

#include <cstdio>

#include "midi_fuzz.h"

int main() {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    MidiFuzzResult result = RunMidiFuzz(1, 10000);
    QueryPerformanceCounter(&end);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    double ms = 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    std::printf("midi fuzz: %u files, %u loaded, %u beyond their input\n", result.files,
                result.loaded, result.unbounded);
    std::printf("midi fuzz time: %.1f ms\n", ms);
    std::printf("midi fuzz peak working set: %.1f MiB\n",
                double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0));
    return result.unbounded == 0 && result.files == 10000 ? 0 : 1;
}
