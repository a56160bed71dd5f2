/*
 * Describes the module to the host, lists its two fixed devices and opens them as ZrWavOutDevice
 * objects. Open matches the name and id, checks the format against fixed limits and the recipe,
 * and hands the shared context to the new device. Every host call is first counted in the log,
 * which decides whether it is to fail, and is then logged with its result. The configuration calls
 * have nothing to offer and answer 0.
 */
#include "plugins/zrwavout/wav_out_module.h"

#include <cwchar>

#include "plugins/zrwavout/wav_out_device.h"

namespace {

constexpr uint32_t MaxChannels = 8;
constexpr uint32_t MaxSampleRate = 768000;

struct DeviceName {
    const wchar_t* name;
    const wchar_t* id;
};
constexpr DeviceName Devices[2] = {{L"WAV file 1", L"wav1"}, {L"WAV file 2", L"wav2"}};

// {5A8E3C71-2F4B-4D0A-9C61-7B0D2E55A901}
constexpr GUID WavOutId = {
    0x5A8E3C71, 0x2F4B, 0x4D0A, {0x9C, 0x61, 0x7B, 0x0D, 0x2E, 0x55, 0xA9, 0x01}};

}  // namespace

// The record is filled once and later handed out by pointer. Its device name points into the
// recipe held by the context, so the context must outlive the module.
ZrWavOutModule::ZrWavOutModule(ZrWavOutContext& shared) : context(shared) {
    info.size = sizeof(info);
    info.interfaceVersion = context.recipe.interfaceVersion;
    info.pluginVersion = context.recipe.version;
    info.instanceLimit = context.recipe.limit;
    info.pluginId = WavOutId;
    info.description = L"Renders to WAV files";
    info.credits = L"Orvanplay";
    info.deviceName = context.recipe.name.c_str();
    info.hasConfig = 0;
    info.flags = context.recipe.flags;
}

// The caller gets a pointer to the module's own record, not a copy, so it is valid no longer than
// the module. A failing call sets the pointer to null.
uint32_t GIX_CALL ZrWavOutModule::GetModuleInfo(const GixOutDeviceModuleInfo** out) {
    const bool fail = context.log.Count("GetModuleInfo");
    uint32_t result = 0;
    if (out) {
        *out = fail ? nullptr : &info;
        result = fail ? 0 : 1;
    }
    context.log.Write(context.log.RealMicroseconds(), 0, "GetModuleInfo", std::string(), result);
    return result;
}

// An empty name gives device 0 whatever the id says. Otherwise the name must match exactly, case
// included, and the id too unless it is empty: "WAV file 2" with "wav1" gives -1.
int ZrWavOutModule::FindDevice(const wchar_t* name, const wchar_t* id) {
    if (!name || !*name)
        return 0;
    for (int i = 0; i < 2; ++i) {
        if (wcscmp(name, Devices[i].name) == 0 && (!id || !*id || wcscmp(id, Devices[i].id) == 0))
            return i;
    }
    return -1;
}

// Kind 1 passes if the recipe turns dsd on, and then meets the same limits as kind 0. The lower
// bounds matter to the device, which divides by the sample rate.
bool ZrWavOutModule::Accepts(int device, const GixOutDeviceFormat& format,
                             uint32_t blockFrames) const {
    if (format.sampleKind != 0 && !(format.sampleKind == 1 && context.recipe.dsd))
        return false;
    return format.sampleRate >= 1 && format.sampleRate <= MaxSampleRate && format.channels >= 1 &&
           format.channels <= MaxChannels && blockFrames >= 1 &&
           context.recipe.Accepts(device, format.sampleFormat);
}

uint32_t GIX_CALL ZrWavOutModule::Open(const wchar_t* deviceName, const wchar_t* deviceId,
                                       const GixOutDeviceFormat* format, uint32_t blockFrames,
                                       IGixOutDevice** out) {
    const bool fail = context.log.Count("Open");
    // Taken before the checks, so a refused opening uses up a number too. Numbers start at 1
    // because 0 marks the module's own calls in the log; the atomic step keeps openings on
    // different threads apart.
    const uint32_t number = ++context.opens;
    // Cleared first, so that a refused opening leaves the caller with null rather than an old
    // pointer.
    if (out)
        *out = nullptr;
    std::string details = "name=\"" + ZrWavCallLog::Utf8(deviceName) + "\" id=\"" +
                          ZrWavCallLog::Utf8(deviceId) + "\"";
    uint32_t result = 0;
    if (format) {
        details += " kind=" + std::to_string(format->sampleKind) +
                   " rate=" + std::to_string(format->sampleRate) +
                   " format=" + std::to_string(format->sampleFormat) +
                   " channels=" + std::to_string(format->channels) +
                   " block=" + std::to_string(blockFrames);
        const int device = FindDevice(deviceName, deviceId);
        if (!fail && out && device >= 0 && Accepts(device, *format, blockFrames)) {
            *out = new ZrWavOutDevice(context, number, *format, blockFrames);
            result = 1;
        }
    }
    context.log.Write(context.log.RealMicroseconds(), number, "Open", details, result);
    return result;
}

// Devices are reported in table order, the same order as the indexes FindDevice returns. A null
// enumerator gives 0.
uint32_t GIX_CALL ZrWavOutModule::EnumDevices(IGixDeviceEnumerator* enumerator) {
    const bool fail = context.log.Count("EnumDevices");
    uint32_t result = 0;
    if (!fail && enumerator) {
        for (const DeviceName& device : Devices)
            enumerator->AddDevice(device.name, device.id);
        result = 1;
    }
    context.log.Write(context.log.RealMicroseconds(), 0, "EnumDevices", std::string(), result);
    return result;
}

// Counted so that it takes its place in the call numbering, but a fail rule changes nothing, as
// the answer is 0 anyway.
uint32_t GIX_CALL ZrWavOutModule::EnumConfig(IGixConfigEnumerator*) {
    context.log.Count("EnumConfig");
    context.log.Write(context.log.RealMicroseconds(), 0, "EnumConfig", std::string(), 0);
    return 0;
}

int32_t GIX_CALL ZrWavOutModule::ApplyConfig(const wchar_t*, const wchar_t*, int64_t, double,
                                             const wchar_t*) {
    context.log.Count("ApplyConfig");
    context.log.Write(context.log.RealMicroseconds(), 0, "ApplyConfig", std::string(), 0);
    return 0;
}
