// The host's base of IGixFile objects: slots 0 to 2, and the answers of the
// slots a file class does not replace (it cannot be cloned, has no real file
// and nothing to abort).
#pragma once

#include <cwchar>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_unknown_impl.h"

class ZrGixFileImpl : public ZrGixUnknownImpl<IGixFile> {
public:
    uint32_t GIX_CALL Clone(IGixFile** out) override {
        if (out)
            *out = nullptr;
        return 0;
    }
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override {
        if (path)
            *path = nullptr;
        return 0;
    }
    uint32_t GIX_CALL GetRealFileA(const char** path) override {
        if (path)
            *path = nullptr;
        return 0;
    }
    uint32_t GIX_CALL Abort() override { return 0; }

protected:
    ZrGixFileImpl() = default;
    ~ZrGixFileImpl() override = default;

    // GetFileName's rule: the bytes name needs with its terminator; the name
    // is copied only when it fits, otherwise the buffer gets an empty text.
    static uint32_t CopyName(const wchar_t* name, wchar_t* buffer, uint32_t bytes) {
        const uint32_t needed = static_cast<uint32_t>((wcslen(name) + 1) * sizeof(wchar_t));
        if (buffer && bytes >= needed)
            wmemcpy(buffer, name, needed / sizeof(wchar_t));
        else if (buffer && bytes >= sizeof(wchar_t))
            buffer[0] = 0;
        return needed;
    }

    // Seek's rule for data in memory: the target from the start (also for an
    // unknown origin), the position or the end, kept between 0 and size.
    static uint64_t SeekInBlock(uint64_t position, uint64_t size, int64_t offset, uint32_t origin) {
        int64_t base = 0;
        if (origin == GixSeekCurrent)
            base = static_cast<int64_t>(position);
        else if (origin == GixSeekEnd)
            base = static_cast<int64_t>(size);
        int64_t target;
        if (__builtin_add_overflow(base, offset, &target))
            return offset < 0 ? 0 : size;
        if (target < 0)
            return 0;
        return static_cast<uint64_t>(target) > size ? size : static_cast<uint64_t>(target);
    }
};
