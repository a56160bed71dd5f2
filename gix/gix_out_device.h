// Output-device plug-ins. The host serialises every call into one device.
#pragma once

#include <cstddef>

#include "gix/gix_ids.h"
#include "gix/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixOutDevice;

// Passed to IGixOutDeviceModule::Open; zero-filled by the caller.
struct GixOutDeviceFormat {
    uint32_t size;        // 40
    uint32_t sampleKind;  // 0 PCM, 1 DSD
    uint32_t sampleRate;
    int32_t sampleFormat;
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
    // 3: the kind's own module-information record.
    virtual uint32_t GIX_CALL GetModuleInfo(const void** info) = 0;
    // 4: non-zero with one of the module's devices opened for format;
    // blockFrames is what the host writes per block.
    virtual uint32_t GIX_CALL Open(const wchar_t* deviceName, const wchar_t* deviceId,
                                   const GixOutDeviceFormat* format, uint32_t blockFrames,
                                   IGixOutDevice** out) = 0;
    // 5: reports the module's devices.
    virtual uint32_t GIX_CALL EnumDevices(IGixDeviceEnumerator* enumerator) = 0;
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;  // 6
    virtual uint32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                          int64_t intValue, double floatValue,
                                          const wchar_t* strValue) = 0;  // 7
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
    virtual uint32_t GIX_CALL UpdateConfig(void* reserved) = 0;  // 11
};
