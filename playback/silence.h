// Silence for a sample format or a stream kind.
#pragma once

#include <cstdint>

// Fills frames x channels x |bits| / 8 bytes: 128 for the unsigned 8-bit code,
// 0 for every other code.
void ZrFillSilence(void* buffer, uint32_t frames, uint32_t channels, int32_t bits);

// As ZrFillSilence, except for DSD carried as 64-bit floats: there the idle
// pattern of DSD (alternating 0x69 bytes around the two idle symbols), so
// that a DSD converter downstream hears idle rather than a constant level.
// Any other code of a DSD stream gets zeros. kind is a GixSampleKind.
void ZrFillSilenceForKind(void* buffer, uint32_t frames, uint32_t channels, int32_t bits,
                          uint32_t kind);
