// A file the program creates and fills, readable afterwards as an IGixFile:
// either a file on disk opened for writing, or a growing block of memory
// with a name (a file made on the fly for a plug-in, read back through the
// same object). Writing belongs to the class; the interface slots read.
#pragma once

#include <windows.h>

#include "gix/files/file_impl.h"

class ZrGixWriteFile : public ZrGixFileImpl {
public:
    // Longest path kept, in characters.
    static constexpr size_t MaxPathChars = 259;

    ZrGixWriteFile();

    // Closes what is open, then opens path: GENERIC_READ alone an existing
    // file (others may write it meanwhile), GENERIC_WRITE alone a new or
    // emptied file, both a new file only (an existing one fails); neither
    // opens nothing. 1 or 0; a path longer than MaxPathChars is refused.
    uint32_t Open(const wchar_t* path, uint32_t access);
    // Closes what is open and starts an empty block of memory named path.
    // 1, or 0 when the name is too long or the block cannot be allocated.
    uint32_t OpenMemory(const wchar_t* path);
    // Bytes written: to the file, or into the block at the position (which
    // grows the block and the size as needed).
    uint32_t Write(const void* data, uint32_t bytes);
    void Close();

    // In memory, reading at or past the end zero-fills buffer and gives 0.
    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    // -1 when closed or unknown.
    int64_t GIX_CALL GetSize() override;
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    // The block of a memory file that holds data; never for a file on disk.
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override;

protected:
    ~ZrGixWriteFile() override;

private:
    bool SetName(const wchar_t* path);

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    wchar_t name_[MaxPathChars + 1] = {};
    unsigned char* data_ = nullptr;  // the block in memory mode
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    uint64_t capacity_ = 0;
};
