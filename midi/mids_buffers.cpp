/*
 * Walks the chunks of a RIFF "MIDS" file and copies its buffers into one allocation of equal
 * slots, each a MIDIHDR followed by its event data. Header finds a slot by multiplying its index
 * with the slot size, so maxBytes must be set before it is used. Events stored without stream ids
 * are widened on the way in. A buffer that does not fit ends the reading, and those before it are
 * kept.
 */
#include "midi/mids_buffers.h"

#include <cstdlib>
#include <cstring>

namespace {

// Reads byte by byte, so p needs no alignment. The casts come before the shifts to keep the top
// byte out of the sign bit of an int.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t ZrMidsMaxBlock = 0x4000000;

}  // namespace

void ZrMidsBuffers::Free() {
    std::free(block);
    block = nullptr;
    count = 0;
    timeFormat = 0;
    maxBytes = 0;
}

bool ZrMidsBuffers::Load(const uint8_t* data, uint32_t size) {
    Free();
    if (!data || size <= 15 || std::memcmp(data, "RIFF", 4) || std::memcmp(data + 8, "MIDS", 4))
        return false;
    // The declared form size is cut to the bytes present: 500 declared in a 100-byte file gives
    // 92, ending at offset 100.
    uint32_t usable = Le32(data + 4);
    if (usable > size - 8)
        usable = size - 8;
    if (usable <= 4)
        return false;
    // Chunks lie between offset 12 and the end of the RIFF form.
    uint64_t end = uint64_t(usable) + 8;
    const uint8_t* fmt = nullptr;
    const uint8_t* body = nullptr;
    uint32_t bodySize = 0;
    uint64_t at = 12;
    while (at + 8 <= end) {
        const uint8_t* chunk = data + at;
        uint32_t chunkSize = Le32(chunk + 4);
        uint64_t left = end - at - 8;
        if (!std::memcmp(chunk, "LIST", 4)) {
            at += 12;  // enter the list, skipping its type
            continue;
        }
        // A data chunk running past the end is kept up to the end, whereas another chunk that does
        // so stops the walk.
        if (!std::memcmp(chunk, "data", 4)) {
            body = chunk + 8;
            bodySize = chunkSize > left ? uint32_t(left) : chunkSize;
        } else if (chunkSize > left) {
            break;
        } else if (!std::memcmp(chunk, "fmt ", 4)) {
            if (chunkSize != 12)
                return false;
            fmt = chunk + 8;
        }
        if (chunkSize > left)
            break;
        // Chunks are padded to even length: a size of 5 advances by 8 + 5 + 1 = 14.
        at += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    if (!fmt || !body)
        return false;
    uint32_t format = Le32(fmt);
    uint32_t bufferBytes = Le32(fmt + 4);
    uint32_t flags = Le32(fmt + 8);
    if (format > 0xFFFF || bufferBytes % 4 || bufferBytes > 0xFFFC || bodySize <= 3)
        return false;
    uint32_t buffers = Le32(body);
    if (buffers == 0 || uint64_t(buffers) * (bufferBytes + sizeof(MIDIHDR)) > ZrMidsMaxBlock)
        return false;
    // Zeroed memory leaves the header fields not set below at 0.
    block = static_cast<uint8_t*>(std::calloc(buffers, bufferBytes + sizeof(MIDIHDR)));
    if (!block)
        return false;
    maxBytes = bufferBytes;
    uint32_t pos = 4;
    uint32_t read = 0;
    // Since bytes is clipped to what remains, pos never passes bodySize and the subtraction cannot
    // wrap.
    for (; read < buffers && bodySize - pos >= 8; ++read) {
        uint32_t bytes = Le32(body + pos + 4);
        pos += 8;
        if (bytes > bodySize - pos)
            bytes = bodySize - pos;
        const uint8_t* src = body + pos;
        pos += bytes;
        MIDIHDR* header = Header(read);
        uint8_t* dst = reinterpret_cast<uint8_t*>(header + 1);
        header->lpData = reinterpret_cast<LPSTR>(dst);
        header->dwBufferLength = bufferBytes;
        uint32_t written = 0;
        bool fits = true;
        if (flags & 1) {
            // No stream ids: every event gains a zero id.
            uint32_t in = 0;
            while (in + 8 <= bytes) {
                uint32_t delta = Le32(src + in);
                uint32_t event = Le32(src + in + 4);
                in += 8;
                // With the top bit set, the low 24 bits give a parameter length, rounded up to a
                // multiple of 4: 5 becomes 8.
                uint32_t params = (event & 0x80000000) ? ((event & 0xFFFFFF) + 3) & ~3u : 0;
                // An event grows from 8 to 12 bytes plus parameters, so a buffer that fitted in
                // the file can overrun its slot here.
                if (params > bytes - in || uint64_t(written) + 12 + params > bufferBytes) {
                    fits = false;
                    break;
                }
                std::memcpy(dst + written, &delta, 4);
                std::memset(dst + written + 4, 0, 4);
                std::memcpy(dst + written + 8, &event, 4);
                std::memcpy(dst + written + 12, src + in, params);
                written += 12 + params;
                in += params;
            }
            // Leaving before the increment keeps this buffer out of the count; stray bytes after
            // the last event have the same effect.
            if (!fits || in != bytes)
                break;
        } else {
            // A buffer larger than the declared maximum would not fit its room.
            if (bytes > bufferBytes)
                break;
            std::memcpy(dst, src, bytes);
            written = bytes;
        }
        header->dwBytesRecorded = written;
    }
    count = read;
    timeFormat = format;
    if (count == 0) {
        Free();
        return false;
    }
    return true;
}
