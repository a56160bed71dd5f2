/*
 * Serves a decoder's reads from an open Win32 handle, which the object owns from Open until its
 * destructor closes it. Read and Seek share the handle's own file position, so each read continues
 * where the last call left off. The stored path answers the name queries, and offers that are not
 * supported clear their outputs and return 0. Two free helpers stand beside the class: one copies
 * a name under the size rules of GetFileName, the other loads a whole file through a handle of its
 * own.
 */
#include "tests/gixhost/gix_disk_file.h"

#include <cstring>

GixDiskFile* GixDiskFile::Open(const std::wstring& path) {
    // Sharing for writing as well lets the open succeed while another handle has the file open for
    // writing.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return new GixDiskFile(handle, path);
}

GixDiskFile::GixDiskFile(HANDLE handle, const std::wstring& path) : handle_(handle), path_(path) {}

GixDiskFile::~GixDiskFile() {
    CloseHandle(handle_);
}

uint32_t GIX_CALL GixDiskFile::Read(void* buffer, uint32_t bytes) {
    DWORD read = 0;
    // A failed read and the end of the file both come back as 0.
    if (!ReadFile(handle_, buffer, bytes, &read, nullptr))
        return 0;
    return read;
}

int64_t GIX_CALL GixDiskFile::Seek(int64_t offset, uint32_t origin) {
    static const DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    // Must precede the use of origin as an index into the three entries of kMethods.
    if (origin > 2)
        return -1;
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    // Windows refuses a position before the start, which becomes -1, but accepts one past the end.
    if (!SetFilePointerEx(handle_, distance, &position, kMethods[origin]))
        return -1;
    return position.QuadPart;
}

int64_t GIX_CALL GixDiskFile::GetSize() {
    LARGE_INTEGER size;
    return GetFileSizeEx(handle_, &size) ? size.QuadPart : -1;
}

uint32_t GIX_CALL GixDiskFile::Clone(IGixFile** out) {
    if (out)
        *out = nullptr;
    return 0;
}

uint32_t GIX_CALL GixDiskFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    // Either kind of slash counts: "C:\songs/a.bin" gives "a.bin", and a path without one is given
    // whole.
    size_t slash = path_.find_last_of(L"\\/");
    return GixCopyFileName(slash == std::wstring::npos ? path_ : path_.substr(slash + 1), buffer,
                           bytes);
}

uint32_t GIX_CALL GixDiskFile::GetRealFileW(const wchar_t** path) {
    if (!path)
        return 0;
    *path = path_.c_str();
    // The caller borrows the text of path_, which stays valid only as long as this object.
    return 1;
}

uint32_t GIX_CALL GixDiskFile::GetRealFileA(const char** path) {
    if (path)
        *path = nullptr;
    return 0;
}

uint32_t GIX_CALL GixDiskFile::GetBuffer(const void** data, uint64_t* size) {
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    return 0;
}

uint32_t GIX_CALL GixDiskFile::Abort() {
    return 0;
}

uint32_t GixCopyFileName(const std::wstring& name, wchar_t* buffer, uint32_t bytes) {
    // Counted in bytes, terminator included: with the 2-byte wchar_t of Windows, "ab" needs 6.
    const uint32_t needed = static_cast<uint32_t>((name.size() + 1) * sizeof(wchar_t));
    if (buffer && bytes >= needed) {
        std::memcpy(buffer, name.c_str(), needed);
    } else if (buffer && bytes >= sizeof(wchar_t)) {
        // A name that does not fit is never cut short. The caller sees an empty text and learns
        // the size to provide from the return value.
        buffer[0] = L'\0';
    }
    return needed;
}

std::vector<unsigned char> GixReadWholeFile(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size;
    // The bound keeps the size within the DWORD that a single ReadFile takes. Files of 0x7FFFFFFF
    // bytes or more give an empty result.
    if (GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!bytes.empty() &&
            (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
             read != bytes.size())) {
            // A partly read file is dropped, so the caller gets the whole content or nothing.
            bytes.clear();
        }
    }
    CloseHandle(file);
    return bytes;
}
