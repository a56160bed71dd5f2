/*
 * Locates chunks in a song held in memory by comparing ids and stepping over chunk lengths,
 * without copying or changing a byte. One search gives the header's offset; the other takes a
 * starting offset, so it can be repeated past each track found. Offsets and lengths are added in
 * 64 bits, since a length near 0xFFFFFFFF would wrap a 32-bit position back into the data.
 */
#include "midi/smf_chunks.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsAsciiId(const uint8_t* id) {
    for (int k = 0; k < 4; ++k)
        if (id[k] < 0x20 || id[k] > 0x7E)
            return false;
    return true;
}

}  // namespace

int64_t ZrSmfFindHeader(const uint8_t* data, uint32_t size, bool* macBinary) {
    *macBinary = false;
    if (size < 4)
        return -1;
    if (!std::memcmp(data, "MThd", 4))
        return 0;
    if (!std::memcmp(data, "RIFF", 4)) {
        // With "data" as the first chunk, 12 bytes of RIFF header and 8 of chunk header put the
        // song at 20.
        if (size >= 24 && !std::memcmp(data + 20, "MThd", 4))
            return 20;
        if (size < 12 || std::memcmp(data + 8, "RMID", 4))
            return -1;
        // The song is the "data" chunk wherever it lies among the others.
        uint64_t end = std::min<uint64_t>(size, uint64_t(Le32(data + 4)) + 8);
        uint64_t pos = 12;
        while (pos + 8 <= end) {
            uint32_t chunk = Le32(data + pos + 4);
            if (!std::memcmp(data + pos, "data", 4))
                return pos + 12 <= size && !std::memcmp(data + pos + 8, "MThd", 4)
                           ? int64_t(pos + 8)
                           : -1;
            // RIFF pads odd chunks to an even size: one of 5 bytes takes 8 + 5 + 1 = 14.
            pos += 8 + uint64_t(chunk) + (chunk & 1);
        }
        return -1;
    }
    if (size >= 140 && !std::memcmp(data + 128, "MThd", 4)) {
        *macBinary = true;
        return 128;
    }
    return -1;
}

uint32_t ZrSmfFindTrack(const uint8_t* data, uint32_t size, uint32_t pos, bool* searched) {
    bool searching = false;
    while (uint64_t(pos) + 8 <= size && std::memcmp(data + pos, "MTrk", 4)) {
        uint64_t next = uint64_t(pos) + 8 + Be32(data + pos + 4);
        if (!searching && IsAsciiId(data + pos) && next <= size) {
            pos = uint32_t(next);
        } else {
            // This stays set for the rest of the call, so lengths misread from the middle of a
            // chunk are not followed.
            searching = true;
            ++pos;
        }
    }
    if (searching)
        *searched = true;
    return uint64_t(pos) + 8 <= size ? pos : size;
}
