// What a leak of the runner layer would leave behind in this process: open
// handles (events, mappings, processes, threads) and mapped views.
#pragma once

#include <windows.h>

#include <cstdint>

struct ProcessCounts {
    DWORD handles = 0;
    DWORD mappedViews = 0;
};

// Open handles, found by probing handle values: GetProcessHandleCount
// answers 0 under Wine. Handle values are multiples of 4 and are given out
// from the lowest free one, so a long run of unused values ends the table.
inline DWORD CountOpenHandles() {
    DWORD count = 0;
    DWORD unused = 0;
    for (uintptr_t value = 4; unused < 4096; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
            unused = 0;
        } else {
            ++unused;
        }
    }
    return count;
}

inline ProcessCounts CountProcessObjects() {
    ProcessCounts counts;
    counts.handles = CountOpenHandles();
    // Each view is one allocation of type MEM_MAPPED; count allocation bases.
    MEMORY_BASIC_INFORMATION region;
    const unsigned char* at = nullptr;
    const void* lastBase = nullptr;
    while (VirtualQuery(at, &region, sizeof(region)) == sizeof(region)) {
        if (region.Type == MEM_MAPPED && region.AllocationBase != lastBase) {
            ++counts.mappedViews;
            lastBase = region.AllocationBase;
        }
        const unsigned char* next =
            static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return counts;
}
