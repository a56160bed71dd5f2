// A CD track presented as a file: it has no bytes a plug-in could read, only
// a name, TrackNN.cda, and a real path (the drive and that name) from which
// the CD player and decoders that play CD tracks take the track. Its folder
// is an empty one.
#pragma once

#include "gix/files/file_impl.h"
#include "gix/abi/gix_null_folder.h"

class ZrGixCdaFile : public ZrGixFileImpl {
public:
    static constexpr int MaxNameChars = 31;

    ZrGixCdaFile() = default;

    // path must contain "::AudioCD::" followed by a track number below 100
    // (no number counts as 0); the name becomes the path's first three
    // characters, "Track", the number as two digits and ".cda". 1 or 0.
    uint32_t SetPath(const wchar_t* path);

    uint32_t GIX_CALL Read(void*, uint32_t) override { return 0; }
    int64_t GIX_CALL Seek(int64_t, uint32_t) override { return -1; }
    int64_t GIX_CALL GetSize() override { return 0; }
    // TrackNN.cda; an empty text and 0 without a name.
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    // The whole name (E:\Track05.cda); 0 without one.
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override;
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override;

protected:
    ~ZrGixCdaFile() override = default;

private:
    wchar_t name[MaxNameChars + 1] = {};
};

// The folder of a CD track: no name, no entries, opens nothing.
using ZrGixCdaFolder = ZrGixNullFolder;
