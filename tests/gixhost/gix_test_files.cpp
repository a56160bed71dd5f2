/*
 * Prepares inputs for decoder tests by opening a disk file, wrapping bytes in a memory file, or
 * reading a file whole. The two file objects go to the caller with one reference to release.
 */
#include "tests/gixhost/gix_test_files.h"

#include <windows.h>

#include <cstring>

ZrGixLocalFile* ZrOpenLocalFile(const std::wstring& path) {
    ZrGixLocalFile* file = new ZrGixLocalFile;
    if (!file->Open(path.c_str())) {
        // The object is reference counted, so giving up its first reference is what disposes of
        // it.
        file->Release();
        return nullptr;
    }
    return file;
}

ZrGixMemoryFile* ZrMemoryFileOf(const std::vector<unsigned char>& bytes, const wchar_t* name) {
    void* buffer = nullptr;
    // The constructor makes room for the given size and passes its address back through buffer.
    // The content is filled in afterwards, and skipped when there is none.
    ZrGixMemoryFile* file = new ZrGixMemoryFile(&buffer, bytes.size(), name);
    if (buffer && !bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    return file;
}

std::vector<unsigned char> ZrReadWholeFile(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size;
    // Larger files give an empty result, as the size must fit one ReadFile call.
    if (GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        if (!bytes.empty() &&
            (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
             read != bytes.size())) {
            // A short read yields nothing rather than a truncated file.
            bytes.clear();
        }
    }
    CloseHandle(file);
    return bytes;
}
