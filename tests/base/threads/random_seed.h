// Test-only access to the process-wide random generator: a known seed gives a
// known sequence. The program itself seeds only through ZrRandomInit.
#pragma once

#include <cstdint>

#include "base/threads/zr_random.h"

// Seeds as ZrRandomInit does, with the given seed; the generator's lock must
// exist (after ZrAppInit or ZrRandomInit). Defined beside the generator.
void ZrRandomSeed(uint32_t seed);
