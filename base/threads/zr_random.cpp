#include "base/threads/zr_random.h"

#include <windows.h>

namespace {

constexpr int kStateWords = 624;
constexpr int kMiddle = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

struct Generator {
    uint32_t state[kStateWords];
    uint32_t outputs[kStateWords];  // the tempered outputs of the current block
    int position;                   // of the next output; kStateWords: a new block is due
    CRITICAL_SECTION lock;
};

Generator gGenerator;

uint32_t Temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// Advances the state by one block and tempers all of its outputs.
void GenerateBlock(Generator& g) {
    for (int i = 0; i < kStateWords; ++i) {
        uint32_t y = (g.state[i] & kUpperMask) | (g.state[(i + 1) % kStateWords] & kLowerMask);
        g.state[i] = g.state[(i + kMiddle) % kStateWords] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
        g.outputs[i] = Temper(g.state[i]);
    }
    g.position = 0;
}

// The seeding of the first published MT19937, then one block discarded.
void SeedLocked(Generator& g, uint32_t seed) {
    for (int i = 0; i < kStateWords; ++i) {
        g.state[i] = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        g.state[i] |= (seed & 0xFFFF0000u) >> 16;
        seed = 69069u * seed + 1u;
    }
    GenerateBlock(g);
    g.position = kStateWords;
}

}  // namespace

uint32_t ZrRandomStartSeed(uint32_t tickCount, uint32_t processId, uint64_t counter) {
    // Mixed, not added: Windows (and Wine far more often) hands a new process
    // the id of one that has ended, and a plain sum of tick count and id then
    // repeats across processes started a few milliseconds apart. Two
    // processes with one seed draw the same channel and mapping names, so the
    // second cannot create its objects and its runner or song fails.
    uint64_t x =
        (static_cast<uint64_t>(tickCount) << 32 | processId) ^ (counter * 0x9E3779B97F4A7C15ull);
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<uint32_t>(x ^ (x >> 32));
}

void ZrRandomInit() {
    InitializeCriticalSection(&gGenerator.lock);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    SeedLocked(gGenerator, ZrRandomStartSeed(GetTickCount(), GetCurrentProcessId(),
                                             static_cast<uint64_t>(counter.QuadPart)));
}

void ZrRandomDone() {
    DeleteCriticalSection(&gGenerator.lock);
}

// Declared only for the tests (tests/base/threads/random_seed.h).
void ZrRandomSeed(uint32_t seed) {
    EnterCriticalSection(&gGenerator.lock);
    SeedLocked(gGenerator, seed);
    LeaveCriticalSection(&gGenerator.lock);
}

uint32_t ZrRandomNext() {
    EnterCriticalSection(&gGenerator.lock);
    if (gGenerator.position >= kStateWords)
        GenerateBlock(gGenerator);
    uint32_t value = gGenerator.outputs[gGenerator.position++];
    LeaveCriticalSection(&gGenerator.lock);
    return value;
}

int ZrRandomRange(int low, int high) {
    uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
    if (span > 0x7FFFFFFEu)
        return low;
    return static_cast<int>(ZrRandomNext() % (span + 1u) + static_cast<uint32_t>(low));
}
