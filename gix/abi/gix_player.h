// Player plug-ins: render and play sound by themselves.
#pragma once

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixFile;
struct IGixFolder;
struct IGixPlayer;

// The one interface version a player module may report.
enum : uint32_t {
    GixPlayerInterfaceVersion = 3,
};

// Bits of GixPlayerModuleInfo::tagFlags.
enum : uint32_t {
    GixPlayerReadsTags = 1u << 0,  // Select writes the song's tags
};

#pragma pack(push, 4)
// Returned by IGixPlayerModule::GetModuleInfo; owned by the module; the
// decoder's layout. A null text reads as empty. 104 bytes; 80 in a 32-bit build.
struct GixPlayerModuleInfo {
    uint32_t size;              // not checked by the host
    uint32_t interfaceVersion;  // GixPlayerInterfaceVersion
    uint32_t pluginVersion;
    int32_t instanceLimit;  // as GixDecoderModuleInfo's
    GUID pluginId;
    const wchar_t* description;
    const wchar_t* credits;
    const wchar_t* extensions;           // what it plays, '/'-separated
    const wchar_t* multiSongExtensions;  // extensions whose files hold several songs
    const wchar_t* reserved1;
    const wchar_t* reserved2;
    uint32_t tagFlags;  // GixPlayerReadsTags
    uint32_t hasConfig;
    uint64_t reserved3;
    uint64_t reserved4;
};
#pragma pack(pop)

static_assert(sizeof(GixPlayerModuleInfo) == GixLayout(104, 80));
static_assert(offsetof(GixPlayerModuleInfo, interfaceVersion) == 4);
static_assert(offsetof(GixPlayerModuleInfo, pluginVersion) == 8);
static_assert(offsetof(GixPlayerModuleInfo, instanceLimit) == 12);
static_assert(offsetof(GixPlayerModuleInfo, pluginId) == 16);
static_assert(offsetof(GixPlayerModuleInfo, description) == 32);
static_assert(offsetof(GixPlayerModuleInfo, credits) == GixLayout(40, 36));
static_assert(offsetof(GixPlayerModuleInfo, extensions) == GixLayout(48, 40));
static_assert(offsetof(GixPlayerModuleInfo, multiSongExtensions) == GixLayout(56, 44));
static_assert(offsetof(GixPlayerModuleInfo, reserved1) == GixLayout(64, 48));
static_assert(offsetof(GixPlayerModuleInfo, reserved2) == GixLayout(72, 52));
static_assert(offsetof(GixPlayerModuleInfo, tagFlags) == GixLayout(80, 56));
static_assert(offsetof(GixPlayerModuleInfo, hasConfig) == GixLayout(84, 60));
static_assert(offsetof(GixPlayerModuleInfo, reserved3) == GixLayout(88, 64));
static_assert(offsetof(GixPlayerModuleInfo, reserved4) == GixLayout(96, 72));

struct IGixPlayerModule : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixPlayerModule;
    // 3: stores the module's record, valid while the module lives.
    virtual uint32_t GIX_CALL GetModuleInfo(const GixPlayerModuleInfo** info) = 0;
    // 4: the number of songs, 0 on failure.
    virtual uint32_t GIX_CALL Open(const GixOpenRequest* request, IGixFile* file,
                                   IGixFolder* folder, IGixPlayer** out) = 0;
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;  // 5
    // 6: as IGixDecoderModule::ApplyConfig.
    virtual int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                         int64_t intValue, double floatValue,
                                         const wchar_t* strValue) = 0;
};

// Values of IGixPlayer::GetState; any other value means stopped.
enum : uint32_t {
    GixPlayerPlaying = 1,
    GixPlayerPaused = 2,
};

struct IGixPlayer : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixPlayer;
    // 3: as IGixDecoder::Select.
    virtual uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                                     uint32_t flags) = 0;
    // 4: starts at startMs; visible is 1 while the main window is shown; non-zero on success.
    virtual uint32_t GIX_CALL Play(uint32_t startMs, uint32_t visible) = 0;
    virtual uint32_t GIX_CALL Pause() = 0;                      // 5: non-zero when paused
    virtual uint32_t GIX_CALL Resume() = 0;                     // 6
    virtual uint32_t GIX_CALL Stop() = 0;                       // 7
    virtual uint32_t GIX_CALL GetPosition() = 0;                // 8: ms
    virtual uint32_t GIX_CALL GetState() = 0;                   // 9
    virtual uint32_t GIX_CALL SetSpeed(uint32_t percent) = 0;   // 10
    virtual uint32_t GIX_CALL SetVolume(uint32_t percent) = 0;  // 11: 0..100
    virtual uint32_t GIX_CALL
    SetVisible(uint32_t visible) = 0;  // 12: 0 while the main window is minimised
    // 13, 14, 15: the player's own video window.
    virtual uint32_t GIX_CALL GetWindowRect(int32_t* left, int32_t* top, int32_t* width,
                                            int32_t* height) = 0;
    virtual uint32_t GIX_CALL SetWindowRect(int32_t left, int32_t top, int32_t width,
                                            int32_t height) = 0;
    virtual uint32_t GIX_CALL ShowWindow(uint32_t show) = 0;
    virtual uint32_t GIX_CALL SetLoop(uint32_t on) = 0;  // 16
    // 17: as IGixDecoder::UpdateConfig.
    virtual uint64_t GIX_CALL UpdateConfig(void* reserved) = 0;
};
