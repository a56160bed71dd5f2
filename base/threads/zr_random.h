// The process-wide random generator: MT19937 behind one lock. Every random
// choice of the program is drawn through ZrRandomRange.
#pragma once

#include <cstdint>

// Creates the lock and seeds from the tick count plus the process id (once, by
// the start-up); ZrRandomDone deletes the lock.
void ZrRandomInit();
void ZrRandomDone();
// The next tempered 32-bit output.
uint32_t ZrRandomNext();
// Uniform in low..high inclusive; low, without drawing, when high - low taken
// unsigned exceeds 0x7FFFFFFE.
int ZrRandomRange(int low, int high);
