// Conversion between the sample formats of plug-ins and the engine's
// interleaved 64-bit floating-point frames (full scale 1.0). A format is a
// signed bits-per-sample code: -64, -32 (floating point), 8 (unsigned, offset
// 128), 16, 24 (three bytes), 32 (signed little-endian). Both work on frames x
// channels samples; the buffers must not overlap.
#pragma once

// Unknown codes fill dst with 0.0.
void ZrPcmToDouble(double* dst, const void* src, int frames, int code, int channels);
// Integer formats clip instead of wrapping (8 bits rounds, the others
// truncate); NaN becomes silence. Unknown codes fill frames x channels x
// |code|/8 bytes of dst with zeros.
void ZrPcmFromDouble(void* dst, const double* src, int frames, int code, int channels);
