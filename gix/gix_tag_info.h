// The host's tag store for one song, and the tag setter of the older plug-in
// interface reached through it.
#pragma once

#include "gix/gix_ids.h"
#include "gix/gix_unknown.h"

struct IGixFile;
struct IGixFolder;

struct IGixTagInfo : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixTagInfo;
    // 3: reads a tag format the host knows from file: 1 ID3v2, 2 APE, 3 PSF,
    // 4 ASF, 5 RIFF INFO, 7 Lyrics3, 8 ID3v1; type 0 returns 1 and reads
    // nothing; other types return -1. The file position is restored.
    virtual int32_t GIX_CALL ReadStandardTag(IGixFile* file, IGixFolder* folder, uint32_t type,
                                             uint32_t flags) = 0;
    // 4: bytes the value of tag name needs; copies as much as fits, terminated.
    virtual uint32_t GIX_CALL GetValue(const wchar_t* name, wchar_t* buffer, uint32_t bytes) = 0;
    // 5: the store's overwrite mode.
    virtual uint32_t GIX_CALL SetOverwrite(uint32_t on) = 0;
    // 6: attaches a picture.
    virtual uint32_t GIX_CALL AddPicture(uint32_t pictureType, const wchar_t* typeName,
                                         const wchar_t* mimeType, const wchar_t* description,
                                         int32_t width, int32_t height, const void* data,
                                         uint32_t bytes) = 0;
    // 7 to 15: SetValue<name encoding><value encoding>, A = ANSI, W = UTF-16,
    // U8 = UTF-8; lengths in bytes, -1 for zero-terminated texts.
    virtual uint32_t GIX_CALL SetValueAA(const char* name, int32_t nameBytes, const char* value,
                                         int32_t valueBytes) = 0;
    virtual uint32_t GIX_CALL SetValueAW(const char* name, int32_t nameBytes, const wchar_t* value,
                                         int32_t valueBytes) = 0;
    virtual uint32_t GIX_CALL SetValueAU8(const char* name, int32_t nameBytes, const char* value,
                                          int32_t valueBytes) = 0;
    virtual uint32_t GIX_CALL SetValueWA(const wchar_t* name, int32_t nameBytes, const char* value,
                                         int32_t valueBytes) = 0;
    virtual uint32_t GIX_CALL SetValueWW(const wchar_t* name, int32_t nameBytes,
                                         const wchar_t* value, int32_t valueBytes) = 0;
    virtual uint32_t GIX_CALL SetValueWU8(const wchar_t* name, int32_t nameBytes, const char* value,
                                          int32_t valueBytes) = 0;
    virtual uint32_t GIX_CALL SetValueU8A(const char* name, int32_t nameBytes, const char* value,
                                          int32_t valueBytes) = 0;
    virtual uint32_t GIX_CALL SetValueU8W(const char* name, int32_t nameBytes, const wchar_t* value,
                                          int32_t valueBytes) = 0;
    virtual uint32_t GIX_CALL SetValueU8U8(const char* name, int32_t nameBytes, const char* value,
                                           int32_t valueBytes) = 0;
};

// The older interface's tag setter: three slots and no IUnknown part. Names
// are ANSI; all texts are zero-terminated.
struct IHuxTagInfo {
    static constexpr const GUID& kIid = IID_IHuxTagInfo;
    virtual uint32_t GIX_CALL SetValueA(const char* name, const char* value) = 0;
    virtual uint32_t GIX_CALL SetValueW(const char* name, const wchar_t* value) = 0;
    virtual uint32_t GIX_CALL SetValueU8(const char* name, const char* value) = 0;
};
