/*
 * Loads string resources on demand and keeps them in a private heap. Get searches the entries in
 * order of first use and, on a miss, loads the text and appends a copy. Each text has its own
 * allocation, so growing the pointer array moves no text and returned pointers stay valid.
 */
#include "base/text/string_table.h"

#include <cstring>

namespace {
ZrStringTable* processTable;
const int growth = 16;
const int bufferUnits = 2048;
}  // namespace

ZrStringTable::ZrStringTable() : entries(nullptr), capacity(0), count(0) {
    InitializeCriticalSection(&lock);
    // The heap does no locking of its own; Get uses it only while holding lock.
    heap = HeapCreate(HEAP_NO_SERIALIZE, 8192, 0);
    if (heap) {
        entries = static_cast<Entry**>(HeapAlloc(heap, HEAP_ZERO_MEMORY, growth * sizeof(Entry*)));
        if (entries)
            capacity = growth;
    }
}

ZrStringTable::~ZrStringTable() {
    // Frees the array and the texts in one go, which ends the life of the pointers Get returned.
    if (heap)
        HeapDestroy(heap);
    DeleteCriticalSection(&lock);
}

const wchar_t* ZrStringTable::Get(int number) {
    EnterCriticalSection(&lock);
    for (int i = 0; i < count; ++i)
        if (entries[i]->number == number) {
            const wchar_t* text = entries[i]->text;
            LeaveCriticalSection(&lock);
            return text;
        }
    wchar_t buffer[bufferUnits];
    // The size passed includes the terminator: 2047 units hold at most 2046 characters.
    int length = LoadStringW(GetModuleHandleW(nullptr), UINT(number), buffer, bufferUnits - 1);
    if (length < 0)
        length = 0;
    buffer[length] = 0;
    const wchar_t* result = L"";
    if (heap && entries) {
        if (count == capacity) {
            Entry** grown = static_cast<Entry**>(
                HeapReAlloc(heap, HEAP_ZERO_MEMORY, entries, (capacity + growth) * sizeof(Entry*)));
            if (grown) {
                entries = grown;
                capacity += growth;
            }
        }
        if (count < capacity) {
            // text runs on past its declared single unit: 5 characters take 4 + 12 = 16 bytes. A
            // missing resource gets an entry with an empty text too, so it is not looked up again.
            Entry* entry = static_cast<Entry*>(
                HeapAlloc(heap, 0, sizeof(int) + (length + 1) * sizeof(wchar_t)));
            if (entry) {
                entry->number = number;
                memcpy(entry->text, buffer, (length + 1) * sizeof(wchar_t));
                entries[count++] = entry;
                result = entry->text;
            }
        }
    }
    LeaveCriticalSection(&lock);
    return result;
}

void ZrStringTableCreate() {
    if (!processTable)
        processTable = new ZrStringTable();
}

void ZrStringTableDestroy() {
    delete processTable;
    processTable = nullptr;
}

const wchar_t* ZrLoadStr(int number) {
    return processTable ? processTable->Get(number) : L"";
}
