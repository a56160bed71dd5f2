// What a leak of the runner layer would leave behind in this process: open
// handles (events, mappings, processes, threads) and mapped views.
#pragma once

#include <windows.h>

#include <cstdint>

struct ProcessCounts {
    DWORD handles = 0;
    DWORD mappedViews = 0;
};

inline ProcessCounts CountProcessObjects() {
    ProcessCounts counts;
    GetProcessHandleCount(GetCurrentProcess(), &counts.handles);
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
