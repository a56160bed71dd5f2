/*
 * Runs output-device plug-ins in process through a loaded module or, for 32-bit ones, through a
 * client of the runner. Loading is meant to fill module or prepared, and queries, settings and
 * listing try the module first and then the prepared wrapper. CreateWrapper makes a wrapper from
 * these, and a successful Open on it gives the device to play through. References are counted by
 * hand, so a failure path has to release what it was given.
 */
#include "gix/host/out_device_record.h"

#include <cstring>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/host/config_store.h"
#include "gix/abi/gix_module_factory.h"
#include "gix/host/kind_record_steps.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/output_device_lock.h"
#include "gix/remote/remote_device_client.h"

GixOutDeviceFormat IGixOutDeviceWrapper::MakeFormat(uint32_t sampleKind, uint32_t sampleRate,
                                                    uint32_t channels, int32_t formatCode) {
    GixOutDeviceFormat format;
    // Clears padding and any field not set below, so the plug-in does not receive leftovers from
    // the stack.
    memset(&format, 0, sizeof(format));
    format.size = sizeof(format);
    format.sampleKind = sampleKind;
    format.sampleRate = sampleRate;
    format.sampleFormat = formatCode;
    format.channels = channels;
    return format;
}

ZrGixOutDeviceWrapper::ZrGixOutDeviceWrapper(ZrGix* owner, IGixOutDeviceModule* deviceModule)
    : IGixOutDeviceWrapper(owner, false), module(deviceModule) {
    // This reference, given back in the destructor, keeps the module alive for the wrapper even
    // after the record lets go of its own.
    module->AddRef();
}

ZrGixOutDeviceWrapper::~ZrGixOutDeviceWrapper() {
    if (device)
        device->Release();
    module->Release();
}

uint32_t ZrGixOutDeviceWrapper::Open(const wchar_t* deviceName, const wchar_t* deviceId,
                                     uint32_t sampleKind, uint32_t sampleRate, uint32_t channels,
                                     int32_t formatCode, uint32_t framesPerBlock) {
    // A second Open would lose the device opened first.
    if (device)
        return 0;
    const GixOutDeviceFormat format = MakeFormat(sampleKind, sampleRate, channels, formatCode);
    IGixOutDevice* opened = nullptr;
    // Null names become empty texts, so the plug-in gets a valid pointer for both.
    const uint32_t result = module->Open(deviceName ? deviceName : L"", deviceId ? deviceId : L"",
                                         &format, framesPerBlock, &opened);
    // Success needs a non-zero answer and a device. A device that comes with a zero answer is
    // released, or its reference would leak.
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return 0;
    }
    device = opened;
    return result;
}

ZrGixOutDeviceWrapperViaExe::ZrGixOutDeviceWrapperViaExe(ZrDevGix* owner, uint32_t bitness)
    : IGixOutDeviceWrapper(owner, true), bits(bitness) {}

ZrGixOutDeviceWrapperViaExe::~ZrGixOutDeviceWrapperViaExe() {
    // The device is the client: its last release pools the connection.
    device = nullptr;
    if (client)
        client->Release();
}

// The client is kept only when its Load worked; after a failed one the pointer is null again and
// the next call starts over. Opening, listing and settings all come through here, so whichever is
// first makes the connection.
bool ZrGixOutDeviceWrapperViaExe::Connect(ZrGixModuleInfo* info) {
    if (!client) {
        client = ZrRemoteDeviceClient::Create();
        if (!client->Load(nullptr, record->GetFullPath(), bits, record)) {
            client->Release();
            client = nullptr;
            return false;
        }
    }
    // Without info the connection alone is success; with it, the client must also deliver the
    // information.
    return !info || client->GetModuleInfo(info);
}

