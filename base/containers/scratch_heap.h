#pragma once
#include <windows.h>

// Bump allocator for many short-lived strings and records: it hands out the
// caller's (stack) buffer first and then a private heap. Blocks are never freed
// one by one; Reset or the destructor drops them all.
class ZrScratchHeap {
public:
    ZrScratchHeap(void* buffer, int size);
    ~ZrScratchHeap();
    ZrScratchHeap(const ZrScratchHeap&) = delete;
    ZrScratchHeap& operator=(const ZrScratchHeap&) = delete;

    void* Alloc(int bytes);
    wchar_t* StrDup(const wchar_t* text);
    void Reset();

private:
    void* AllocFrom(int bytes, SIZE_T initialHeapSize);

    char* buffer;
    int used;
    int size;
    HANDLE overflowHeap;
};
