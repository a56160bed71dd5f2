/*
 * Keeps a file either on disk or in a growing block of memory, and each method picks its path by
 * which of handle_ and data_ is set. Open and OpenMemory call Close first, so the two are never
 * set together, and Close puts every field back to its empty state. On disk Windows keeps the
 * position; in memory Write, Read and Seek share position_.
 */
#include "gix/files/write_file.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr uint64_t FirstCapacity = 1024;

}  // namespace

ZrGixWriteFile::ZrGixWriteFile() = default;

ZrGixWriteFile::~ZrGixWriteFile() {
    Close();
}

bool ZrGixWriteFile::SetName(const wchar_t* path) {
    if (!path || wcslen(path) > MaxPathChars)
        return false;
    // name_ has 260 places, so 259 characters and the final null just fit.
    wcscpy(name_, path);
    return true;
}

uint32_t ZrGixWriteFile::Open(const wchar_t* path, uint32_t access) {
    Close();
    const bool read = access & GENERIC_READ;
    const bool write = access & GENERIC_WRITE;
    if ((!read && !write) || !path || wcslen(path) > MaxPathChars)
        return 0;
    // These values serve reading and writing together; the branches below change them when only
    // one is asked for.
    DWORD disposition = CREATE_NEW;
    DWORD share = 0;
    if (!write) {
        disposition = OPEN_EXISTING;
        share = FILE_SHARE_WRITE;
    } else if (!read) {
        disposition = CREATE_ALWAYS;
    }
    handle_ = CreateFileW(path, access & (GENERIC_READ | GENERIC_WRITE), share, nullptr,
                          disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        return 0;
    // The length was tested above, so this cannot fail; after a failed open the name stays empty
    // from Close.
    SetName(path);
    return 1;
}

uint32_t ZrGixWriteFile::OpenMemory(const wchar_t* path) {
    Close();
    if (!SetName(path))
        return 0;
    data_ = static_cast<unsigned char*>(std::malloc(FirstCapacity));
    if (!data_) {
        name_[0] = 0;
        return 0;
    }
    capacity_ = FirstCapacity;
    return 1;
}

uint32_t ZrGixWriteFile::Write(const void* data, uint32_t bytes) {
    if (handle_ != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        return WriteFile(handle_, data, bytes, &written, nullptr) ? written : 0;
    }
    if (!data_)
        return 0;
    // At position 1,000 with 24 bytes to add, 1,024 >= 1,024 already grows the block, to 1,536 +
    // 24 = 1,560. Adding bytes lets one step cover a large request.
    if (position_ + bytes >= capacity_) {
        const uint64_t capacity = capacity_ * 3 / 2 + bytes;
        if (capacity > SIZE_MAX)
            return 0;
        // The block may move, so a pointer from GetBuffer holds only until the next Write or
        // Close. On failure the old block and its data stay in use.
        void* grown = std::realloc(data_, static_cast<size_t>(capacity));
        if (!grown)
            return 0;
        data_ = static_cast<unsigned char*>(grown);
        capacity_ = capacity;
    }
    std::memcpy(data_ + position_, data, bytes);
    position_ += bytes;
    if (position_ > size_)
        size_ = position_;
    return bytes;
}

void ZrGixWriteFile::Close() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    std::free(data_);
    data_ = nullptr;
    name_[0] = 0;
    position_ = 0;
    size_ = 0;
    capacity_ = 0;
}

uint32_t GIX_CALL ZrGixWriteFile::Read(void* buffer, uint32_t bytes) {
    if (handle_ != INVALID_HANDLE_VALUE) {
        DWORD read = 0;
        return ReadFile(handle_, buffer, bytes, &read, nullptr) ? read : 0;
    }
    if (!data_)
        return 0;
    if (position_ >= size_) {
        std::memset(buffer, 0, bytes);
        return 0;
    }
    const uint64_t left = size_ - position_;
    const uint32_t count = left < bytes ? static_cast<uint32_t>(left) : bytes;
    std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return count;
}

int64_t GIX_CALL ZrGixWriteFile::Seek(int64_t offset, uint32_t origin) {
    if (handle_ != INVALID_HANDLE_VALUE) {
        // Larger values are refused here because origin goes to Windows as it is; in memory
        // SeekInBlock deals with them.
        if (origin > GixSeekEnd)
            return -1;
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        LARGE_INTEGER position;
        if (!SetFilePointerEx(handle_, distance, &position, origin))
            return -1;
        return position.QuadPart;
    }
    if (!data_)
        return static_cast<int64_t>(position_);
    position_ = SeekInBlock(position_, size_, offset, origin);
    return static_cast<int64_t>(position_);
}

int64_t GIX_CALL ZrGixWriteFile::GetSize() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size;
        return GetFileSizeEx(handle_, &size) ? size.QuadPart : -1;
    }
    // An empty memory file gives 0, a closed one -1.
    return data_ ? static_cast<int64_t>(size_) : -1;
}

uint32_t GIX_CALL ZrGixWriteFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    // Only '\' ends a folder: "C:\t\a.txt" gives "a.txt", and a name without one is used whole.
    const wchar_t* name = wcsrchr(name_, L'\\');
    return CopyName(name ? name + 1 : name_, buffer, bytes);
}

uint32_t GIX_CALL ZrGixWriteFile::GetBuffer(const void** data, uint64_t* size) {
    const bool whole = data_ && size_ != 0;
    if (data)
        *data = whole ? data_ : nullptr;
    if (size)
        *size = whole ? size_ : 0;
    return whole && data && size ? 1 : 0;
}
