#pragma once

// Run-time binding of libpng in "zrlibpng.dll" and the PNG decoder built on
// it. The player never links libpng: the functions named like libpng's forward
// to the bound library, or do nothing and return 0 while it is not loaded.

#include <windows.h>

#include <cstdint>
#include <vector>

#include <png.h>

struct IGixFile;

// The functions the program needs, in table order.
// clang-format off
#define ZR_PNG_FUNCTIONS(X) \
    X(png_set_filler) \
    X(png_get_IHDR) \
    X(png_create_info_struct) \
    X(png_get_PLTE) \
    X(png_create_read_struct) \
    X(png_read_end) \
    X(png_get_valid) \
    X(png_destroy_read_struct) \
    X(png_read_update_info) \
    X(png_sig_cmp) \
    X(png_read_info) \
    X(png_set_strip_16) \
    X(png_set_read_fn) \
    X(png_set_bgr) \
    X(png_get_io_ptr) \
    X(png_set_gray_to_rgb) \
    X(png_read_image) \
    X(png_set_swap_alpha) \
    X(png_set_longjmp_fn) \
    X(png_set_expand) \
    X(png_read_png) \
    X(png_get_rowbytes) \
    X(png_get_rows) \
    X(png_get_tRNS)
// The functions that write a picture, which only ZrEncodePng uses: a library
// without them still decodes.
#define ZR_PNG_WRITE_FUNCTIONS(X) \
    X(png_create_write_struct) \
    X(png_destroy_write_struct) \
    X(png_set_write_fn) \
    X(png_set_IHDR) \
    X(png_write_info) \
    X(png_write_row) \
    X(png_write_end)
// clang-format on

class ZrPngLibrary {
public:
    // True when "zrlibpng.dll" from the program's folder exports every function
    // the program needs; otherwise the library is freed again and the table
    // stays empty. The write functions are bound when the library has all of
    // them, else none is. libpng itself checks the version text given at
    // creation.
    bool Load();
    // Whether the write functions are bound.
    bool CanWrite() const { return png_create_write_struct != nullptr; }
    // Frees the library and clears the table.
    void Unload();

    HMODULE module = nullptr;
#define ZR_PNG_POINTER(name) decltype(&::name) name = nullptr;
    ZR_PNG_FUNCTIONS(ZR_PNG_POINTER)
    ZR_PNG_WRITE_FUNCTIONS(ZR_PNG_POINTER)
#undef ZR_PNG_POINTER

private:
    void Clear();
};

// A decoded picture. The structures, the rows and the palette belong to libpng
// and live until ZrFreePng.
struct ZrPngImage {
    png_structp read;
    png_infop info;
    uint32_t width;
    uint32_t height;
    // As libpng reports them after the transformations asked for.
    int32_t bitDepth;
    int32_t colorType;
    int32_t interlace;
    png_colorp palette;    // null without a palette
    int32_t paletteCount;  // at most 256
    uint32_t rowBytes;
    png_bytepp rows;  // height entries
    // Alpha of the first entry of the palette's transparency table, 0 without one.
    uint8_t firstTransparency;
};

// Decodes the whole file from its start. With convert non-zero true-colour and
// grey pictures come out as 8-bit BGR without alpha (colour type 2) and palette
// pictures as one index byte per pixel (colour type 3); with 0 the picture is
// left as stored. False when libpng is unavailable or reports any error; out
// then holds nothing to free. The first call loads the library (once per run;
// thread-safe).
bool ZrDecodePng(IGixFile* file, ZrPngImage* out, uint32_t convert);
// Releases a decoded picture; the record must not be used afterwards. Call it
// while the binding is still loaded.
void ZrFreePng(ZrPngImage* image);

// Encodes a picture of 32-bit pixels (B, G, R, unused; rows top-down,
// stride bytes apart) as an 8-bit RGB PNG into out (replacing its content).
// False when libpng is unavailable or reports an error, or for an empty
// picture or a stride shorter than a row, or when the library cannot write;
// out is then empty. The first call loads the library as ZrDecodePng does.
bool ZrEncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride,
                 std::vector<uint8_t>* out);

// The process-wide binding, or null while it is not loaded.
ZrPngLibrary* ZrPng();
// Shut-down: unloads and destroys the process-wide binding; no picture may be
// decoded or freed any more, and the library is not tried again in this run.
void ZrPngRelease();
