// Memory that ends where a page that may not be touched begins, so a function
// that reads or writes one byte past the end of its buffer crashes the test.
#pragma once
#include <windows.h>

#include <cstring>

class GuardedMemory {
public:
    GuardedMemory() {
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        page = system.dwPageSize;
        pages = static_cast<char*>(
            VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        if (pages && !VirtualProtect(pages + page, page, PAGE_NOACCESS, &old)) {
            VirtualFree(pages, 0, MEM_RELEASE);
            pages = nullptr;
        }
    }
    ~GuardedMemory() {
        if (pages)
            VirtualFree(pages, 0, MEM_RELEASE);
    }
    GuardedMemory(const GuardedMemory&) = delete;
    GuardedMemory& operator=(const GuardedMemory&) = delete;

    bool Ready() const { return pages != nullptr; }
    // A copy of size bytes placed so that its last byte is the last one that
    // may be touched (at most a page).
    void* Place(const void* bytes, size_t size) {
        char* start = pages + page - size;
        std::memcpy(start, bytes, size);
        return start;
    }

private:
    DWORD page = 0;
    char* pages = nullptr;
};
