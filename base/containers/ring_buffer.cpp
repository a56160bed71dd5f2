/*
 * Keeps bytes in a circular block that grows on demand. Write goes through ReserveWrite, which
 * finds or makes room and splits it at the end of the storage, and CommitWrite, which makes the
 * stored bytes readable. Read and ReadDirect take bytes from the oldest end, DropTail from the
 * newest. Equal read and write positions mean either empty or full, so count alone decides between
 * them.
 */
#include "base/containers/ring_buffer.h"

#include <cstdlib>
#include <cstring>

ZrRingBuffer::ZrRingBuffer() : data(nullptr), readPos(0), writePos(0), count(0), capacity(0) {}

ZrRingBuffer::~ZrRingBuffer() {
    free(data);
}

void ZrRingBuffer::Grow(uint32_t size) {
    uint8_t* grown = static_cast<uint8_t*>(realloc(data, size ? size : 1));
    if (!grown)
        return;
    // A failed realloc leaves the old block, positions and capacity as they were; ReserveWrite
    // notices by testing the room again.
    data = grown;
    uint32_t oldCapacity = capacity;
    if (count == 0) {
        readPos = 0;
        writePos = 0;
    } else {
        if (readPos == oldCapacity)
            readPos = 0;
        // Wrapped contents: move the piece from the read position to the old
        // end up to the new end, so the bytes stay in order and the new room
        // lies between the write and the read position.
        if (writePos < readPos || writePos == readPos) {
            // With capacity 8, readPos 6 and writePos 2, growing to 12 moves the 2 tail bytes from
            // 6 to 10 and sets readPos to 10. memmove is needed because the two places can
            // overlap.
            uint32_t tail = oldCapacity - readPos;
            memmove(data + size - tail, data + readPos, tail);
            readPos += size - oldCapacity;
        }
    }
    capacity = size;
}

void ZrRingBuffer::Write(const void* bytes, uint32_t n) {
    uint8_t* first;
    uint8_t* second;
    uint32_t firstSize, secondSize;
    if (!ReserveWrite(&first, &second, &firstSize, &secondSize, n))
        return;
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    memcpy(first, source, firstSize);
    if (secondSize)
        memcpy(second, source + firstSize, secondSize);
    // Counted only after both pieces are copied. If no room could be made, the whole write is
    // dropped and the contents stay unchanged.
    CommitWrite(n);
}

bool ZrRingBuffer::ReserveWrite(uint8_t** first, uint8_t** second, uint32_t* firstSize,
                                uint32_t* secondSize, uint32_t n) {
    if (!data || capacity - count < n) {
        Grow(count + n);
        if (!data || capacity - count < n) {
            *first = *second = nullptr;
            *firstSize = *secondSize = 0;
            return false;
        }
    }
    // With capacity 8, writePos 6 and n 5, the first piece is 2 bytes at 6 and the second 3 bytes
    // at the start.
    uint32_t at = writePos == capacity ? 0 : writePos;
    uint32_t untilEnd = capacity - at;
    *first = data + at;
    *firstSize = n < untilEnd ? n : untilEnd;
    *second = data;
    *secondSize = n - *firstSize;
    return true;
}

void ZrRingBuffer::CommitWrite(uint32_t n) {
    writePos = Wrap(uint64_t(writePos) + n);
    count += n;
}

uint32_t ZrRingBuffer::Read(void* destination, uint32_t n) {
    if (n > count)
        n = count;
    if (n == 0)
        return 0;
    uint32_t at = readPos == capacity ? 0 : readPos;
    uint32_t untilEnd = capacity - at;
    uint32_t firstSize = n < untilEnd ? n : untilEnd;
    uint8_t* target = static_cast<uint8_t*>(destination);
    memcpy(target, data + at, firstSize);
    if (n > firstSize)
        memcpy(target + firstSize, data, n - firstSize);
    readPos = Wrap(uint64_t(at) + n);
    count -= n;
    return n;
}

uint32_t ZrRingBuffer::ReadDirect(const uint8_t** out, uint32_t n) {
    if (n > count)
        n = count;
    uint32_t at = readPos == capacity ? 0 : readPos;
    if (n == 0) {
        *out = data;
        return 0;
    }
    // Nothing is removed here, so the caller can still fetch these bytes with Read, which joins
    // the two pieces.
    if (n > capacity - at) {
        *out = nullptr;
        return 0;
    }
    *out = data + at;
    readPos = Wrap(uint64_t(at) + n);
    // The bytes now count as free room, so the pointer handed out holds good only until the next
    // write or resize.
    count -= n;
    return n;
}

uint32_t ZrRingBuffer::DropTail(uint32_t n) {
    if (n > count)
        n = count;
    if (n == 0)
        return 0;
    // Adding the capacity first keeps the difference from going below zero: writePos 1, capacity 8
    // and n 3 give 6.
    writePos = Wrap(uint64_t(writePos) + capacity - n);
    count -= n;
    return n;
}

void ZrRingBuffer::Resize(uint32_t size) {
    if (size < capacity) {
        count = 0;
        readPos = 0;
        writePos = 0;
        uint8_t* shrunk = static_cast<uint8_t*>(realloc(data, size ? size : 1));
        if (shrunk)
            data = shrunk;
        // Correct even if realloc failed, because the block kept is then larger than needed.
        capacity = size;
        return;
    }
    Grow(size);
}
