#pragma once
#include <cstdint>

// A growable byte ring between one producer and one consumer. It holds no
// lock: its users guard it. Positions equal to the capacity count as 0.
class ZrRingBuffer {
public:
    ZrRingBuffer();
    ~ZrRingBuffer();
    ZrRingBuffer(const ZrRingBuffer&) = delete;
    ZrRingBuffer& operator=(const ZrRingBuffer&) = delete;

    // Appends n bytes, growing the storage to exactly count + n bytes when
    // the free room is too small.
    void Write(const void* bytes, uint32_t n);
    // Copies and removes up to n of the oldest bytes; returns how many.
    uint32_t Read(void* destination, uint32_t n);
    // Hands out up to n oldest bytes in place when they lie in one piece and
    // removes them; null and 0 when they would wrap.
    uint32_t ReadDirect(const uint8_t** out, uint32_t n);
    // Makes room for n bytes and reports the two pieces they would occupy;
    // CommitWrite then counts what was stored there.
    bool ReserveWrite(uint8_t** first, uint8_t** second, uint32_t* firstSize, uint32_t* secondSize,
                      uint32_t n);
    void CommitWrite(uint32_t n);
    // Removes up to n of the newest bytes; returns how many.
    uint32_t DropTail(uint32_t n);
    // A size below the capacity empties the ring first; growing keeps the contents.
    void Resize(uint32_t size);

    uint32_t Count() const { return count; }
    uint32_t Capacity() const { return capacity; }

private:
    void Grow(uint32_t size);
    uint32_t Wrap(uint64_t position) const { return capacity ? uint32_t(position % capacity) : 0; }

    uint8_t* data;
    uint32_t readPos;
    uint32_t writePos;
    uint32_t count;
    uint32_t capacity;
};
