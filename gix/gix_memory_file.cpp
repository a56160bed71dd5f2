/*
 * Serves reads from one block of memory through a position that Read and Seek share. The
 * constructors set the block, its size and the name; afterwards only the position changes. Without
 * data the size stays 0, so Read delivers nothing and the position stays at 0.
 */
#include "gix/gix_memory_file.h"

#include <cstdlib>
#include <cstring>

#include "base/text/zr_string.h"

ZrGixMemoryFile::ZrGixMemoryFile(const void* data, uint64_t size, const wchar_t* name)
    : data(static_cast<const unsigned char*>(data)), size(data ? size : 0) {
    SetName(name);
}

ZrGixMemoryFile::ZrGixMemoryFile(void** buffer, uint64_t size, const wchar_t* name) {
    SetName(name);
    if (!buffer)
        return;
    // A size of 0 still asks for one byte, so a null *buffer afterwards means that memory ran out.
    if (!*buffer)
        *buffer = size > 0 && size < SIZE_MAX ? malloc(size_t(size)) : malloc(1);
    // The destructor passes this to free, so an adopted buffer must come from malloc.
    owned = *buffer;
    data = static_cast<const unsigned char*>(owned);
    this->size = data ? size : 0;
}

ZrGixMemoryFile::~ZrGixMemoryFile() {
    free(owned);
}

void ZrGixMemoryFile::SetName(const wchar_t* path) {
    if (!path)
        return;
    const wchar_t* last = path;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == L'/' || *p == L'\\')
            last = p + 1;
    }
    ZrStrCpy(name, last, 260 * sizeof(wchar_t));
}

uint32_t GIX_CALL ZrGixMemoryFile::Read(void* buffer, uint32_t bytes) {
    if (!data || !buffer || position >= size)
        return 0;
    uint64_t left = size - position;
    // With 100 bytes and the position at 90, a request for 64 copies the 10 that are left.
    uint32_t count = left < bytes ? uint32_t(left) : bytes;
    std::memcpy(buffer, data + position, count);
    position += count;
    return count;
}

int64_t GIX_CALL ZrGixMemoryFile::Seek(int64_t offset, uint32_t origin) {
    if (!data)
        return int64_t(position);
    int64_t base = origin == 1 ? int64_t(position) : origin == 2 ? int64_t(size) : 0;
    int64_t target = base + offset;
    // The target is held between 0 and size: from 90 of 100, offset 20 with origin 1 gives 110 and
    // lands on 100.
    if (target < 0)
        target = 0;
    if (uint64_t(target) > size)
        target = int64_t(size);
    position = uint64_t(target);
    return target;
}

int64_t GIX_CALL ZrGixMemoryFile::GetSize() {
    return int64_t(size);
}

uint32_t GIX_CALL ZrGixMemoryFile::Clone(IGixFile** out) {
    if (out)
        *out = nullptr;
    return 0;
}

uint32_t GIX_CALL ZrGixMemoryFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    // The size needed, in bytes with the terminator, is returned even when nothing fits: "a.mid"
    // needs 12.
    uint32_t needed = uint32_t(ZrStrLen(name) + 1) * sizeof(wchar_t);
    if (buffer && bytes >= needed)
        std::memcpy(buffer, name, needed);
    else if (buffer && bytes >= sizeof(wchar_t))
        buffer[0] = 0;
    return needed;
}

uint32_t GIX_CALL ZrGixMemoryFile::GetRealFileW(const wchar_t** path) {
    if (path)
        *path = nullptr;
    return 0;
}

uint32_t GIX_CALL ZrGixMemoryFile::GetRealFileA(const char** path) {
    if (path)
        *path = nullptr;
    return 0;
}

uint32_t GIX_CALL ZrGixMemoryFile::GetBuffer(const void** out, uint64_t* outSize) {
    bool whole = data && size < 2147483647u;
    if (out)
        *out = whole ? data : nullptr;
    if (outSize)
        *outSize = whole ? size : 0;
    return whole ? 1 : 0;
}

uint32_t GIX_CALL ZrGixMemoryFile::Abort() {
    return 0;
}
