// Output-device plug-ins. The host serialises every call into one device.
#pragma once

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixOutDevice;

// The one interface version an output-device module may report.
enum : uint32_t {
    GixOutDeviceInterfaceVersion = 9,
};

// Bits of GixOutDeviceModuleInfo::flags.
enum : uint32_t {
    // The device cannot play a new stream while the last one is still
    // sounding: the player closes it before opening the next.
    GixOutDeviceNoOverlap = 1u << 3,
};

#pragma pack(push, 4)
// Returned by IGixOutDeviceModule::GetModuleInfo; owned by the module. A null
// text reads as empty. 64 bytes; 52 in a 32-bit build.
struct GixOutDeviceModuleInfo {
    uint32_t size;              // not checked by the host
    uint32_t interfaceVersion;  // GixOutDeviceInterfaceVersion
    uint32_t pluginVersion;
    int32_t instanceLimit;  // as GixDecoderModuleInfo's
    GUID pluginId;
    const wchar_t* description;
    const wchar_t* credits;
    const wchar_t* deviceName;  // the plug-in's name shown to the user ("DirectSound")
    uint32_t hasConfig;
    uint32_t flags;  // GixOutDeviceNoOverlap
};
#pragma pack(pop)

static_assert(sizeof(GixOutDeviceModuleInfo) == GixLayout(64, 52));
static_assert(offsetof(GixOutDeviceModuleInfo, interfaceVersion) == 4);
static_assert(offsetof(GixOutDeviceModuleInfo, pluginVersion) == 8);
static_assert(offsetof(GixOutDeviceModuleInfo, instanceLimit) == 12);
static_assert(offsetof(GixOutDeviceModuleInfo, pluginId) == 16);
static_assert(offsetof(GixOutDeviceModuleInfo, description) == 32);
static_assert(offsetof(GixOutDeviceModuleInfo, credits) == GixLayout(40, 36));
static_assert(offsetof(GixOutDeviceModuleInfo, deviceName) == GixLayout(48, 40));
static_assert(offsetof(GixOutDeviceModuleInfo, hasConfig) == GixLayout(56, 44));
static_assert(offsetof(GixOutDeviceModuleInfo, flags) == GixLayout(60, 48));

// Passed to IGixOutDeviceModule::Open; zero-filled by the caller. 40 bytes.
struct GixOutDeviceFormat {
    uint32_t size;        // 40
    uint32_t sampleKind;  // GixSampleKind
    uint32_t sampleRate;
    int32_t sampleFormat;  // GixSampleFormat
    uint32_t channels;
    uint8_t zero[20];
};

static_assert(sizeof(GixOutDeviceFormat) == 40);
static_assert(offsetof(GixOutDeviceFormat, sampleKind) == 4);
static_assert(offsetof(GixOutDeviceFormat, sampleRate) == 8);
static_assert(offsetof(GixOutDeviceFormat, sampleFormat) == 12);
static_assert(offsetof(GixOutDeviceFormat, channels) == 16);
static_assert(offsetof(GixOutDeviceFormat, zero) == 20);

// Implemented by the host's device store.
struct IGixDeviceEnumerator : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixDeviceEnumerator;
    // 3: adds a device (name cut to 255, id to 127 characters; once per name and id); non-zero.
    virtual uint32_t GIX_CALL AddDevice(const wchar_t* name, const wchar_t* id) = 0;
};

struct IGixOutDeviceModule : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixOutDeviceModule;
    // 3: stores the module's record, valid while the module lives.
    virtual uint32_t GIX_CALL GetModuleInfo(const GixOutDeviceModuleInfo** info) = 0;
    // 4: non-zero with one of the module's devices opened for format;
    // blockFrames is what the host writes per block.
    virtual uint32_t GIX_CALL Open(const wchar_t* deviceName, const wchar_t* deviceId,
                                   const GixOutDeviceFormat* format, uint32_t blockFrames,
                                   IGixOutDevice** out) = 0;
    // 5: reports the module's devices.
    virtual uint32_t GIX_CALL EnumDevices(IGixDeviceEnumerator* enumerator) = 0;
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;  // 6
    // 7: as IGixDecoderModule::ApplyConfig.
    virtual int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                         int64_t intValue, double floatValue,
                                         const wchar_t* strValue) = 0;
};

struct IGixOutDevice : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixOutDevice;
    // 3: queues frames in the opened format; non-zero when accepted.
    virtual uint32_t GIX_CALL Write(const void* data, uint32_t frames) = 0;
    // 4: blocks until the device can take the next block (or is stopped).
    virtual uint32_t GIX_CALL Wait() = 0;
    // 5: frames played since the device was opened or last reset.
    virtual uint64_t GIX_CALL GetPosition() = 0;
    virtual uint32_t GIX_CALL Reset() = 0;   // 6: stops and discards queued frames
    virtual uint32_t GIX_CALL Pause() = 0;   // 7
    virtual uint32_t GIX_CALL Resume() = 0;  // 8
    // 9: non-zero when the device applies the volume (0..100) itself.
    virtual uint32_t GIX_CALL SetVolume(uint32_t percent) = 0;
    // 10: non-zero when the device changes the speed (50..200) itself.
    virtual uint32_t GIX_CALL SetSpeed(uint32_t percent) = 0;
    // 11: as IGixDecoder::UpdateConfig.
    virtual uint64_t GIX_CALL UpdateConfig(void* reserved) = 0;
};