uint32_t ZrGixOutDeviceWrapperViaExe::Open(const wchar_t* deviceName, const wchar_t* deviceId,
                                           uint32_t sampleKind, uint32_t sampleRate,
                                           uint32_t channels, int32_t formatCode,
                                           uint32_t framesPerBlock) {
    // The device test comes first, so a second Open is refused before it can touch the client in
    // use.
    if (device || !Connect(nullptr))
        return 0;
    const GixOutDeviceFormat format = MakeFormat(sampleKind, sampleRate, channels, formatCode);
    if (!client->Open(deviceName, deviceId, format, framesPerBlock)) {
        client->Release();
        client = nullptr;
        return 0;
    }
    // One object is held under two pointers with no reference added here, which is why the
    // destructor clears device and releases only client.
    device = client;
    if (!registered) {
        // Joins the record's live wrappers only after a successful Open; a connection made just
        // for listing or settings is not added here.
        record->AddLiveWrapper(this, false);
        registered = true;
    }
    return 1;
}

void ZrGixOutDeviceWrapperViaExe::EnumDevices(IGixDeviceEnumerator* enumerator) {
    if (Connect(nullptr))
        client->EnumDevices(enumerator);
}

uint32_t ZrGixOutDeviceWrapperViaExe::EnumConfig(IGixConfigEnumerator* enumerator) {
    return Connect(nullptr) && client->EnumConfig(enumerator) ? 1 : 0;
}

int32_t ZrGixOutDeviceWrapperViaExe::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                                 int64_t intValue, double floatValue,
                                                 const wchar_t* text) {
    return Connect(nullptr) ? client->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

void ZrGixOutDeviceWrapperViaExe::Unload() {
    // No connection is made merely to unload.
    if (client)
        client->UnloadModule();
}

ZrDevGix::ZrDevGix(ZrDevGixManager* owner, const wchar_t* relativePath, const wchar_t* baseFolder)
    : ZrGix(owner, relativePath, baseFolder) {}

ZrDevGix::~ZrDevGix() {
    // A virtual call in a destructor runs this class's version, which is the one wanted, as both
    // pointers it releases belong to this class.
    ReleaseModule();
}

bool ZrDevGix::OnLoad(HMODULE, GixCreateInstanceProc entryPoint) {
    return ZrLoadKindModule<GixOutDeviceModuleInfo>(ZrCreateOutDeviceModule, entryPoint, this,
                                                    GixOutDeviceInterfaceVersion, &module);
}

// The test of prepared short-circuits, so a repeated call succeeds without making a second
// wrapper.
bool ZrDevGix::PrepareViaExe() {
    // A 32-bit plug-in always runs in the 32-bit runner.
    return prepared || ZrPrepareKindRunnerWrapper(new ZrGixOutDeviceWrapperViaExe(this, 32),
                                                  GixOutDeviceInterfaceVersion, &prepared);
}

void ZrDevGix::ReleaseModule() {
    ZrReleasePreparedWrapper(&prepared);
    ZrReleaseKindModule(&module);
}

bool ZrDevGix::QueryModuleInfo() {
    // The runner's information arrives already in the flat form, so it is stored without the
    // conversion that the in-process record needs below.
    if (!module && prepared) {
        ZrGixModuleInfo info;
        if (!prepared->Connect(&info))
            return false;
        UpdateModuleInfo(info);
        return true;
    }
    const GixOutDeviceModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixOutDeviceModuleInfo copy;
    // The version check and the conversion both work on this copy, so they see the same values
    // even if the module changes its record meanwhile.
    memcpy(&copy, info, sizeof(copy));
    // Checked again: a module may change its record after the load's check.
    if (copy.interfaceVersion != GixOutDeviceInterfaceVersion)
        return false;
    // The device plug-in's name takes the place of a decoder's extensions;
    // the flag word that of its tag flags.
    ZrGixModuleInfo flat;
    // The fixed 64 is the bitness of an in-process module. The closing null fills the place where
    // the player kind passes its multi-song extensions.
    if (!flat.Set(64, copy.interfaceVersion, copy.pluginVersion, copy.instanceLimit, copy.pluginId,
                  copy.hasConfig, copy.flags, copy.description, copy.credits, copy.deviceName,
                  nullptr))
        return false;
    // Reached only when Set accepted the values, so a refused record leaves the stored information
    // as it was.
    UpdateModuleInfo(flat);
    return true;
}

uint32_t ZrDevGix::EnumKindConfig(IGixConfigEnumerator* enumerator) {
    EnumHostConfig(enumerator, false);
    // Unlike the other kinds, the plug-in's own answer decides.
    if (module)
        return module->EnumConfig(enumerator) ? 1 : 0;
    return prepared && prepared->EnumConfig(enumerator) ? 1 : 0;
}

int32_t ZrDevGix::ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                  double floatValue, const wchar_t* text) {
    // Host settings stop here with 0 and do not reach the plug-in. A null section skips the
    // comparison and is passed on.
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0)
        return 0;
    if (module)
        return module->ApplyConfig(section, key, intValue, floatValue, text);
    return prepared ? prepared->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

