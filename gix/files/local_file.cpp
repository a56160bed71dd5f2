/*
 * Reads one file on disk and can let go of its handle without losing its place. GetRealFileW
 * closes the handle and saves the position, and the next Read, Seek or GetBuffer has EnsureHandle
 * open the file again at that position. The size is kept from the last opening, so GetSize needs
 * no handle. Once GetBuffer has mapped the file, handle and view stay until Close.
 */
#include "gix/files/local_file.h"

#include <cwchar>

namespace {

constexpr uint64_t LargestBuffer = 0x7FFFFFFE;

}  // namespace

ZrGixLocalFile::ZrGixLocalFile() = default;

ZrGixLocalFile::~ZrGixLocalFile() {
    Close();
}

uint32_t ZrGixLocalFile::Open(const wchar_t* path) {
    Close();
    if (!path)
        return 0;
    const size_t length = wcslen(path);
    if (length == 0 || length > MaxPathChars)
        return 0;
    // Runs up to and including length to copy the terminator. GetFileName later relies on '\' as
    // the only separator.
    for (size_t i = 0; i <= length; ++i)
        path_[i] = path[i] == L'/' ? L'\\' : path[i];
    if (!OpenHandle()) {
        path_[0] = 0;
        return 0;
    }
    return 1;
}

void ZrGixLocalFile::Close() {
    path_[0] = 0;
    if (view_) {
        UnmapViewOfFile(view_);
        view_ = nullptr;
    }
    if (mapping_) {
        CloseHandle(mapping_);
        mapping_ = nullptr;
    }
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    size_ = 0;
    savedPosition_ = 0;
}

bool ZrGixLocalFile::OpenHandle() {
    handle_ =
        CreateFileW(path_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(savedPosition_);
    // savedPosition_ is 0 after Close, so a first opening starts at the beginning and a reopening
    // where GetRealFileW left off.
    if (!SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN)) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return false;
    }
    LARGE_INTEGER size;
    size_ = GetFileSizeEx(handle_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    return true;
}

bool ZrGixLocalFile::EnsureHandle() {
    if (handle_ != INVALID_HANDLE_VALUE)
        return true;
    if (!path_[0])
        return false;
    if (OpenHandle())
        return true;
    // Clearing the path makes the failure final: later calls give nothing until Open succeeds
    // again.
    Close();
    return false;
}

uint32_t GIX_CALL ZrGixLocalFile::Read(void* buffer, uint32_t bytes) {
    if (!EnsureHandle())
        return 0;
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, bytes, &read, nullptr))
        return 0;
    return read;
}

int64_t GIX_CALL ZrGixLocalFile::Seek(int64_t offset, uint32_t origin) {
    if (origin > GixSeekEnd || !EnsureHandle())
        return -1;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    static_assert(FILE_BEGIN == GixSeekBegin && FILE_CURRENT == GixSeekCurrent &&
                  FILE_END == GixSeekEnd);
    // Win32 refuses a target before the start, which gives -1, but accepts one past the end.
    if (!SetFilePointerEx(handle_, distance, &position, origin))
        return -1;
    return position.QuadPart;
}

int64_t GIX_CALL ZrGixLocalFile::GetSize() {
    return static_cast<int64_t>(size_);
}

uint32_t GIX_CALL ZrGixLocalFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    const wchar_t* name = wcsrchr(path_, L'\\');
    return CopyName(name ? name + 1 : path_, buffer, bytes);
}

uint32_t GIX_CALL ZrGixLocalFile::GetRealFileW(const wchar_t** path) {
    if (!path)
        return 0;
    if (!path_[0]) {
        *path = nullptr;
        return 0;
    }
    // Closed so that the caller can open the path with share modes that an open handle would
    // refuse. With a view the handle stays, so no reopening changes size_ under the mapped bytes.
    if (handle_ != INVALID_HANDLE_VALUE && !view_) {
        const int64_t position = Seek(0, GixSeekCurrent);
        savedPosition_ = position > 0 ? static_cast<uint64_t>(position) : 0;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    *path = path_;
    return 1;
}

uint32_t GIX_CALL ZrGixLocalFile::GetBuffer(const void** data, uint64_t* size) {
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!data || !size)
        return 0;
    if (!view_) {
        // Windows cannot map an empty file, so size 0 gives no buffer.
        if (!EnsureHandle() || size_ == 0 || size_ > LargestBuffer)
            return 0;
        mapping_ = CreateFileMappingW(handle_, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping_)
            return 0;
        view_ = MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size_));
        if (!view_) {
            // Without this a later call would overwrite mapping_ and lose the handle.
            CloseHandle(mapping_);
            mapping_ = nullptr;
            return 0;
        }
    }
    *data = view_;
    *size = size_;
    return 1;
}
