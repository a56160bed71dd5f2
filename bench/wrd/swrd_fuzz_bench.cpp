// Ten thousand mutated Sherry WRD scripts through the interpreter in one
// process: the time they take, the peak memory, and any hang, name outside
// the song's folder or picture file left open.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>

#include "swrd_fuzz.h"

int main(int argc, char** argv) {
    // A smaller count may be given for a quick look.
    const uint32_t count = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 10)) : 10000;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const SwrdFuzzResult result = RunSwrdFuzz(1, count);
    QueryPerformanceCounter(&end);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
    const double ms = 1000.0 * double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);
    std::printf("wrd fuzz scripts: %u scripts\n", result.scripts);
    std::printf("wrd fuzz opened: %u scripts\n", result.opened);
    std::printf("wrd fuzz hangs: %u scripts\n", result.hangs);
    std::printf("wrd fuzz outside names: %u names\n", result.outsideNames);
    std::printf("wrd fuzz leaked files: %u scripts\n", result.leakedFiles);
    std::printf("wrd fuzz time: %.1f ms\n", ms);
    std::printf("wrd fuzz peak working set: %.1f MiB\n",
                double(memory.PeakWorkingSetSize) / (1024.0 * 1024.0));
    return result.hangs == 0 && result.outsideNames == 0 && result.leakedFiles == 0 ? 0 : 1;
}
