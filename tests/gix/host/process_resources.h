// What the test process holds, counted by what answers under Wine as well
// (its handle count query answers 0 there, its private-bytes figure too):
// handle values that are open, threads, mapped views and committed private
// memory.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct ProcessResources {
    int handles = 0;
    int threads = 0;
    int mappedViews = 0;
    uint64_t committedBytes = 0;

    static ProcessResources Take() {
        ProcessResources counts;
        counts.handles = CountOpenHandles();
        counts.threads = CountThreads();
        counts.CountMemory();
        return counts;
    }
    std::string Text() const {
        char text[160];
        snprintf(text, sizeof(text), "%d handles, %d threads, %d mapped views, %llu KiB committed",
                 handles, threads, mappedViews,
                 static_cast<unsigned long long>(committedBytes / 1024));
        return text;
    }

private:
    // Handle values are multiples of 4 handed out from the lowest free one;
    // 4096 of them is far more than a test process opens, and every probe is
    // a call into the system (a few hundred ms for all under Wine).
    static constexpr ULONG_PTR LastProbedHandle = 0x4000;

    static int CountOpenHandles() {
        int count = 0;
        for (ULONG_PTR value = 4; value < LastProbedHandle; value += 4) {
            DWORD flags;
            if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
                ++count;
        }
        return count;
    }
    static int CountThreads() {
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE)
            return -1;
        THREADENTRY32 entry = {};
        entry.dwSize = sizeof(entry);
        int count = 0;
        for (BOOL more = Thread32First(snapshot, &entry); more;
             more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID == GetCurrentProcessId())
                ++count;
        }
        CloseHandle(snapshot);
        return count;
    }
    void CountMemory() {
        MEMORY_BASIC_INFORMATION region;
        const char* at = nullptr;
        while (VirtualQuery(at, &region, sizeof(region)) == sizeof(region)) {
            if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
                committedBytes += region.RegionSize;
            if (region.State == MEM_COMMIT && region.Type == MEM_MAPPED &&
                region.BaseAddress == region.AllocationBase)
                ++mappedViews;
            const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
            if (next <= at)
                break;
            at = next;
        }
    }
};
