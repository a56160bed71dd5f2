// A file over a block of memory handed to plug-ins: either the caller's
// buffer, read in place (the caller keeps it alive and frees it; the form the
// host provider makes), or a block the file owns and frees.
#pragma once

#include "gix/files/file_impl.h"

class ZrGixMemoryFile : public ZrGixFileImpl {
public:
    // Longest name kept, in characters.
    static constexpr size_t MaxNameChars = 259;

    // Reads data in place. name: its text after the last '/' or '\' is the
    // file's name (at most MaxNameChars characters; null reads as empty).
    ZrGixMemoryFile(const void* data, uint64_t size, const wchar_t* name);
    // Owns the block: adopts *buffer, or, when *buffer is null, allocates
    // size bytes and returns them through *buffer for the caller to fill
    // (null and an empty file when that fails).
    ZrGixMemoryFile(void** buffer, uint64_t size, const wchar_t* name);

    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    // Targets before the start or past the end stop there; an unknown origin
    // counts from the start.
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    int64_t GIX_CALL GetSize() override;
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    // The data itself, below 2,147,483,647 bytes (an empty file gives size 0).
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override;

protected:
    ~ZrGixMemoryFile() override;

private:
    void SetName(const wchar_t* name);

    wchar_t name_[MaxNameChars + 3] = {};
    const unsigned char* data_ = nullptr;
    void* owned_ = nullptr;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
};
