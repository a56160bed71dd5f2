/*
 * Turns an output plug-in's module into devices the player can open. Loading the record creates
 * the module and checks its interface version; CreateWrapper then hands out wrappers that each
 * hold their own module reference and at most one open device. Listing and probing load the
 * plug-in first and make the device calls under the output-device lock. The module's information
 * is copied into the flat form the record keeps, and the display name and device flags are read
 * back from there.
 */
#include "gix/out_device_record.h"

#include <cstring>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/config_store.h"
#include "gix/gix_module_factory.h"
#include "gix/out_device_manager.h"
#include "gix/output_device_lock.h"

namespace {

void SayRunnerMissing(const wchar_t* why) {
    wchar_t text[256];
    // The size is passed in bytes, 512 for these 256 units.
    ZrSPrintf(text, sizeof(text), L"gix: %s needs the plug-in runner, which is not available\n",
              why);
    OutputDebugStringW(text);
}

}  // namespace

GixOutDeviceFormat IGixOutDeviceWrapper::MakeFormat(uint32_t sampleKind, uint32_t sampleRate,
                                                    uint32_t channels, int32_t formatCode) {
    GixOutDeviceFormat format;
    // Whatever is not set below, padding included, reaches the plug-in as zero.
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
    // This reference keeps the module alive for the wrapper even after the record's ReleaseModule
    // has dropped its own.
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
    const uint32_t result = module->Open(deviceName ? deviceName : L"", deviceId ? deviceId : L"",
                                         &format, framesPerBlock, &opened);
    // Success needs both a non-zero result and a device. A device that came with a zero result is
    // released here, and the wrapper stays empty, so Open may be tried again.
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return 0;
    }
    device = opened;
    return result;
}

ZrDevGix::ZrDevGix(ZrDevGixManager* owner, const wchar_t* relativePath, const wchar_t* baseFolder)
    : ZrGix(owner, relativePath, baseFolder) {}

ZrDevGix::~ZrDevGix() {
    ReleaseModule();
}

bool ZrDevGix::OnLoad(HMODULE, GixCreateInstanceProc entryPoint) {
    if (!entryPoint)
        return false;
    IGixOutDeviceModule* created = nullptr;
    if (ZrCreateOutDeviceModule(entryPoint, this, &created) != GixOk || !created)
        return false;
    const GixOutDeviceModuleInfo* info = nullptr;
    // A refused module is released at once; an accepted one keeps its creation reference in the
    // record until ReleaseModule.
    if (!created->GetModuleInfo(&info) || !info ||
        info->interfaceVersion != GixOutDeviceInterfaceVersion) {
        created->Release();
        return false;
    }
    module = created;
    return true;
}

void ZrDevGix::ReleaseModule() {
    if (module) {
        module->Release();
        // Cleared because the destructor calls this again after an earlier release.
        module = nullptr;
    }
}

bool ZrDevGix::QueryModuleInfo() {
    const GixOutDeviceModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixOutDeviceModuleInfo copy;
    memcpy(&copy, info, sizeof(copy));
    // The device plug-in's name takes the place of a decoder's extensions;
    // the flag word that of its tag flags.
    ZrGixModuleInfo flat;
    if (!flat.Set(64, copy.interfaceVersion, copy.pluginVersion, copy.instanceLimit, copy.pluginId,
                  copy.hasConfig, copy.flags, copy.description, copy.credits, copy.deviceName,
                  nullptr))
        return false;
    UpdateModuleInfo(flat);
    return true;
}

uint32_t ZrDevGix::EnumKindConfig(IGixConfigEnumerator* enumerator) {
    EnumHostConfig(enumerator, false);
    // Unlike the other kinds, the plug-in's own answer decides.
    return module && module->EnumConfig(enumerator) ? 1 : 0;
}

int32_t ZrDevGix::ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                  double floatValue, const wchar_t* text) {
    // Settings of the host section are not the plug-in's own, so they are answered with 0 and not
    // passed on.
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0)
        return 0;
    if (!module)
        return 0;
    return module->ApplyConfig(section, key, intValue, floatValue, text);
}

IGixOutDeviceWrapper* ZrDevGix::CreateWrapper() {
    if (!Load())
        return nullptr;
    const GixOutDeviceModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return nullptr;
    int32_t limit;
    memcpy(&limit, &info->instanceLimit, sizeof(limit));
    // A limit of -1 means one wrapper at a time: while one lives, the next request gets null.
    if (limit == -1) {
        if (GetLiveCount() > 0)
            return nullptr;
        return new ZrGixOutDeviceWrapper(this, module);
    }
    // The subtraction is unsigned. A limit of 4 allows a new wrapper at live counts 0 to 2; a
    // limit of 1 gives 0, so none is made in process; a limit of 0 wraps to 4294967295 and so does
    // not restrict.
    if (AlwaysViaExe ||
        static_cast<uint32_t>(GetLiveCount()) >= static_cast<uint32_t>(limit) - 1u) {
        SayRunnerMissing(L"an output device");
        return nullptr;
    }
    return new ZrGixOutDeviceWrapper(this, module);
}

void ZrDevGix::EnumDevices(IGixDeviceEnumerator* enumerator) {
    if (!enumerator || !IsUsable() || !Load())
        return;
    ZrOutputDeviceGuard lock;
    if (module)
        module->EnumDevices(enumerator);
    else
        SayRunnerMissing(L"listing a 32-bit plug-in's devices");
}

void ZrDevGix::ProbeFormats(const wchar_t* deviceName, const wchar_t* deviceId,
                            uint8_t accepted[ZrProbedDepthCount]) {
    // Cleared before loading, so an early return or a depth without a wrapper leaves 0.
    memset(accepted, 0, ZrProbedDepthCount);
    if (!Load())
        return;
    for (int i = 0; i < ZrProbedDepthCount; ++i) {
        // A wrapper opens one device only, so each depth needs a new one. Releasing it in the same
        // round keeps a single probing wrapper at a time, which an instance limit of -1 calls for.
        IGixOutDeviceWrapper* wrapper = CreateWrapper();
        if (!wrapper)
            continue;
        {
            ZrOutputDeviceGuard lock;
            accepted[i] =
                wrapper->Open(deviceName, deviceId, 0, 44100, 2, ZrProbedDepths[i], 44100) ? 1 : 0;
        }
        wrapper->Release();
    }
}

const wchar_t* ZrDevGix::GetDisplayName() {
    // For this kind the extension list holds the device name, put there by QueryModuleInfo.
    const wchar_t* name = GetModuleInfo().ExtensionList();
    if (!name || !name[0])
        return ZrGetFileName(GetRelativePath());
    if (GetBits() == 64)
        return name;
    // Composed, then bounded to the buffer.
    ZrStrCpy(displayName, name, sizeof(displayName));
    ZrStrCat(displayName, L"(x86)", sizeof(displayName));
    return displayName;
}

wchar_t* ZrJoinDeviceName(wchar_t* buffer, int bytes, const wchar_t* name, const wchar_t* suffix) {
    if (!buffer || bytes < 2)
        return buffer;
    buffer[0] = 0;
    // "Out" and "A" give "Out-A"; a null suffix gives "Out-". A negative result empties the
    // buffer, so no partial key is left behind.
    if (name && name[0] && ZrSPrintf(buffer, bytes, L"%s-%s", name, suffix ? suffix : L"") < 0)
        buffer[0] = 0;
    return buffer;
}
