// What a leak of the runner layer would leave behind in this process: open
// handles (events, mappings, processes, threads) and mapped views.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cwchar>

struct ProcessCounts {
    DWORD handles = 0;
    DWORD mappedViews = 0;
};

// Whether the object behind handle is of a kind the runner layer makes:
// mappings, processes, named events, and threads other than running ones of
// this process. Left out are what the system and the C run time make
// lazily on their own (a handle of the main thread, an unnamed event, the
// debug-output mutex), which would make a count flaky.
inline bool IsRunnerLayerObject(HANDLE handle) {
    typedef LONG(WINAPI * QueryObjectProc)(HANDLE, int, void*, ULONG, ULONG*);
    static const QueryObjectProc query = reinterpret_cast<QueryObjectProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (!query)
        return true;
    // The UNICODE_STRING at the start of the type and name information.
    struct Text {
        USHORT length;
        USHORT capacity;
        const wchar_t* buffer;
    };
    alignas(8) unsigned char type[1024] = {};
    ULONG length = 0;
    if (query(handle, 2, type, sizeof(type), &length) < 0)
        return true;
    const Text* typeName = reinterpret_cast<const Text*>(type);
    auto is = [typeName](const wchar_t* name) {
        const size_t letters = wcslen(name);
        return typeName->buffer && typeName->length == letters * 2 &&
               wcsncmp(typeName->buffer, name, letters) == 0;
    };
    if (is(L"Section") || is(L"Process"))
        return true;
    if (is(L"Event")) {
        alignas(8) unsigned char name[2048] = {};
        if (query(handle, 1, name, sizeof(name), &length) < 0)
            return true;
        return reinterpret_cast<const Text*>(name)->length != 0;
    }
    if (is(L"Thread"))
        return GetProcessIdOfThread(handle) != GetCurrentProcessId() ||
               WaitForSingleObject(handle, 0) != WAIT_TIMEOUT;
    return false;
}

// Open handles of the runner layer's kinds, found by probing handle values:
// GetProcessHandleCount answers 0 under Wine. Handle values are multiples
// of 4 and are given out from the lowest free one, so a long run of unused
// values ends the table.
inline DWORD CountOpenHandles() {
    DWORD count = 0;
    DWORD unused = 0;
    for (uintptr_t value = 4; unused < 4096; value += 4) {
        DWORD flags = 0;
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        if (GetHandleInformation(handle, &flags)) {
            count += IsRunnerLayerObject(handle) ? 1 : 0;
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
