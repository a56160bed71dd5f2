/* The size_t variants of uncompress and uncompress2 that "zrzlib.dll" exports
   beside zlib's own API. zlib 1.2.13 has no such functions; on Windows its
   uLong is 32 bits, so these drive inflate directly in chunks instead of
   narrowing the lengths. Results follow uncompress2: Z_OK, Z_MEM_ERROR,
   Z_BUF_ERROR (output full) or Z_DATA_ERROR (bad or incomplete input). */

#include <limits.h>
#include "zlib.h"

#define CHUNK_LIMIT ((z_size_t)UINT_MAX)

__declspec(dllexport) int ZEXPORT
    uncompress2_z(Bytef* dest, z_size_t* destLen, const Bytef* source, z_size_t* sourceLen) {
    z_stream stream;
    z_size_t left_out = *destLen;
    z_size_t left_in = *sourceLen;
    Byte spare[1];
    int err;

    if (left_out == 0) { /* detect data beyond the end as zlib's uncompress2 does */
        dest = spare;
        left_out = 1;
    }
    stream.next_in = (z_const Bytef*)source;
    stream.avail_in = 0;
    stream.zalloc = (alloc_func)0;
    stream.zfree = (free_func)0;
    stream.opaque = (voidpf)0;
    err = inflateInit(&stream);
    if (err != Z_OK)
        return err;
    stream.next_out = dest;
    stream.avail_out = 0;
    do {
        if (stream.avail_out == 0) {
            stream.avail_out = left_out > CHUNK_LIMIT ? (uInt)CHUNK_LIMIT : (uInt)left_out;
            left_out -= stream.avail_out;
        }
        if (stream.avail_in == 0) {
            stream.avail_in = left_in > CHUNK_LIMIT ? (uInt)CHUNK_LIMIT : (uInt)left_in;
            left_in -= stream.avail_in;
        }
        err = inflate(&stream, Z_NO_FLUSH);
    } while (err == Z_OK);

    *sourceLen -= left_in + stream.avail_in;
    if (dest != spare)
        *destLen = (z_size_t)(stream.next_out - dest);
    else if (stream.next_out != dest && err == Z_BUF_ERROR)
        left_out = 1;
    inflateEnd(&stream);
    if (err == Z_STREAM_END)
        return Z_OK;
    if (err == Z_NEED_DICT)
        return Z_DATA_ERROR;
    if (err == Z_BUF_ERROR && left_out + stream.avail_out)
        return Z_DATA_ERROR;
    return err;
}

__declspec(dllexport) int ZEXPORT
    uncompress_z(Bytef* dest, z_size_t* destLen, const Bytef* source, z_size_t sourceLen) {
    return uncompress2_z(dest, destLen, source, &sourceLen);
}
