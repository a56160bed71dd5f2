// The random generator of the Windows C run time (seed x 214013 + 2531011,
// result bits 16..30), so that every build of the converter draws the same
// sequence from the same seed.
#pragma once

#include <stdint.h>

void crtSrand(uint32_t seed);
// 0..32767.
int crtRand();
