// A readable file; every file a host hands out implements it.
#pragma once

#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

// Origins of IGixFile::Seek.
enum GixSeekOrigin : uint32_t {
    GixSeekBegin = 0,
    GixSeekCurrent = 1,
    GixSeekEnd = 2,
};

struct IGixFile : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixFile;
    // 3: bytes read (0 at the end or on failure).
    virtual uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) = 0;
    // 4: from a GixSeekOrigin; the new position, or -1 (unchanged).
    virtual int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) = 0;
    // 5: size in bytes, -1 when unknown.
    virtual int64_t GIX_CALL GetSize() = 0;
    // 6: 1 with a second reader of the same data (own position); 0 when the
    // file cannot be cloned.
    virtual uint32_t GIX_CALL Clone(IGixFile** out) = 0;
    // 7: bytes the file's name (no folders) needs with its terminator; copied
    // only when it fits, else the buffer receives an empty text.
    virtual uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) = 0;
    // 8: 1 with the full path of a file on disk holding the same bytes.
    virtual uint32_t GIX_CALL GetRealFileW(const wchar_t** path) = 0;
    // 9: as 8 with a path any ANSI program can open.
    virtual uint32_t GIX_CALL GetRealFileA(const char** path) = 0;
    // 10: 1 with the whole file in memory, valid while the file lives.
    virtual uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) = 0;
    // 11: asks the file to stop lengthy work; 0 when there is nothing to stop.
    virtual uint32_t GIX_CALL Abort() = 0;
};
