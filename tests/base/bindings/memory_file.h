/*
 * Serves a byte vector through the IGixFile interface, using a single read position that Read
 * advances and Seek sets. Whoever creates the object decides its lifetime, as the reference calls
 * count nothing. There is no disk file behind the data, so requests for a real file, a buffer or a
 * clone yield nothing.
 */
#pragma once

// A readable file over bytes in memory, handed to code that reads an IGixFile.

#include <cstdint>
#include <cstring>
#include <vector>

#include "gix/abi/gix_file.h"

class MemoryFile final : public IGixFile {
public:
    explicit MemoryFile(std::vector<unsigned char> data) : data_(std::move(data)) {}

    HRESULT GIX_CALL QueryInterface(const GUID*, void** out) override {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t GIX_CALL AddRef() override { return 1; }
    uint32_t GIX_CALL Release() override { return 1; }
    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override {
        // Seek keeps the position within the data, so this cannot wrap below zero. With 10 bytes
        // and position 8, a request for 4 delivers 2, and the next one 0.
        size_t left = data_.size() - position_;
        size_t count = bytes < left ? bytes : left;
        memcpy(buffer, data_.data() + position_, count);
        position_ += count;
        return static_cast<uint32_t>(count);
    }
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override {
        int64_t base = origin == 0   ? 0
                       : origin == 1 ? static_cast<int64_t>(position_)
                                     : static_cast<int64_t>(data_.size());
        int64_t target = base + offset;
        // The exact end is a valid target, while anything beyond it fails and leaves the position
        // unchanged.
        if (origin > 2 || target < 0 || target > static_cast<int64_t>(data_.size()))
            return -1;
        position_ = static_cast<size_t>(target);
        return target;
    }
    int64_t GIX_CALL GetSize() override { return static_cast<int64_t>(data_.size()); }
    uint32_t GIX_CALL Clone(IGixFile** out) override {
        if (out)
            *out = nullptr;
        return 0;
    }
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override {
        if (buffer && bytes >= 2)
            buffer[0] = 0;
        // The size in bytes of an empty name: just its two-byte terminator.
        return 2;
    }
    uint32_t GIX_CALL GetRealFileW(const wchar_t**) override { return 0; }
    uint32_t GIX_CALL GetRealFileA(const char**) override { return 0; }
    uint32_t GIX_CALL GetBuffer(const void**, uint64_t*) override { return 0; }
    uint32_t GIX_CALL Abort() override { return 0; }

private:
    std::vector<unsigned char> data_;
    size_t position_ = 0;
};
