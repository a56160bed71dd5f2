/*
 * Stops the conversion with exit code 2 when an access would leave the source image.
 */
#include "midforge/zmd_source.h"

#include "midforge/tracked_memory.h"

namespace {
const char* messageName = "";
}

void setSourceNameForMessages(const char* name) {
    messageName = name ? name : "";
}

void brokenZmd(uint32_t pos) {
    fatal(2, "%s: broken ZMD data at offset 0x%X.\n", messageName, pos);
}

void ZmdSource::require(uint32_t pos, uint32_t length) const {
    // Subtracting avoids pos + length, which could wrap around in 32 bits and pass.
    if (pos > size || length > size - pos)
        brokenZmd(pos);
}

uint32_t ZmdSource::textLength(uint32_t pos) const {
    uint32_t end = pos;
    while (byte(end) != 0)
        ++end;
    return end - pos;
}
