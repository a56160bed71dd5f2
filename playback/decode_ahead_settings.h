// Two process-wide settings of the decode-ahead thread: how many ms it decodes
// ahead of the output, and its priority index. The main window sets both from
// the settings record at start-up and after every change; decode-ahead threads
// read them when they start.
#pragma once

#include <cstdint>

// Compared unsigned: below 26 gives 25, above 10000 gives 10000 (so a negative
// value gives 10000). Default 5000.
void ZrSetDecodeAheadMs(int32_t milliseconds);
int32_t ZrGetDecodeAheadMs();

// 0..6 as ZrThread's priority index; larger values (compared unsigned) are
// ignored. Default 3 (normal).
void ZrSetDecoderPriority(int32_t index);
int32_t ZrGetDecoderPriority();
