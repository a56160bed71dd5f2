// Inflates a gzip-compressed rip (.vgz, compressed S98 and SPU) through the
// run-time zlib binding.
#pragma once

#include <cstdint>

// The bytes produced into *out (malloc; the caller frees it), 0 on any
// failure. The gzip trailer's length is believed only as an upper bound:
// the buffer grows with what inflates, up to 128 MB.
uint32_t ZrInflateGzipHead(const void* data, uint32_t count, unsigned char** out);
