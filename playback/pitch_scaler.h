// The time-stretch library that keeps the pitch while the output device
// plays faster or slower: "pitchscaler.dll", loaded by its full path from the
// program folder the plug-ins are found in, on the first speed change that
// needs it, and tried once per run.
#pragma once

#include <cstdint>

#ifdef _WIN64
#define ZR_SCALER_CALL
#else
#define ZR_SCALER_CALL __stdcall
#endif

// The object that the library's CreatePitchScaler3 returns.
struct IZrPitchScaler {
    // Processes frames frames of input into as many frames of output;
    // *produced receives the frames written.
    virtual uint32_t ZR_SCALER_CALL Process(const double* input, uint32_t frames, double* output,
                                            uint32_t* produced) = 0;
    // Pitch ratio: 100 / speed percent.
    virtual void ZR_SCALER_CALL SetRatio(double ratio) = 0;
    virtual void ZR_SCALER_CALL Release() = 0;
};

typedef IZrPitchScaler*(ZR_SCALER_CALL* ZrCreatePitchScalerProc)(int32_t channels, int32_t rate,
                                                                 int32_t quality,
                                                                 int32_t windowFrames);

// Plug-in system start-up: nothing (the library loads on first use).
void ZrInitPitchScaler();
// Shut-down: frees the library; it is not tried again.
void ZrFreePitchScaler();
// A new scaler, null without the library. Loads it on the first call.
IZrPitchScaler* ZrCreatePitchScaler(int32_t channels, int32_t rate, int32_t quality,
                                    int32_t windowFrames);

// 0 (the device changes the speed) .. 5; clamped. Read under the
// output-device lock.
void ZrSetScalerQuality(int32_t quality);
int32_t ZrGetScalerQuality();
