// The output-device kind: its plug-in record, the wrappers that open one of
// the plug-in's devices in process or in the runner, the listing of a
// plug-in's devices and the probing of the sample formats a device accepts.
// Every sample the player sends to a sound device passes through such a
// plug-in.
#pragma once

#include "gix/abi/gix_out_device.h"
#include "gix/host/plugin_record.h"
#include "gix/host/plugin_wrapper.h"

class ZrDevGix;
class ZrDevGixManager;
class ZrRemoteDeviceClient;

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

// A device in the runner of the record's bitness. The connection is made on
// first use (Open, or the record's listing and settings) and goes back to
// the pool of idle runners when the wrapper ends; the device is the
// connection's client.
class ZrGixOutDeviceWrapperViaExe : public IGixOutDeviceWrapper {
public:
    ZrGixOutDeviceWrapperViaExe(ZrDevGix* record, uint32_t bits);

    // A failed Open leaves the wrapper unconnected: the next Open connects anew.
    uint32_t Open(const wchar_t* deviceName, const wchar_t* deviceId, uint32_t sampleKind,
                  uint32_t sampleRate, uint32_t channels, int32_t formatCode,
                  uint32_t framesPerBlock) override;

    // Loads the plug-in in the runner (once); with info, its module information.
    bool Connect(ZrGixModuleInfo* info);
    void EnumDevices(IGixDeviceEnumerator* enumerator);
    uint32_t EnumConfig(IGixConfigEnumerator* enumerator);
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text);
    void Unload();

protected:
    ~ZrGixOutDeviceWrapperViaExe() override;

private:
    ZrRemoteDeviceClient* client = nullptr;
    uint32_t bits;
    bool registered = false;
};

class ZrDevGix : public ZrGix {
public:
    static constexpr int DisplayNameChars = 256;

    ZrDevGix(ZrDevGixManager* manager, const wchar_t* relativePath, const wchar_t* baseFolder);

    // A wrapper for one device, in process or in the runner as the instance
    // limit and the settings say; null when the plug-in does not load or its
    // one instance lives. The caller owns the reference.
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
    // A 32-bit plug-in: loaded in the runner, its wrapper kept for the next CreateWrapper.
    bool PrepareViaExe() override;
    void ReleaseModule() override;
    uint32_t EnumKindConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                            double floatValue, const wchar_t* text) override;
    bool QueryModuleInfo() override;

protected:
    ~ZrDevGix() override;

private:
    ZrGixOutDeviceWrapperViaExe* prepared = nullptr;
    IGixOutDeviceModule* module = nullptr;
    wchar_t displayName[DisplayNameChars] = {};
};

// "name-suffix", or an empty text for an empty name (the device store's keys).
wchar_t* ZrJoinDeviceName(wchar_t* buffer, int bytes, const wchar_t* name, const wchar_t* suffix);
