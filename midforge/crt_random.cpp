/*
 * Steps one 32-bit linear congruential state, initially 1, shared by all callers.
 */
#include "midforge/crt_random.h"

namespace {
uint32_t randomState = 1;
}

void crtSrand(uint32_t seed) {
    randomState = seed;
}

int crtRand() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}
