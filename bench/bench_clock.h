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

// The longest time the thread served no message: a 1 ms timer of the thread
// measures the gaps between its ticks from Start on (KillTimer the result to
// stop it).
struct MessageGaps {
    static inline double last = 0;
    static inline double longest = 0;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        const double now = NowMs();
        if (last > 0 && now - last > longest)
            longest = now - last;
        last = now;
    }
    static UINT_PTR Start() {
        last = NowMs();
        longest = 0;
        return SetTimer(nullptr, 0, 1, Tick);
    }
};
