// The process-wide random generator: MT19937 behind one lock. Every random
// choice of the program is drawn through ZrRandomRange.
#pragma once

#include <cstdint>

// Creates the lock and seeds from the tick count, the process id and the
// performance counter (once, by the start-up); ZrRandomDone deletes the lock.
void ZrRandomInit();
void ZrRandomDone();
// The start-up seed of those three values, mixed so that processes that
// differ in any of them get unrelated seeds.
uint32_t ZrRandomStartSeed(uint32_t tickCount, uint32_t processId, uint64_t counter);
// The next tempered 32-bit output.
uint32_t ZrRandomNext();
// Uniform in low..high inclusive; low, without drawing, when high - low taken
// unsigned exceeds 0x7FFFFFFE.
int ZrRandomRange(int low, int high);
