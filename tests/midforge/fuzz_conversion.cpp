// libFuzzer target over the whole conversion. The last input byte selects
// switches (bits: -z0, -v2, -l0, -l255, -s, -i, -u, -r); the rest is the ZMD.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "midforge/conversion.h"
#include "midforge/crt_random.h"
#include "midforge/switch_table.h"
#include "midforge/track_loop.h"
#include "midforge/tracked_memory.h"

namespace {

void applySwitches(uint8_t bits) {
    resetSwitchTables();
    switchValue('f') = 20;
    switchValue('x') = 0;
    switchValue('t') = 0;
    if (bits & 0x01)
        switchValue('z') = 0;
    if (bits & 0x02) {
        switchValue('v') = 2;
        switchValue('t') = 1;
    }
    if (bits & 0x04)
        switchValue('l') = 0;
    if (bits & 0x08) {
        switchValue('l') = 256;
        switchValue('z') = 0;
    }
    if (bits & 0x10)
        switchValue('s') = -2;
    if (bits & 0x20)
        switchValue('i') = -2;
    if (bits & 0x40)
        switchValue('u') = -2;
    if (bits & 0x80)
        switchValue('r') = -2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    // Endless songs are cut short so that each input stays quick.
    maxSongTicks = 20000;
    maxItemsPerTick = 20000;
    mmInit();
    applySwitches(data[size - 1]);
    crtSrand(0);
    uint32_t length = static_cast<uint32_t>(size - 1);
    uint8_t* source = static_cast<uint8_t*>(mmMalloc(length + 6, "zbuf"));
    memcpy(source, data, length);
    static const uint8_t kEndMarker[6] = {0x0D, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF};
    memcpy(source + length, kEndMarker, 6);
    try {
        uint32_t imageSize = 0;
        uint8_t* image = convertZmd(source, length + 6, "fuzz.zmd", imageSize);
        free(image);
        mmFreeAll();
    } catch (const ProgramExit&) {
    }
    return 0;
}
