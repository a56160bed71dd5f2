#pragma once

// Run-time binding of zlib in "zrzlib.dll". The player never links zlib: the
// functions below carry zlib's names and signatures and forward to the bound
// library, or return a neutral value (Z_STREAM_ERROR, 0, 1, an empty text)
// while it is not loaded, so callers see zlib's own error codes.

#include <windows.h>

#include <zlib.h>

// Exports of "zrzlib.dll" that zlib.h does not declare in this configuration:
// the size_t variants of uncompress and the 64-bit offset combiners.
extern "C" {
int uncompress_z(Bytef* dest, z_size_t* destLen, const Bytef* source, z_size_t sourceLen);
int uncompress2_z(Bytef* dest, z_size_t* destLen, const Bytef* source, z_size_t* sourceLen);
uLong adler32_combine64(uLong adler1, uLong adler2, z_off64_t len2);
uLong crc32_combine64(uLong crc1, uLong crc2, z_off64_t len2);
uLong crc32_combine_gen64(z_off64_t len2);
}

// The functions of the binding, in table order.
// clang-format off
#define ZR_ZLIB_FUNCTIONS(X) \
    X(zlibVersion) \
    X(inflate) \
    X(inflateEnd) \
    X(inflateSetDictionary) \
    X(inflateGetDictionary) \
    X(inflateSync) \
    X(inflateCopy) \
    X(inflateReset) \
    X(inflateReset2) \
    X(inflatePrime) \
    X(inflateMark) \
    X(inflateGetHeader) \
    X(zlibCompileFlags) \
    X(uncompress) \
    X(uncompress_z) \
    X(uncompress2) \
    X(uncompress2_z) \
    X(adler32) \
    X(adler32_z) \
    X(crc32) \
    X(crc32_z) \
    X(crc32_combine_op) \
    X(inflateInit_) \
    X(inflateInit2_) \
    X(adler32_combine) \
    X(crc32_combine) \
    X(crc32_combine_gen) \
    X(adler32_combine64) \
    X(crc32_combine64) \
    X(crc32_combine_gen64)
// clang-format on

class ZrZlibLibrary {
public:
    // True when "zrzlib.dll" from the program's folder exports every function of
    // the table and uses the C calling convention; otherwise the library is freed
    // again and the table stays empty.
    bool Load();
    // Frees the library and clears the table.
    void Unload();

    HMODULE module = nullptr;
#define ZR_ZLIB_POINTER(name) decltype(&::name) name = nullptr;
    ZR_ZLIB_FUNCTIONS(ZR_ZLIB_POINTER)
#undef ZR_ZLIB_POINTER

private:
    void Clear();
};

// The first use of zlib by any user: loads the process-wide binding once per
// run (later calls after a failure return false without trying again). Safe to
// call from several threads at once.
bool ZrZlibLoad();
// The process-wide binding, or null while it is not loaded.
ZrZlibLibrary* ZrZlib();
// Shut-down: unloads and destroys the process-wide binding. No user of zlib
// may run any more; the library is not tried again in this run.
void ZrZlibRelease();
