// Small files for the tag fetch tests, built as bytes: songs with an APE tag,
// ustar archives, and a file whose name is as long as a test wants.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "gix/files/file_impl.h"
#include "tests/media/media_test_files.h"

// An APEv2 tag (items and footer), and a Musepack-like song: 64 bytes of
// head ("MPCK") before the tag.
std::string ApeTag(std::initializer_list<std::pair<const char*, std::string>> items);
std::string ApeSong(std::initializer_list<std::pair<const char*, std::string>> items);
// A ustar archive of the files (path inside, bytes), in that order.
std::string Ustar(std::initializer_list<std::pair<const char*, std::string>> files);

// A file over bytes that answers any name.
class TestNamedFile : public ZrGixFileImpl {
public:
    TestNamedFile(std::string bytes, std::wstring name)
        : data(std::move(bytes)), name(std::move(name)) {}
    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    int64_t GIX_CALL GetSize() override { return int64_t(data.size()); }
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override {
        return CopyName(name.c_str(), buffer, bytes);
    }
    uint32_t GIX_CALL GetBuffer(const void** out, uint64_t* size) override;

private:
    std::string data;
    std::wstring name;
    uint64_t position = 0;
};
