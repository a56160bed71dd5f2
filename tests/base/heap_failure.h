// Makes the run time's malloc and realloc fail, for the code of this test
// program, while an object of this class lives: it swaps the two entries of
// the program's own import table (the base library is linked into it, so its
// calls go through them) and puts them back when it ends. Nothing that
// allocates (test assertions among it) may run on any thread meanwhile.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstring>

class HeapFailure {
public:
    HeapFailure()
        : mallocEntry(Swap("malloc", reinterpret_cast<void*>(&FailMalloc))),
          reallocEntry(Swap("realloc", reinterpret_cast<void*>(&FailRealloc))) {}
    ~HeapFailure() {
        Restore(mallocEntry);
        Restore(reallocEntry);
    }
    HeapFailure(const HeapFailure&) = delete;
    HeapFailure& operator=(const HeapFailure&) = delete;

    // True when both entries were found and swapped.
    bool Active() const { return mallocEntry.slot && reallocEntry.slot; }

private:
    static void* __cdecl FailMalloc(size_t) { return nullptr; }
    static void* __cdecl FailRealloc(void*, size_t) { return nullptr; }

    // The program's import-table slot of a run-time function imported by name.
    static void** FindSlot(const char* name) {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (!imports.VirtualAddress)
            return nullptr;
        auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
        for (; module->Name; ++module) {
            if (!module->OriginalFirstThunk)
                continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                auto* byName =
                    reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
                    return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
        return nullptr;
    }

    static bool Write(void** slot, void* value) {
        DWORD old;
        if (!VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &old))
            return false;
        *slot = value;
        VirtualProtect(slot, sizeof(*slot), old, &old);
        return true;
    }

    struct Entry {
        void** slot;  // null when the entry was not swapped
        void* original;
    };

    static Entry Swap(const char* name, void* failing) {
        void** slot = FindSlot(name);
        if (!slot)
            return {nullptr, nullptr};
        void* original = *slot;
        if (!Write(slot, failing))
            return {nullptr, nullptr};
        return {slot, original};
    }

    static void Restore(const Entry& entry) {
        if (entry.slot)
            Write(entry.slot, entry.original);
    }

    Entry mallocEntry;
    Entry reallocEntry;
};
