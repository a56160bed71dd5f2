// Decoder plug-ins: the module, the decoder, and the records they exchange.
// Times are 64-bit counts of 100 ns (-1 unknown); positions are sample frames;
// sample formats are signed bits-per-sample codes (-64, -32, 8, 16, 24, 32).
#pragma once

#include <cstddef>

#include "gix/gix_ids.h"
#include "gix/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixDecoder;
struct IGixFile;
struct IGixFolder;
struct IGixTagInfo;

// Fixed layouts: the 64-bit fields sit at 4-byte boundaries, and a record may
// start on any 4-byte boundary.
#pragma pack(push, 4)

// Returned by IGixDecoderModule::GetModuleInfo; owned by the module. A null
// text reads as empty.
struct GixDecoderModuleInfo {
    uint32_t size;              // 104
    uint32_t interfaceVersion;  // 100 or 200
    uint32_t pluginVersion;     // higher versions come first in the plug-in order
    int32_t
        instanceLimit;  // 0 none; -1 one at a time, never in the runner; n: in process below n-1
    GUID pluginId;      // all zero when the plug-in has none
    const wchar_t* description;
    const wchar_t* credits;
    const wchar_t* extensions;           // ".mp+/.mpc"
    const wchar_t* multiSongExtensions;  // extensions whose files hold several songs
    const wchar_t* reserved1;
    const wchar_t* reserved2;
    uint32_t tagFlags;   // bit 0: title tags on Select; bit 1: extra tags
    uint32_t hasConfig;  // non-zero when the plug-in lists settings items
    uint64_t reserved3;
    uint64_t reserved4;
};

// Passed to IGixDecoderModule::Open; zero-filled by the caller.
struct GixOpenRequest {
    uint32_t size;  // 100
    uint8_t zero1[12];
    uint32_t sampleRate;   // 0: the plug-in's choice
    int32_t sampleFormat;  // 0: the plug-in's choice
    uint8_t zero2[24];
    int64_t fadeOutLength;  // for songs that loop
    uint32_t loopCount;     // for songs that loop
    uint8_t zero3[40];
};

// Owned by the decoder; returned by IGixDecoder::Select.
struct GixSoundInfo {
    uint32_t size;  // 100
    uint32_t song;  // the song selected
    uint32_t songCount;
    uint32_t sampleKind;  // 0 PCM, 1 DSD
    uint32_t sampleRate;
    int32_t sampleFormat;  // of what Render delivers
    uint32_t channels;
    uint32_t zero1;
    uint64_t length;        // -1 unknown
    int64_t loopLength;     // 0 no loop; -1 endless without known length
    int64_t fadeOutLength;  // -1 none
    uint32_t loopCount;
    uint32_t maxRenderFrames;  // 0 no limit
    uint32_t capabilities;     // bit 0: can seek
    uint32_t videoWidth;
    uint32_t videoHeight;
    uint8_t zero2[24];
};

#pragma pack(pop)

static_assert(sizeof(GixOpenRequest) == 100);
static_assert(offsetof(GixOpenRequest, sampleRate) == 16);
static_assert(offsetof(GixOpenRequest, sampleFormat) == 20);
static_assert(offsetof(GixOpenRequest, fadeOutLength) == 48);
static_assert(offsetof(GixOpenRequest, loopCount) == 56);
static_assert(offsetof(GixOpenRequest, zero3) == 60);

static_assert(sizeof(GixSoundInfo) == 100);
static_assert(offsetof(GixSoundInfo, song) == 4);
static_assert(offsetof(GixSoundInfo, songCount) == 8);
static_assert(offsetof(GixSoundInfo, sampleKind) == 12);
static_assert(offsetof(GixSoundInfo, sampleRate) == 16);
static_assert(offsetof(GixSoundInfo, sampleFormat) == 20);
static_assert(offsetof(GixSoundInfo, channels) == 24);
static_assert(offsetof(GixSoundInfo, length) == 32);
static_assert(offsetof(GixSoundInfo, loopLength) == 40);
static_assert(offsetof(GixSoundInfo, fadeOutLength) == 48);
static_assert(offsetof(GixSoundInfo, loopCount) == 56);
static_assert(offsetof(GixSoundInfo, maxRenderFrames) == 60);
static_assert(offsetof(GixSoundInfo, capabilities) == 64);
static_assert(offsetof(GixSoundInfo, videoWidth) == 68);
static_assert(offsetof(GixSoundInfo, videoHeight) == 72);
static_assert(offsetof(GixSoundInfo, zero2) == 76);

static_assert(offsetof(GixDecoderModuleInfo, interfaceVersion) == 4);
static_assert(offsetof(GixDecoderModuleInfo, pluginVersion) == 8);
static_assert(offsetof(GixDecoderModuleInfo, instanceLimit) == 12);
static_assert(offsetof(GixDecoderModuleInfo, pluginId) == 16);
static_assert(offsetof(GixDecoderModuleInfo, description) == 32);
#if defined(_WIN64)
static_assert(sizeof(GixDecoderModuleInfo) == 104);
static_assert(offsetof(GixDecoderModuleInfo, credits) == 40);
static_assert(offsetof(GixDecoderModuleInfo, extensions) == 48);
static_assert(offsetof(GixDecoderModuleInfo, multiSongExtensions) == 56);
static_assert(offsetof(GixDecoderModuleInfo, reserved1) == 64);
static_assert(offsetof(GixDecoderModuleInfo, reserved2) == 72);
static_assert(offsetof(GixDecoderModuleInfo, tagFlags) == 80);
static_assert(offsetof(GixDecoderModuleInfo, hasConfig) == 84);
static_assert(offsetof(GixDecoderModuleInfo, reserved3) == 88);
static_assert(offsetof(GixDecoderModuleInfo, reserved4) == 96);
#endif

struct IGixDecoderModule : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixDecoderModule;
    // 3: stores the module's record, valid while the module lives.
    virtual uint32_t GIX_CALL GetModuleInfo(const GixDecoderModuleInfo** out) = 0;
    // 4: the number of songs in file, 0 (and *out null) when it cannot be
    // decoded. folder may be null; the decoder keeps its own file reference.
    virtual uint32_t GIX_CALL Open(const GixOpenRequest* request, IGixFile* file,
                                   IGixFolder* folder, IGixDecoder** out) = 0;
    // 5: lists the settings sections and items; non-zero when it listed any.
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;
    // 6: a setting changed; a result above 2 makes the host read the module
    // information again.
    virtual uint32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                          int64_t intValue, double floatValue,
                                          const wchar_t* strValue) = 0;
};

struct IGixDecoder : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixDecoder;
    // 3: prepares song (from 1); the song selected, 0 when song is past the
    // last. info (optional) receives the decoder's record; with bit 31 of flags
    // the song's tags are written into tags.
    virtual uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                                     uint32_t flags) = 0;
    // 4: frames written (at most frames); fewer means the end of the song.
    virtual uint32_t GIX_CALL Render(void* buffer, uint32_t frames) = 0;
    // 5: the frame reached (0 after going back to the start when frame cannot be reached).
    virtual uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) = 0;
    // 6: the decoder's settings changed since it was opened; reserved is null.
    virtual uint32_t GIX_CALL UpdateConfig(void* reserved) = 0;
};

// Bit 31 of IGixDecoder::Select's flags: write the song's tags.
constexpr uint32_t kGixSelectTags = 0x80000000u;
