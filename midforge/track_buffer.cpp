/*
 * Builds an output chunk in a heap block that doubles until it fits, with `length` as the write
 * position. Callers reserve room first, because put() checks nothing. closeChunk() comes last and
 * expects the 8 header bytes to be in place already.
 */
#include "midforge/track_buffer.h"

#include "midforge/tracked_memory.h"

void TrackBuffer::allocate(uint32_t initialCapacity, const char* tag) {
    data = static_cast<uint8_t*>(mmMalloc(initialCapacity, tag));
    capacity = initialCapacity;
    length = 0;
}

void TrackBuffer::grow(uint32_t extra) {
    // The sum is 64-bit so that it cannot wrap, and the 16384 spare bytes save reallocations.
    uint64_t wanted = static_cast<uint64_t>(length) + extra + 16384;
    if (wanted > kMaxChunkBytes)
        songTooLong();
    uint32_t newCapacity = capacity;
    while (newCapacity < wanted)
        newCapacity = newCapacity ? newCapacity * 2 : 16384;
    data = static_cast<uint8_t*>(mmRealloc(data, newCapacity, " grow"));
    capacity = newCapacity;
}

void songTooLong() {
    fatal(2, "Error: the song is too long to convert.\n");
}

uint32_t varLenSize(int32_t value) {
    if (value < 0)
        return 1;
    uint32_t v = static_cast<uint32_t>(value);
    uint32_t count = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++count;
    }
    return count;
}

void TrackBuffer::putVarLen(int32_t value) {
    reserve(5);
    if (value < 0) {
        put(static_cast<uint8_t>(value & 0x7F));
        return;
    }
    // Groups are collected low first and put out high first: 200 gives 48, 81 and is written as 81
    // 48.
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t bytes[5];
    int count = 0;
    bytes[count++] = static_cast<uint8_t>(v & 0x7F);
    while (v >>= 7)
        bytes[count++] = static_cast<uint8_t>(0x80 | (v & 0x7F));
    while (count > 0)
        put(bytes[--count]);
}

void TrackBuffer::closeChunk() {
    uint32_t chunkLength = length - 8;
    data[4] = static_cast<uint8_t>(chunkLength >> 24);
    data[5] = static_cast<uint8_t>(chunkLength >> 16);
    data[6] = static_cast<uint8_t>(chunkLength >> 8);
    data[7] = static_cast<uint8_t>(chunkLength);
}
