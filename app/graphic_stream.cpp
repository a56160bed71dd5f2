/*
 * Lets COM code read an IGixFile by passing Read, Seek and the size query on to it, while the
 * writing, locking and cloning calls answer E_NOTIMPL. The stream and the file are both reference
 * counted: the stream holds one reference on the file from constructor to destructor and deletes
 * itself when its own count reaches zero. Without a file it acts as an empty stream whose Seek
 * fails.
 */
#include "app/graphic_stream.h"

#include <cstring>

ZrStream::ZrStream(IGixFile* file) : file_(file) {
    if (file_)
        file_->AddRef();
}

ZrStream::~ZrStream() {
    if (file_)
        file_->Release();
}

HRESULT STDMETHODCALLTYPE ZrStream::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_IUnknown)) {
        *out = static_cast<IStream*>(this);
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ZrStream::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

ULONG STDMETHODCALLTYPE ZrStream::Release() {
    // The count is kept in a local because refCount_ is gone once the object has deleted itself.
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE ZrStream::Read(void* buffer, ULONG bytes, ULONG* read) {
    const ULONG done = file_ ? file_->Read(buffer, bytes) : 0;
    // The result is S_OK even at the end of the file, so a short read shows only in the count.
    if (read)
        *read = done;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ZrStream::Write(const void*, ULONG, ULONG*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ZrStream::Seek(LARGE_INTEGER offset, DWORD origin,
                                         ULARGE_INTEGER* position) {
    const int64_t at = file_ ? file_->Seek(offset.QuadPart, origin) : -1;
    if (position)
        position->QuadPart = static_cast<ULONGLONG>(at);
    // S_FALSE also passes SUCCEEDED(), so a caller that needs the move must compare with S_OK.
    return at == -1 ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE ZrStream::SetSize(ULARGE_INTEGER) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ZrStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                           ULARGE_INTEGER*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ZrStream::Commit(DWORD) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ZrStream::Revert() {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ZrStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ZrStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ZrStream::Stat(STATSTG* stat, DWORD flags) {
    if (flags != STATFLAG_NONAME || !stat)
        return E_INVALIDARG;
    // Clearing the structure leaves the name pointer null, so the caller has no string to free.
    memset(stat, 0, sizeof(*stat));
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = static_cast<ULONGLONG>(file_ ? file_->GetSize() : 0);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ZrStream::Clone(IStream**) {
    return E_NOTIMPL;
}
