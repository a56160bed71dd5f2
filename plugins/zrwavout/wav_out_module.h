// The zrwavout module: two devices, "WAV file 1" (id "wav1", also the
// default device an empty name asks for) and "WAV file 2" (id "wav2"), each
// opened for PCM in the depths its recipe allows, 1 to 8 channels and rates
// up to 768000 Hz.
#pragma once

#include "gix/abi/gix_out_device.h"
#include "gix/abi/gix_unknown_impl.h"
#include "plugins/zrwavout/wav_out_context.h"

class ZrWavOutModule : public ZrGixUnknownImpl<IGixOutDeviceModule> {
public:
    explicit ZrWavOutModule(ZrWavOutContext& context);

    uint32_t GIX_CALL GetModuleInfo(const GixOutDeviceModuleInfo** info) override;
    uint32_t GIX_CALL Open(const wchar_t* deviceName, const wchar_t* deviceId,
                           const GixOutDeviceFormat* format, uint32_t blockFrames,
                           IGixOutDevice** out) override;
    uint32_t GIX_CALL EnumDevices(IGixDeviceEnumerator* enumerator) override;
    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) override;
    int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                 double floatValue, const wchar_t* strValue) override;

private:
    // 0 or 1, -1 when no device has that name or id.
    static int FindDevice(const wchar_t* name, const wchar_t* id);
    bool Accepts(int device, const GixOutDeviceFormat& format, uint32_t blockFrames) const;

    ZrWavOutContext& context;
    GixOutDeviceModuleInfo info = {};
};