IGixOutDeviceWrapper* ZrDevGix::CreateWrapper() {
    // Both sources go in by address, so the shared step can change the record's pointers as well
    // as read them.
    return ZrCreateKindWrapper<IGixOutDeviceWrapper, ZrGixOutDeviceWrapper,
                               ZrGixOutDeviceWrapperViaExe, GixOutDeviceModuleInfo>(this, &module,
                                                                                    &prepared);
}

void ZrDevGix::EnumDevices(IGixDeviceEnumerator* enumerator) {
    // Loading is done before the lock is taken, which keeps to the rule that nothing else is
    // locked while the output-device lock is held.
    if (!enumerator || !IsUsable() || !Load())
        return;
    ZrOutputDeviceGuard lock;
    if (module)
        module->EnumDevices(enumerator);
    else if (prepared)
        prepared->EnumDevices(enumerator);
}

void ZrDevGix::ProbeFormats(const wchar_t* deviceName, const wchar_t* deviceId,
                            uint8_t accepted[ZrProbedDepthCount]) {
    // Cleared first, so a failed load, or a depth for which no wrapper could be made, reads as not
    // accepted.
    memset(accepted, 0, ZrProbedDepthCount);
    if (!Load())
        return;
    for (int i = 0; i < ZrProbedDepthCount; ++i) {
        // Each depth needs a fresh wrapper, because one that holds a device refuses another Open.
        // With a shared wrapper, a device accepting -64 would make -32 and all later depths look
        // refused.
        IGixOutDeviceWrapper* wrapper = CreateWrapper();
        if (!wrapper)
            continue;
        {
            ZrOutputDeviceGuard lock;
            // 44100 frames a block at 44100 Hz is one second of sound per block.
            accepted[i] =
                wrapper->Open(deviceName, deviceId, 0, 44100, 2, ZrProbedDepths[i], 44100) ? 1 : 0;
        }
        wrapper->Release();
    }
}

// For a 32-bit plug-in each call rewrites the record's single buffer, so a pointer returned
// earlier shows the newly composed text.
const wchar_t* ZrDevGix::GetDisplayName() {
    // QueryModuleInfo stores the device plug-in's name in the extension list, so this is a name
    // and not a list.
    const wchar_t* name = GetModuleInfo().ExtensionList();
    if (!name || !name[0])
        return ZrGetFileName(GetRelativePath());
    if (GetBits() == 64)
        return name;
    // Composed, then bounded to the buffer.
    ZrStrCpy(displayName, name, sizeof(displayName));
    // The limit is in bytes: 256 characters of two bytes give 512. "Wave" becomes "Wave(x86)",
    // which takes 20 bytes with its terminator.
    ZrStrCat(displayName, L"(x86)", sizeof(displayName));
    return displayName;
}

wchar_t* ZrJoinDeviceName(wchar_t* buffer, int bytes, const wchar_t* name, const wchar_t* suffix) {
    // Fewer than two bytes cannot hold even a terminator, so such a buffer is left untouched.
    if (!buffer || bytes < 2)
        return buffer;
    buffer[0] = 0;
    // A null suffix still leaves the dash: "Wave" gives "Wave-". When printing fails the text is
    // emptied, so a partial key is not returned.
    if (name && name[0] && ZrSPrintf(buffer, bytes, L"%s-%s", name, suffix ? suffix : L"") < 0)
        buffer[0] = 0;
    return buffer;
}
