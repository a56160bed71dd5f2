/*
 * Serves a decoder from a byte vector, with a position that Read advances and Seek moves. The size
 * told by GetSize is kept apart from the real one, so ReportSize changes what a decoder is told
 * but not where reading stops. GetBuffer hands out the bytes directly, and having no file on disk,
 * the object answers both path queries with null.
 */
#include "tests/gixhost/gix_memory_file.h"

#include <algorithm>
#include <cstring>

#include "tests/gixhost/gix_disk_file.h"

GixMemoryFile* GixMemoryFile::Create(std::vector<unsigned char> bytes, std::wstring name) {
    return new GixMemoryFile(std::move(bytes), std::move(name));
}

// The size is taken from the member bytes_, as the parameter has been moved from by then. This
// relies on bytes_ being declared before reportedSize_.
GixMemoryFile::GixMemoryFile(std::vector<unsigned char> bytes, std::wstring name)
    : bytes_(std::move(bytes)), name_(std::move(name)),
      reportedSize_(static_cast<int64_t>(bytes_.size())) {}

uint32_t GIX_CALL GixMemoryFile::Read(void* buffer, uint32_t bytes) {
    if (position_ >= bytes_.size())
        return 0;
    // The check above keeps the subtraction from wrapping. With 10 bytes and position 8, a request
    // for 4 copies 2.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(bytes, bytes_.size() - position_));
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<uint32_t>(count);
}

int64_t GIX_CALL GixMemoryFile::Seek(int64_t offset, uint32_t origin) {
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<int64_t>(position_); break;
    case 2: base = static_cast<int64_t>(bytes_.size()); break;
    default: return -1;
    }
    // Past the end is allowed, as on disk; before the start is not.
    if (offset < -base)
        return -1;
    // The sum cannot be negative here: with 10 bytes, offset -3 from the end gives 7, while -11
    // was refused above.
    position_ = static_cast<uint64_t>(base + offset);
    return static_cast<int64_t>(position_);
}

int64_t GIX_CALL GixMemoryFile::GetSize() {
    return reportedSize_;
}

uint32_t GIX_CALL GixMemoryFile::Clone(IGixFile** out) {
    if (out)
        *out = nullptr;
    return 0;
}

uint32_t GIX_CALL GixMemoryFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    return GixCopyFileName(name_, buffer, bytes);
}

uint32_t GIX_CALL GixMemoryFile::GetRealFileW(const wchar_t** path) {
    if (path)
        *path = nullptr;
    return 0;
}

uint32_t GIX_CALL GixMemoryFile::GetRealFileA(const char** path) {
    if (path)
        *path = nullptr;
    return 0;
}

uint32_t GIX_CALL GixMemoryFile::GetBuffer(const void** data, uint64_t* size) {
    if (!data || !size)
        return 0;
    *data = bytes_.data();
    *size = bytes_.size();
    // The pointer is borrowed and holds while this object lives. The size is the real one,
    // whatever ReportSize was given.
    return 1;
}

uint32_t GIX_CALL GixMemoryFile::Abort() {
    return 0;
}
