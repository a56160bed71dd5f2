// The benches' clock: the performance counter in seconds or milliseconds since
// an arbitrary start, for differences only.
#pragma once

#include <windows.h>

inline double BenchSeconds() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double NowMs() {
    return 1000.0 * BenchSeconds();
}
