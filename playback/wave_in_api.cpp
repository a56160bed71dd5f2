/*
 * Points the capture table at winmm's functions, in field order.
 */
#include "playback/wave_in_api.h"

ZrWaveInApi ZrWaveInCalls = {
    waveInOpen,      waveInClose, waveInPrepareHeader, waveInUnprepareHeader,
    waveInAddBuffer, waveInStart, waveInReset,
};
