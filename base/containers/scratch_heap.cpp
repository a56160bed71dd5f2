/*
 * Serves allocations from the caller's buffer by advancing used, and from a private heap created
 * at the first request that does not fit. Reset makes every block handed out so far invalid and
 * starts the buffer afresh; the buffer itself stays the caller's.
 */
#include "base/containers/scratch_heap.h"

#include <cstring>
#include <cwchar>

ZrScratchHeap::ZrScratchHeap(void* buffer_, int size_)
    : buffer(static_cast<char*>(buffer_)), used(0), size(size_), overflowHeap(nullptr) {}

ZrScratchHeap::~ZrScratchHeap() {
    if (overflowHeap)
        HeapDestroy(overflowHeap);
}

void* ZrScratchHeap::AllocFrom(int bytes, SIZE_T initialHeapSize) {
    if (bytes < 0)
        return nullptr;
    // Subtracting avoids overflow in used + bytes. A small request can still use the buffer's rest
    // after a larger one went to the heap.
    if (size - bytes >= used) {
        void* block = buffer + used;
        used += bytes;
        return block;
    }
    if (!overflowHeap) {
        overflowHeap = HeapCreate(HEAP_NO_SERIALIZE, initialHeapSize, 0);
        if (!overflowHeap)
            return nullptr;
    }
    return HeapAlloc(overflowHeap, 0, bytes);
}

void* ZrScratchHeap::Alloc(int bytes) {
    return AllocFrom(bytes, SIZE_T(bytes) + 1024);
}

wchar_t* ZrScratchHeap::StrDup(const wchar_t* text) {
    if (!text)
        text = L"";
    int bytes = int((wcslen(text) + 1) * sizeof(wchar_t));
    wchar_t* copy = static_cast<wchar_t*>(AllocFrom(bytes, SIZE_T(bytes) + 1024));
    if (copy)
        memcpy(copy, text, bytes);
    return copy;
}

void ZrScratchHeap::Reset() {
    used = 0;
    if (overflowHeap) {
        HeapDestroy(overflowHeap);
        overflowHeap = nullptr;
    }
}
