// A growable output chunk ("MTrk", length, events). Every writer reserves the
// room it needs before it writes, so no burst of events can overflow a chunk.
#pragma once

#include <stdint.h>

struct TrackBuffer {
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0;  // the write position

    void allocate(uint32_t initialCapacity, const char* tag);
    // Makes room for `extra` more bytes behind the write position.
    void reserve(uint32_t extra) {
        if (extra > capacity - length)
            grow(extra);
    }
    void put(uint8_t value) { data[length++] = value; }
    void putVarLen(int32_t value);
    // Writes the chunk length (the bytes behind the 8-byte header) into bytes 4..7.
    void closeChunk();

private:
    void grow(uint32_t extra);
};

// A chunk may not grow beyond this: only a song that does not end gets there.
const uint32_t kMaxChunkBytes = 64u << 20;

// Stops the conversion of a song that does not end (exit code 2).
[[noreturn]] void songTooLong();

// Bytes a variable-length number takes (at most 5).
uint32_t varLenSize(int32_t value);
