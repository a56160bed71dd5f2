// IGixFile over a file on disk, read through a Win32 handle: the least a host
// must hand a decoder. Clone, GetBuffer and the ANSI path are not offered.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gix/gix_file.h"
#include "gix/gix_unknown_impl.h"

class GixDiskFile : public ZrGixUnknownImpl<IGixFile> {
public:
    // Opens path for shared reading; null when it cannot be opened. The result
    // holds one reference.
    static GixDiskFile* Open(const std::wstring& path);

    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    int64_t GIX_CALL GetSize() override;
    uint32_t GIX_CALL Clone(IGixFile** out) override;
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override;
    uint32_t GIX_CALL GetRealFileA(const char** path) override;
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override;
    uint32_t GIX_CALL Abort() override;

private:
    GixDiskFile(HANDLE handle, const std::wstring& path);
    ~GixDiskFile() override;

    HANDLE handle_;
    std::wstring path_;
};

// The size GetFileName reports for name, and the copy it makes when it fits:
// the whole name with its terminator, or an empty text.
uint32_t GixCopyFileName(const std::wstring& name, wchar_t* buffer, uint32_t bytes);

// The whole content of the file at path; empty when it cannot be read.
std::vector<unsigned char> GixReadWholeFile(const std::wstring& path);
