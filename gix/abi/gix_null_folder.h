// A folder without name or entries, passed where a caller gave no folder.
#pragma once

#include "gix/abi/gix_folder.h"
#include "gix/abi/gix_unknown_impl.h"

// Answers each folder call with 0 after putting the caller's output into a defined empty state, so
// callers can use a folder without testing for null.
class ZrGixNullFolder : public ZrGixUnknownImpl<IGixFolder> {
public:
    uint32_t GIX_CALL GetName(wchar_t* buffer, uint32_t bytes) override {
        return StoreEmpty(buffer, bytes);
    }
    // The index is ignored, so a listing that stops at 0 ends at its first entry.
    uint32_t GIX_CALL EnumEntries(uint32_t, wchar_t* buffer, uint32_t bytes, uint32_t) override {
        return StoreEmpty(buffer, bytes);
    }
    uint32_t GIX_CALL OpenFile(const wchar_t*, IGixFile** out) override {
        if (out)
            *out = nullptr;
        return 0;
    }
    uint32_t GIX_CALL OpenFolder(const wchar_t*, IGixFolder** out) override {
        if (out)
            *out = nullptr;
        return 0;
    }

private:
    static uint32_t StoreEmpty(wchar_t* buffer, uint32_t bytes) {
        // bytes counts bytes, not characters: with a 2-byte wchar_t, a size of 1 leaves the buffer
        // untouched.
        if (buffer && bytes >= sizeof(wchar_t))
            buffer[0] = 0;
        return 0;
    }
};
