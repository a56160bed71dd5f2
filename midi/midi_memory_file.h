// A file in memory that the flat Standard MIDI File is handed out as: owns
// its bytes, bears a name, can be cloned (the clone shares the bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_unknown_impl.h"

class ZrMidiMemoryFile : public ZrGixUnknownImpl<IGixFile> {
public:
    // The result holds one reference.
    static ZrMidiMemoryFile* Create(std::vector<uint8_t> bytes, const wchar_t* name);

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
    ZrMidiMemoryFile(std::shared_ptr<const std::vector<uint8_t>> bytes, std::wstring name)
        : bytes(std::move(bytes)), name(std::move(name)) {}
    ~ZrMidiMemoryFile() override = default;

    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::wstring name;
    uint64_t position = 0;
};
