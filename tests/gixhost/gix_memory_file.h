// IGixFile over bytes that it owns. It may report a size of its own instead of
// the real one, to show a decoder a file larger than any test would write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gix/gix_file.h"
#include "gix/gix_unknown_impl.h"

class GixMemoryFile : public ZrGixUnknownImpl<IGixFile> {
public:
    // The result holds one reference.
    static GixMemoryFile* Create(std::vector<unsigned char> bytes, std::wstring name);

    // GetSize answers size from now on (the data read stays the same).
    void ReportSize(int64_t size) { reportedSize_ = size; }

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
    GixMemoryFile(std::vector<unsigned char> bytes, std::wstring name);
    ~GixMemoryFile() override = default;

    std::vector<unsigned char> bytes_;
    std::wstring name_;
    uint64_t position_ = 0;
    int64_t reportedSize_;
};
