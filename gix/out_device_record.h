// The output-device kind: its plug-in record, the wrapper that opens one of
// the plug-in's devices, the listing of a plug-in's devices and the probing
// of the sample formats a device accepts. Every sample the player sends to a
// sound device passes through such a plug-in. Wrappers through the runner
// come with the runner: until then a wrapper that would go there is not made
// and says so.
#pragma once

#include "gix/gix_out_device.h"
#include "gix/plugin_record.h"
#include "gix/plugin_wrapper.h"

class ZrDevGixManager;

// Which depths a device accepts, in the order of the format codes -64, -32,
// 32, 24, 16, 8.
constexpr int ZrProbedDepthCount = 6;
inline constexpr int32_t ZrProbedDepths[ZrProbedDepthCount] = {-64, -32, 32, 24, 16, 8};

class IGixOutDeviceWrapper : public IZrGixWrapper {
public:
    // Non-zero with the device opened. deviceName and deviceId as the plug-in
    // reported them; framesPerBlock is what the caller writes per block. The
    // caller holds the output-device lock.
    virtual uint32_t Open(const wchar_t* deviceName, const wchar_t* deviceId, uint32_t sampleKind,
                          uint32_t sampleRate, uint32_t channels, int32_t formatCode,
                          uint32_t framesPerBlock) = 0;
    // The opened device, null until Open succeeded. Every call but Wait is
    // made under the output-device lock; before its next Write the holder
    // calls TakeConfigUpdate and, when it is true, UpdateConfig(null).
    IGixOutDevice* GetDevice() const { return device; }

protected:
    IGixOutDeviceWrapper(ZrGix* record, bool viaRunner) : IZrGixWrapper(record, viaRunner) {}
    ~IGixOutDeviceWrapper() override = default;

    // The zero-filled format record a device is opened with.
    static GixOutDeviceFormat MakeFormat(uint32_t sampleKind, uint32_t sampleRate,
                                         uint32_t channels, int32_t formatCode);

    IGixOutDevice* device = nullptr;
};

class ZrGixOutDeviceWrapper : public IGixOutDeviceWrapper {
public:
    // module: one reference is taken.
    ZrGixOutDeviceWrapper(ZrGix* record, IGixOutDeviceModule* module);

    uint32_t Open(const wchar_t* deviceName, const wchar_t* deviceId, uint32_t sampleKind,
                  uint32_t sampleRate, uint32_t channels, int32_t formatCode,
                  uint32_t framesPerBlock) override;

protected:
    // Releases the device (which closes it), then the module.
    ~ZrGixOutDeviceWrapper() override;

private:
    IGixOutDeviceModule* module;
};

class ZrDevGix : public ZrGix {
public:
    static constexpr int DisplayNameChars = 256;

    ZrDevGix(ZrDevGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // A wrapper for one device: in process, or null where the instance limit
    // or the settings would send it to the runner (not available yet). The
    // caller owns the reference.
    IGixOutDeviceWrapper* CreateWrapper();
    // Lets a usable plug-in that loads report its devices, under the
    // output-device lock.
    void EnumDevices(IGixDeviceEnumerator* enumerator);
    // For each depth of ZrProbedDepths, whether the device opens with it
    // (PCM, 44100 Hz, two channels, 44100 frames a block); all false when
    // the plug-in does not load.
    void ProbeFormats(const wchar_t* deviceName, const wchar_t* deviceId,
                      uint8_t accepted[ZrProbedDepthCount]);
    // The name the plug-in is shown under: its module's device plug-in name
    // ("(x86)" appended for a 32-bit plug-in), or its file name when that is
    // empty. Lives in the record.
    const wchar_t* GetDisplayName();
    // The module's flag word (GixOutDeviceNoOverlap), kept where the other
    // kinds keep their tag flags.
    uint32_t GetDeviceFlags() const { return GetModuleInfo().TagFlags(); }

    bool OnLoad(HMODULE library, GixCreateInstanceProc entryPoint) override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;

protected:
    ~ZrDevGix() override;

private:
    IGixOutDeviceModule* module = nullptr;
    wchar_t displayName[DisplayNameChars] = {};
};

// "name-suffix", or an empty text for an empty name (the device store's keys).
wchar_t* ZrJoinDeviceName(wchar_t* buffer, int bytes, const wchar_t* name, const wchar_t* suffix);
