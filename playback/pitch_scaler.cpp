/*
 * Loads the time-stretch library on demand, creates scalers through its exported function and
 * keeps the process-wide quality setting. ZrCreatePitchScaler goes through the load-once holder
 * and gives null when the library or its export cannot be had. The stored quality is not applied
 * here: the creator of a scaler passes its own value.
 */
#include "playback/pitch_scaler.h"

#include <windows.h>

#include "base/bindings/library_once.h"
#include "base/files/program_library.h"
#include "base/settings/app_init.h"
#include "gix/host/output_device_lock.h"

namespace {

class PitchScalerLibrary {
public:
    bool Load() {
        library = ZrLoadFolderLibrary(ZrProgramFolder, L"pitchscaler.dll");
        if (!library)
            return false;
        create = reinterpret_cast<ZrCreatePitchScalerProc>(
            reinterpret_cast<void*>(GetProcAddress(library, "CreatePitchScaler3")));
        return create != nullptr;
    }
    // Clears create with the module, since it points into code that may no longer be mapped.
    void Unload() {
        if (library)
            FreeLibrary(library);
        library = nullptr;
        create = nullptr;
    }

    HMODULE library = nullptr;
    ZrCreatePitchScalerProc create = nullptr;
};

ZrLibraryOnce<PitchScalerLibrary> scalerLibrary;
int32_t scalerQuality = 0;

}  // namespace

void ZrInitPitchScaler() {}

void ZrFreePitchScaler() {
    scalerLibrary.Release();
}

IZrPitchScaler* ZrCreatePitchScaler(int32_t channels, int32_t rate, int32_t quality,
                                    int32_t windowFrames) {
    if (!scalerLibrary.Ensure())
        return nullptr;
    return scalerLibrary.Get()->create(channels, rate, quality, windowFrames);
}

void ZrSetScalerQuality(int32_t quality) {
    ZrOutputDeviceGuard guard;
    scalerQuality = quality < 0 ? 0 : quality > 5 ? 5 : quality;
}

int32_t ZrGetScalerQuality() {
    ZrOutputDeviceGuard guard;
    return scalerQuality;
}
