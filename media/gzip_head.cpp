#include "media/gzip_head.h"

#include <cstdlib>
#include <cstring>

#include "base/bindings/zlib_library.h"
#include "media/file_bytes.h"

namespace {

constexpr uint32_t kMaxOutput = 0x8000000;  // 128 MB

}  // namespace

uint32_t ZrInflateGzipHead(const void* data, uint32_t count, unsigned char** out) {
    *out = nullptr;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (count <= 9 || bytes[0] != 0x1F || bytes[1] != 0x8B || !ZrZlibLoad())
        return 0;
    // The trailer stands only at the end of a whole stream; a cut head (SPU)
    // has none, so it only bounds the output, never sizes the buffer.
    uint32_t limit = ZrLittle32(bytes + count - 4);
    if (limit == 0 || limit > kMaxOutput)
        limit = kMaxOutput;
    uint32_t capacity = count < limit / 4 ? count * 4 : limit;
    if (capacity < 4096)
        capacity = limit < 4096 ? limit : 4096;

    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    if (inflateInit2_(&stream, 47, ZLIB_VERSION, int(sizeof(stream))) != Z_OK)
        return 0;
    unsigned char* buffer = static_cast<unsigned char*>(malloc(capacity));
    stream.next_in = const_cast<Bytef*>(bytes);
    stream.avail_in = count;
    uint32_t produced = 0;
    int result = Z_OK;
    while (buffer) {
        stream.next_out = buffer + produced;
        stream.avail_out = capacity - produced;
        result = inflate(&stream, Z_NO_FLUSH);
        produced = capacity - stream.avail_out;
        if (result != Z_OK || stream.avail_in == 0 || produced < capacity || capacity >= limit)
            break;
        uint32_t grown = capacity > limit / 2 ? limit : capacity * 2;
        unsigned char* larger = static_cast<unsigned char*>(realloc(buffer, grown));
        if (!larger)
            break;
        buffer = larger;
        capacity = grown;
    }
    inflateEnd(&stream);
    // A cut stream ends in a buffer error with its bytes so far; other errors give nothing.
    if (!buffer || (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) ||
        produced == 0) {
        free(buffer);
        return 0;
    }
    *out = buffer;
    return produced;
}
