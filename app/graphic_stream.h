// A read-only IStream over an IGixFile, so that the system's picture loader
// can read a picture that lies in an archive or in a tag.
#pragma once

#include <windows.h>

#include <objidl.h>

#include "gix/abi/gix_file.h"

class ZrStream : public IStream {
public:
    // Takes its own reference on file (released with the stream). The
    // creator owns the first reference.
    explicit ZrStream(IGixFile* file);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override;
    // S_FALSE when the file cannot move there (the position is then unchanged).
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin,
                                   ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override;
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                     ULARGE_INTEGER*) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override;
    // Only without the name (STATFLAG_NONAME): type and size.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override;

protected:
    virtual ~ZrStream();

private:
    ZrStream(const ZrStream&) = delete;
    ZrStream& operator=(const ZrStream&) = delete;

    LONG refCount_ = 1;
    IGixFile* file_;
};
