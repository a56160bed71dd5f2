/*
 * Serves reads from one block of memory that the file either borrows or owns. owned_ tells the two
 * apart: the destructor frees it, and it stays null for a borrowed block. Read and Seek share
 * position_, while GetBuffer hands out the block without moving it.
 */
#include "gix/files/memory_file.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr uint64_t LargestBuffer = 0x7FFFFFFE;

}  // namespace

ZrGixMemoryFile::ZrGixMemoryFile(const void* data, uint64_t size, const wchar_t* name)
    : data_(static_cast<const unsigned char*>(data)), size_(size) {
    SetName(name);
}

ZrGixMemoryFile::ZrGixMemoryFile(void** buffer, uint64_t size, const wchar_t* name) {
    SetName(name);
    // Size 0 still asks for 1 byte, so a null result means failure, not an empty file. A size
    // beyond SIZE_MAX would be cut by the cast.
    if (!*buffer && size <= SIZE_MAX)
        *buffer = std::malloc(size ? static_cast<size_t>(size) : 1);
    if (!*buffer)
        return;
    // Released with free, so an adopted block must come from malloc.
    owned_ = *buffer;
    data_ = static_cast<const unsigned char*>(owned_);
    size_ = size;
}

ZrGixMemoryFile::~ZrGixMemoryFile() {
    std::free(owned_);
}

void ZrGixMemoryFile::SetName(const wchar_t* name) {
    if (!name)
        return;
    const wchar_t* last = name;
    for (const wchar_t* p = name; *p; ++p) {
        if (*p == L'\\' || *p == L'/')
            last = p + 1;
    }
    wcsncpy(name_, last, MaxNameChars);
    // wcsncpy writes no final null when the name fills all 259 characters.
    name_[MaxNameChars] = 0;
}

uint32_t GIX_CALL ZrGixMemoryFile::Read(void* buffer, uint32_t bytes) {
    if (!data_ || position_ >= size_)
        return 0;
    const uint64_t left = size_ - position_;
    // With size_ 10 and position_ 8, a request for 4 gives 2.
    const uint32_t count = left < bytes ? static_cast<uint32_t>(left) : bytes;
    std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return count;
}

int64_t GIX_CALL ZrGixMemoryFile::Seek(int64_t offset, uint32_t origin) {
    if (!data_)
        return static_cast<int64_t>(position_);
    position_ = SeekInBlock(position_, size_, offset, origin);
    return static_cast<int64_t>(position_);
}

int64_t GIX_CALL ZrGixMemoryFile::GetSize() {
    return static_cast<int64_t>(size_);
}

uint32_t GIX_CALL ZrGixMemoryFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    return CopyName(name_, buffer, bytes);
}

uint32_t GIX_CALL ZrGixMemoryFile::GetBuffer(const void** data, uint64_t* size) {
    const bool whole = data_ && size_ <= LargestBuffer;
    if (data)
        *data = whole ? data_ : nullptr;
    if (size)
        *size = whole ? size_ : 0;
    return whole && data && size ? 1 : 0;
}
