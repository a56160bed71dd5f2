// Reads back a WAV file that zrwavout wrote: the fields of its format chunk
// and the bytes of its data chunk.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// Walks the chunks of a RIFF/WAVE byte string held in memory and copies the header fields and the
// sample bytes into one struct. Callers check valid before the rest, because it turns true only
// when a data chunk follows an accepted format chunk.
struct WavContents {
    bool valid = false;
    uint16_t formatTag = 0;  // 1 PCM, 3 float, 0xFFFE extensible
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
    uint32_t subFormat = 0;  // the first field of an extensible header's GUID
    uint32_t riffSize = 0;
    std::string data;
};

// Takes the highest byte first: bytes 44 AC give 0xAC, then 0xAC44 = 44100. The caller keeps at +
// width within bytes and width at 4 or less.
inline uint32_t ReadLe(const std::string& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

inline WavContents ParseWav(const std::string& bytes) {
    WavContents wav;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return wav;
    wav.riffSize = ReadLe(bytes, 4, 4);
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = ReadLe(bytes, at + 4, 4);
        const size_t body = at + 8;
        // A chunk claiming more bytes than are left ends the parse with valid still false, though
        // fields already read stay filled.
        if (body + size > bytes.size())
            return wav;
        if (id == "fmt " && size >= 16) {
            wav.formatTag = static_cast<uint16_t>(ReadLe(bytes, body, 2));
            wav.channels = static_cast<uint16_t>(ReadLe(bytes, body + 2, 2));
            wav.rate = ReadLe(bytes, body + 4, 4);
            wav.blockAlign = static_cast<uint16_t>(ReadLe(bytes, body + 12, 2));
            wav.bits = static_cast<uint16_t>(ReadLe(bytes, body + 14, 2));
            if (wav.formatTag == 0xFFFE && size >= 40)
                wav.subFormat = ReadLe(bytes, body + 24, 4);
            haveFormat = true;
        } else if (id == "data") {
            wav.data = bytes.substr(body, size);
            wav.valid = haveFormat;
            return wav;
        }
        // Chunks start at even distances, so a size of 5 moves on by 6.
        at = body + size + (size & 1);
    }
    return wav;
}
