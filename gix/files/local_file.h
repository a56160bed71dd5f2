// A file on disk handed to plug-ins. It shares the file with every other
// reader, writer and deleter, and it can give its path to a plug-in that
// wants to open the file itself: its own handle is then closed and reopened
// at the same position by the next Read, Seek or GetBuffer.
#pragma once

#include <windows.h>

#include "gix/files/file_impl.h"

class ZrGixLocalFile : public ZrGixFileImpl {
public:
    // Longest path kept, in characters.
    static constexpr size_t MaxPathChars = 259;

    ZrGixLocalFile();

    // Closes what is open, then opens path ('/' read as '\') for reading.
    // 1, or 0 when it cannot be opened or is longer than MaxPathChars (a
    // longer path is refused, never cut to another file's name).
    uint32_t Open(const wchar_t* path);
    virtual void Close();

    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    // The size read when the file was (re)opened.
    int64_t GIX_CALL GetSize() override;
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    // The path; unless the file is mapped its handle is closed meanwhile.
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override;
    // The whole file mapped read-only (1 to 2,147,483,646 bytes), until Close.
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override;

protected:
    ~ZrGixLocalFile() override;

private:
    // Opens path_ at savedPosition_ and reads the size; false leaves it closed.
    bool OpenHandle();
    // Reopens a handle that GetRealFileW closed; false (and closed for good)
    // when there is no path or it cannot be opened again.
    bool EnsureHandle();

    wchar_t path_[MaxPathChars + 3] = {};
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    const void* view_ = nullptr;
    uint64_t size_ = 0;
    uint64_t savedPosition_ = 0;
};
