// Decoder plug-ins: the module, the decoder, and the records they exchange.
// Times are 64-bit counts of 100 ns (-1 unknown); positions are sample frames.
#pragma once

#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_tag_info.h"
#include "gix/abi/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixDecoder;
struct IGixFile;
struct IGixFolder;

// Interface versions a decoder module may report; the host refuses any other.
enum : uint32_t {
    GixDecoderInterfaceVersion100 = 100,
    GixDecoderInterfaceVersion200 = 200,
};

// Sample format codes: signed bits per sample; samples are interleaved.
enum GixSampleFormat : int32_t {
    GixSampleFormatAny = 0,  // in a request: the plug-in's choice
    GixSampleFloat64 = -64,
    GixSampleFloat32 = -32,
    GixSampleInt32 = 32,
    GixSampleInt24 = 24,
    GixSampleInt16 = 16,
    GixSampleUInt8 = 8,
};

// Kinds of samples. The host applies effects and volume to PCM only.
enum GixSampleKind : uint32_t {
    GixSamplePcm = 0,
    GixSampleDsd = 1,
};

// Bits of GixSoundInfo::capabilities.
enum : uint32_t {
    GixCanSeek = 1u << 0,
};

// Bits of GixDecoderModuleInfo::tagFlags.
enum : uint32_t {
    GixModuleTitleTags = 1u << 0,  // Select writes the song's title tags
    GixModuleExtraTags = 1u << 1,  // Select writes extra tags (bit rate, ReplayGain)
};

// Layouts with 64-bit fields at 4-byte boundaries: a record may start on any
// 4-byte boundary, so readers copy its fields. In a 32-bit build this is the
// natural layout.
#pragma pack(push, 4)

// Returned by IGixDecoderModule::GetModuleInfo; owned by the module. A null
// text reads as empty. 104 bytes; 80 in a 32-bit build.
struct GixDecoderModuleInfo {
    uint32_t size;              // not checked by the host
    uint32_t interfaceVersion;  // GixDecoderInterfaceVersion100 or ...200
    uint32_t pluginVersion;     // higher versions come first in the plug-in order
    // 0 none; -1 one at a time, never in the runner; n: in process while fewer
    // than n-1 in-process instances live.
    int32_t instanceLimit;
    GUID pluginId;  // all zero when the plug-in has none
    const wchar_t* description;
    const wchar_t* credits;
    const wchar_t* extensions;           // ".mp+/.mpc"
    const wchar_t* multiSongExtensions;  // extensions whose files hold several songs
    const wchar_t* reserved1;
    const wchar_t* reserved2;
    uint32_t tagFlags;   // GixModuleTitleTags, GixModuleExtraTags
    uint32_t hasConfig;  // non-zero when the plug-in lists settings items
    uint64_t reserved3;
    uint64_t reserved4;
};

// Passed to IGixDecoderModule::Open; zero-filled by the caller. 100 bytes.
struct GixOpenRequest {
    uint32_t size;  // 100
    uint8_t zero1[12];
    uint32_t sampleRate;   // 0: the plug-in's choice
    int32_t sampleFormat;  // GixSampleFormat; GixSampleFormatAny: the plug-in's choice
    uint8_t zero2[24];
    int64_t fadeOutLength;  // for songs that loop
    uint32_t loopCount;     // for songs that loop
    uint8_t zero3[40];
};

// Owned by the decoder; returned by IGixDecoder::Select. 100 bytes.
struct GixSoundInfo {
    uint32_t size;  // 100
    uint32_t song;  // the song selected
    uint32_t songCount;
    uint32_t sampleKind;  // GixSampleKind
    uint32_t sampleRate;
    int32_t sampleFormat;  // GixSampleFormat of what Render delivers
    uint32_t channels;
    uint32_t zero1;
    uint64_t length;        // -1 unknown
    int64_t loopLength;     // 0 no loop; -1 endless without known length
    int64_t fadeOutLength;  // -1 none
    uint32_t loopCount;
    uint32_t maxRenderFrames;  // 0 no limit
    uint32_t capabilities;     // GixCanSeek
    uint32_t videoWidth;
    uint32_t videoHeight;
    uint8_t zero2[24];
};

#pragma pack(pop)

static_assert(sizeof(GixOpenRequest) == 100);
static_assert(offsetof(GixOpenRequest, sampleRate) == 16);
static_assert(offsetof(GixOpenRequest, sampleFormat) == 20);
static_assert(offsetof(GixOpenRequest, zero2) == 24);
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
static_assert(offsetof(GixSoundInfo, zero1) == 28);
static_assert(offsetof(GixSoundInfo, length) == 32);
static_assert(offsetof(GixSoundInfo, loopLength) == 40);
static_assert(offsetof(GixSoundInfo, fadeOutLength) == 48);
static_assert(offsetof(GixSoundInfo, loopCount) == 56);
static_assert(offsetof(GixSoundInfo, maxRenderFrames) == 60);
static_assert(offsetof(GixSoundInfo, capabilities) == 64);
static_assert(offsetof(GixSoundInfo, videoWidth) == 68);
static_assert(offsetof(GixSoundInfo, videoHeight) == 72);
static_assert(offsetof(GixSoundInfo, zero2) == 76);

static_assert(sizeof(GixDecoderModuleInfo) == GixLayout(104, 80));
static_assert(offsetof(GixDecoderModuleInfo, interfaceVersion) == 4);
static_assert(offsetof(GixDecoderModuleInfo, pluginVersion) == 8);
static_assert(offsetof(GixDecoderModuleInfo, instanceLimit) == 12);
static_assert(offsetof(GixDecoderModuleInfo, pluginId) == 16);
static_assert(offsetof(GixDecoderModuleInfo, description) == 32);
static_assert(offsetof(GixDecoderModuleInfo, credits) == GixLayout(40, 36));
static_assert(offsetof(GixDecoderModuleInfo, extensions) == GixLayout(48, 40));
static_assert(offsetof(GixDecoderModuleInfo, multiSongExtensions) == GixLayout(56, 44));
static_assert(offsetof(GixDecoderModuleInfo, reserved1) == GixLayout(64, 48));
static_assert(offsetof(GixDecoderModuleInfo, reserved2) == GixLayout(72, 52));
static_assert(offsetof(GixDecoderModuleInfo, tagFlags) == GixLayout(80, 56));
static_assert(offsetof(GixDecoderModuleInfo, hasConfig) == GixLayout(84, 60));
static_assert(offsetof(GixDecoderModuleInfo, reserved3) == GixLayout(88, 64));
static_assert(offsetof(GixDecoderModuleInfo, reserved4) == GixLayout(96, 72));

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
    // information again. Signed 32-bit, as the runner carries it.
    virtual int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                         int64_t intValue, double floatValue,
                                         const wchar_t* strValue) = 0;
};

struct IGixDecoder : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixDecoder;
    // 3: prepares song (from 1); the song selected, 0 when song is past the
    // last. info (optional) receives the decoder's record; with GixTagOthers
    // (bit 31) in flags the song's tags asked for are written into tags.
    virtual uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                                     uint32_t flags) = 0;
    // 4: frames written (at most frames); fewer means the end of the song.
    virtual uint32_t GIX_CALL Render(void* buffer, uint32_t frames) = 0;
    // 5: the frame reached (0 after going back to the start when frame cannot be reached).
    virtual uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) = 0;
    // 6: the decoder's settings changed since it was opened; reserved is null.
    // 64-bit, as the runner forwards it; the host reads nothing from it.
    virtual uint64_t GIX_CALL UpdateConfig(void* reserved) = 0;
};
