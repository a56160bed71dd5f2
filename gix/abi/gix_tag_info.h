// The host's tag store for one song, and the tag setter of the older plug-in
// interface reached through it.
#pragma once

#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

struct IGixFile;
struct IGixFolder;

// Tag-request flags: the mask of tags a caller wants, passed to Select and
// Convert and to every tag reader of the host.
enum GixTagRequest : uint32_t {
    GixTagTitle = 1u << 0,
    GixTagArtist = 1u << 1,
    GixTagAlbum = 1u << 2,
    GixTagGenre = 1u << 3,
    GixTagDate = 1u << 4,
    GixTagComment = 1u << 5,
    GixTagTrackNumbers = 1u << 6,  // track and disc numbers and totals
    GixTagAlbumArtist = 1u << 7,
    GixTagCopyright = 1u << 8,
    GixTagReplayGain = 1u << 9,
    GixTagPictures = 1u << 10,
    // Every other tag. A plug-in also reads this bit as the request to write
    // tags at all: without it Select writes none.
    GixTagOthers = 1u << 31,
};

// Tag formats IGixTagInfo::ReadStandardTag reads from a file for a plug-in.
enum GixStandardTag : uint32_t {
    GixStandardTagNone = 0,  // reads nothing and answers 1
    GixStandardTagId3v2 = 1,
    GixStandardTagApe = 2,
    GixStandardTagPsf = 3,
    GixStandardTagAsf = 4,
    GixStandardTagRiffInfo = 5,
    GixStandardTagLyrics3 = 7,
    GixStandardTagId3v1 = 8,
};

struct IGixTagInfo : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixTagInfo;
    // 3: reads a tag format the host knows (GixStandardTag) from file into
    // the store; GixStandardTagNone returns 1 and reads nothing; other types
    // return -1. flags are GixTagRequest bits. The file position is restored.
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
