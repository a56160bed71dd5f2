// An IGixFile over a block of memory: either the caller's bytes, read in place
// while the caller keeps them alive, or a buffer that the file owns and frees.
#pragma once

#include <cstdint>

#include "gix/gix_file.h"
#include "gix/gix_unknown_impl.h"

class ZrGixMemoryFile : public ZrGixUnknownImpl<IGixFile> {
public:
    // Reads the caller's data without copying.
    ZrGixMemoryFile(const void* data, uint64_t size, const wchar_t* name);
    // Owns a buffer: adopts *buffer when it is not null, otherwise allocates
    // size bytes and hands them out through *buffer to be filled (null when
    // memory ran out; the file then has no data).
    ZrGixMemoryFile(void** buffer, uint64_t size, const wchar_t* name);

    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    int64_t GIX_CALL GetSize() override;
    uint32_t GIX_CALL Clone(IGixFile** out) override;
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override;
    uint32_t GIX_CALL GetRealFileA(const char** path) override;
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override;
    uint32_t GIX_CALL Abort() override;

    // The name given at creation after its last '/' or '\' (at most 259 characters).
    const wchar_t* Name() const { return name; }

protected:
    ~ZrGixMemoryFile() override;

private:
    void SetName(const wchar_t* path);

    wchar_t name[262] = {};
    const unsigned char* data = nullptr;
    void* owned = nullptr;
    uint64_t position = 0;
    uint64_t size = 0;
};
