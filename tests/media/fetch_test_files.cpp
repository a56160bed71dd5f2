/*
 * Builds tagged songs and ustar archives as byte strings in memory, and serves bytes as a file
 * under a chosen name. ApeSong puts a head before what ApeTag makes, and either result can be
 * packed by Ustar or held by a TestNamedFile. Read and Seek share one position; GetBuffer ignores
 * it.
 */
#include "tests/media/fetch_test_files.h"

#include <cstdio>
#include <cstring>

namespace {

// Lowest byte first: 2000 is 0x7D0 and becomes D0 07 00 00.
std::string Little32(uint32_t value) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return out;
}

// A header field of octal digits, NUL-terminated, as ustar writes numbers.
void Octal(char* field, size_t width, uint64_t value) {
    snprintf(field, width, "%0*llo", int(width - 1), static_cast<unsigned long long>(value));
}

}  // namespace

std::string ApeTag(std::initializer_list<std::pair<const char*, std::string>> items) {
    std::string body;
    for (const auto& item : items)
        body += Little32(uint32_t(item.second.size())) + Little32(0) + item.first +
                std::string(1, '\0') + item.second;
    // The size in the footer covers the items and the 32-byte footer itself.
    return body + "APETAGEX" + Little32(2000) + Little32(uint32_t(body.size() + 32)) +
           Little32(uint32_t(items.size())) + Little32(0) + std::string(8, '\0');
}

std::string ApeSong(std::initializer_list<std::pair<const char*, std::string>> items) {
    return "MPCK" + std::string(60, '\0') + ApeTag(items);
}

std::string Ustar(std::initializer_list<std::pair<const char*, std::string>> files) {
    std::string out;
    for (const auto& file : files) {
        char header[512] = {};
        strncpy(header, file.first, 99);
        Octal(header + 100, 8, 0644);
        Octal(header + 108, 8, 0);
        Octal(header + 116, 8, 0);
        Octal(header + 124, 12, file.second.size());
        Octal(header + 136, 12, 1700000000);
        header[156] = '0';
        memcpy(header + 257, "ustar", 6);
        memcpy(header + 263, "00", 2);
        // The checksum is summed with its own field read as eight spaces, so this fill must come
        // after the other fields and before the sum.
        memset(header + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char byte : header)
            sum += byte;
        snprintf(header + 148, 8, "%06o", sum);
        out.append(header, sizeof(header));
        out += file.second;
        // Pads to whole 512-byte blocks: 600 bytes get 424 zeros, 512 get none.
        out.append((512 - file.second.size() % 512) % 512, '\0');
    }
    return out + std::string(1024, '\0');
}

uint32_t TestNamedFile::Read(void* buffer, uint32_t bytes) {
    const size_t left = position < data.size() ? data.size() - size_t(position) : 0;
    const uint32_t n = bytes < left ? bytes : uint32_t(left);
    memcpy(buffer, data.data() + position, n);
    position += n;
    return n;
}

int64_t TestNamedFile::Seek(int64_t offset, uint32_t origin) {
    position = SeekInBlock(position, data.size(), offset, origin);
    return int64_t(position);
}

uint32_t TestNamedFile::GetBuffer(const void** out, uint64_t* size) {
    *out = data.data();
    *size = data.size();
    return 1;
}
