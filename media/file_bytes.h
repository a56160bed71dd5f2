// Small helpers of the tag readers: exact reads at an offset of an IGixFile
// and little- and big-endian numbers out of bytes.
#pragma once

#include <cstdint>

#include "gix/abi/gix_file.h"

// True when bytes bytes were read at offset (origin as IGixFile::Seek).
bool ZrReadFileAt(IGixFile* file, int64_t offset, uint32_t origin, void* buffer, uint32_t bytes);

inline uint32_t ZrLittle32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t ZrLittle16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint64_t ZrLittle64(const unsigned char* p) {
    return uint64_t(ZrLittle32(p)) | uint64_t(ZrLittle32(p + 4)) << 32;
}
inline uint32_t ZrBig32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint16_t ZrBig16(const unsigned char* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
