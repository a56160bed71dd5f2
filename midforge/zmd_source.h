// Bounds-checked access to the source image (the ZMD bytes followed by the
// six-byte end marker). Every position read from the file goes through here:
// a position outside the image stops the conversion with exit code 2.
#pragma once

#include <stdint.h>

struct ZmdSource {
    uint8_t* data = nullptr;
    uint32_t size = 0;  // including the end marker

    // Stops the conversion unless [pos, pos + length) lies inside the image.
    void require(uint32_t pos, uint32_t length) const;
    uint8_t byte(uint32_t pos) const {
        require(pos, 1);
        return data[pos];
    }
    void setByte(uint32_t pos, uint8_t value) {
        require(pos, 1);
        data[pos] = value;
    }
    uint16_t word(uint32_t pos) const {
        require(pos, 2);
        return static_cast<uint16_t>(data[pos] << 8 | data[pos + 1]);
    }
    void setWord(uint32_t pos, uint16_t value) {
        require(pos, 2);
        data[pos] = static_cast<uint8_t>(value >> 8);
        data[pos + 1] = static_cast<uint8_t>(value);
    }
    uint32_t dword(uint32_t pos) const {
        require(pos, 4);
        return static_cast<uint32_t>(data[pos]) << 24 | static_cast<uint32_t>(data[pos + 1]) << 16 |
               static_cast<uint32_t>(data[pos + 2]) << 8 | data[pos + 3];
    }
    // Length of the zero-terminated text at pos (the terminator must lie inside).
    uint32_t textLength(uint32_t pos) const;
};

// The name used in the messages about broken data (the source as opened).
void setSourceNameForMessages(const char* name);
// Stops the conversion: the data at `pos` is not a valid part of a ZMD file.
[[noreturn]] void brokenZmd(uint32_t pos);
