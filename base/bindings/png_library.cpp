/*
 * Loads libpng at run time and builds a PNG decoder and encoder on it. The decoder and encoder
 * call pngSlot.Ensure first, then use libpng under its usual names; those names are the forwarders
 * at the end, which look up the bound library on each call. Errors inside libpng come back as a
 * C++ exception that the decoder and encoder catch to free libpng's structures. A decoded picture
 * keeps pointing into those structures until ZrFreePng, so it has to be freed before ZrPngRelease.
 */
#include "base/bindings/png_library.h"

#include <cstring>

#include "base/bindings/library_once.h"
#include "base/files/program_library.h"
#include "gix/abi/gix_file.h"

namespace {

// Shared by the decoder, the encoder and the forwarders. It is constant-initialised, so it can be
// used before other globals are set up.
ZrLibraryOnce<ZrPngLibrary> pngSlot;

// The libpng version the decoder asks for; libpng accepts any 1.6.x build.
constexpr char kPngVersion[] = "1.6.58";

// PNG_TRANSFORM_STRIP_16 | STRIP_ALPHA | PACKING | BGR | GRAY_TO_RGB.
constexpr int kToBgr8 = 0x2087;
// Palette pictures: PNG_TRANSFORM_STRIP_16 | PACKING | BGR. libpng's grey-to-RGB
// step would expand the palette, and stripping alpha would drop the palette's
// transparency table.
constexpr int kPaletteTo8 = 0x0085;
constexpr int kPaletteColourType = 3;

// Null until an Ensure has succeeded, and again after ZrPngRelease; it does not load anything
// itself.
inline ZrPngLibrary* Bound() {
    return pngSlot.Get();
}

// What the error handler throws: it must never return into libpng.
struct PngFailure {
    int code;
};

// If this returned, libpng would go on to its own default handler, which does not come back to the
// caller.
[[noreturn]] void PNGCBAPI OnPngError(png_structp, png_const_charp) {
    throw PngFailure{1};
}

// The colour type in the header chunk, which must come first: byte 25 of the
// file. -1 when the file is too short to say.
int PeekColourType(IGixFile* file) {
    // Signature 8 bytes, chunk length 4, chunk type 4, width 4, height 4 and bit depth 1 put the
    // colour type at offset 25, so 26 bytes are enough.
    unsigned char head[26];
    uint32_t got = file->Read(head, sizeof(head));
    // Back to the start, because libpng reads the signature itself.
    file->Seek(0, 0);
    return got == sizeof(head) ? head[25] : -1;
}

// A short file reads as if followed by zero bytes; libpng's own checks decide.
void PNGCBAPI ReadFromFile(png_structp read, png_bytep data, size_t length) {
    auto* file = static_cast<IGixFile*>(png_get_io_ptr(read));
    size_t got = 0;
    // Read takes a 32-bit count; a longer request is not passed on and is answered with zeros.
    if (file && length <= 0xFFFFFFFFu) {
        got = file->Read(data, static_cast<uint32_t>(length));
        // Keeps length - got below from wrapping round to a huge count.
        if (got > length) {
            got = length;
        }
    }
    memset(data + got, 0, length - got);
}

// Appends to the vector given to png_set_write_fn. A failed allocation throws from here through
// libpng and ends in ZrEncodePng's catch, like a libpng error.
void PNGCBAPI WriteToVector(png_structp write, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(write));
    out->insert(out->end(), data, data + length);
}

// The vector has nothing to flush, but a null flush function would make libpng use its default
// one, which expects a C file.
void PNGCBAPI FlushNothing(png_structp) {}

// PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
// PNG_FILTER_TYPE_DEFAULT, and PNG_FILLER_AFTER for the unused fourth byte.
constexpr int kColourRgb = 2;
constexpr int kFillerAfter = 1;

}  // namespace

// Binds the functions in two groups. Without the whole first group the library is refused; the
// write group is optional, and without it decoding still works.
bool ZrPngLibrary::Load() {
    if (module) {
        return true;
    }
    module = ZrLoadProgramLibrary(L"zrlibpng.dll");
    if (!module) {
        return false;
    }
    bool complete = true;
// Each listed name is both the member to fill and, as a string, the export to look up. The
// member's own type supplies the cast, so a new function needs only an entry in the list.
#define ZR_PNG_BIND(name)                                                                          \
    name =                                                                                         \
        reinterpret_cast<decltype(name)>(reinterpret_cast<void*>(GetProcAddress(module, #name)));  \
    complete = complete && name != nullptr;
    ZR_PNG_FUNCTIONS(ZR_PNG_BIND)
#undef ZR_PNG_BIND
    if (!complete) {
        // Clear also resets module, so the Unload that follows a failed Load in ZrLibraryOnce does
        // not free the library a second time.
        FreeLibrary(module);
        Clear();
        return false;
    }
    bool canWrite = true;
#define ZR_PNG_BIND_WRITE(name)                                                                    \
    name =                                                                                         \
        reinterpret_cast<decltype(name)>(reinterpret_cast<void*>(GetProcAddress(module, #name)));  \
    canWrite = canWrite && name != nullptr;
    ZR_PNG_WRITE_FUNCTIONS(ZR_PNG_BIND_WRITE)
#undef ZR_PNG_BIND_WRITE
    if (!canWrite) {
// One missing write function drops them all, so that a partly bound set cannot be called.
#define ZR_PNG_CLEAR(name) name = nullptr;
        ZR_PNG_WRITE_FUNCTIONS(ZR_PNG_CLEAR)
#undef ZR_PNG_CLEAR
    }
    return true;
}

void ZrPngLibrary::Unload() {
    if (module) {
        FreeLibrary(module);
        Clear();
    }
}

// Only forgets the pointers; the callers free the module first. The functions must go with it,
// since they point into the unloaded library.
void ZrPngLibrary::Clear() {
    module = nullptr;
#define ZR_PNG_CLEAR(name) name = nullptr;
    ZR_PNG_FUNCTIONS(ZR_PNG_CLEAR)
    ZR_PNG_WRITE_FUNCTIONS(ZR_PNG_CLEAR)
#undef ZR_PNG_CLEAR
}

ZrPngLibrary* ZrPng() {
    return Bound();
}

// Afterwards the forwarders do nothing, so a picture still held could no longer be freed through
// ZrFreePng.
void ZrPngRelease() {
    pngSlot.Release();
}

// Declared for tests only (tests/base/bindings/binding_rearm_hooks.h).
void ZrPngRearm() {
    pngSlot.Rearm();
}

// Reads a whole PNG from the start of file. On success out holds libpng's structures, and its rows
// and palette point into them, so the caller has to pass it to ZrFreePng. With convert not 0,
// palette pictures become one index byte per pixel and the others blue, green, red bytes; with 0
// the pixels stay as stored. A false from the first test leaves out unchanged, a later one leaves
// it zeroed.
bool ZrDecodePng(IGixFile* file, ZrPngImage* out, uint32_t convert) {
    if (!file || !out || !pngSlot.Ensure()) {
        return false;
    }
    file->Seek(0, 0);
    memset(out, 0, sizeof(*out));
    int transforms = 0;
    if (convert) {
        // A file too short for the peek gives -1 and takes the general transforms; libpng then
        // rejects it while reading.
        transforms = PeekColourType(file) == kPaletteColourType ? kPaletteTo8 : kToBgr8;
    }

    png_structp read = nullptr;
    png_infop info = nullptr;
    try {
        // Null also when the library is not of the 1.6 line. The error handler is given here so
        // that it is in force from the first call.
        read = png_create_read_struct(kPngVersion, nullptr, OnPngError, nullptr);
        if (!read) {
            return false;
        }
        info = png_create_info_struct(read);
        if (!info) {
            png_destroy_read_struct(&read, nullptr, nullptr);
            return false;
        }
        png_set_read_fn(read, file, ReadFromFile);
        // Reads everything up to the end chunk, applies the transforms and allocates the rows. The
        // info structure is updated with them, so the queries below describe the converted
        // picture: a 16-bit RGBA file 10 pixels wide, converted, reports 8 bits, colour type 2 and
        // 30 bytes per row.
        png_read_png(read, info, transforms, nullptr);

        png_uint_32 width = 0, height = 0;
        int bitDepth = 0, colorType = 0, interlace = 0;
        png_get_IHDR(read, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
                     nullptr);
        png_colorp palette = nullptr;
        int paletteCount = 0;
        png_get_PLTE(read, info, &palette, &paletteCount);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_get_tRNS(read, info, &alpha, &alphaCount, nullptr);

        out->read = read;
        out->info = info;
        out->width = width;
        out->height = height;
        out->bitDepth = bitDepth;
        out->colorType = colorType;
        out->interlace = interlace;
        out->palette = palette;
        // An index byte cannot reach beyond 256 entries.
        out->paletteCount = paletteCount > 256 ? 256 : paletteCount;
        out->rowBytes = static_cast<uint32_t>(png_get_rowbytes(read, info));
        out->rows = png_get_rows(read, info);
        // Only the alpha of palette entry 0 is kept; 0 is also the value when there is no table.
        // For pictures without a palette libpng gives no alpha table here.
        out->firstTransparency = (alpha && alphaCount >= 1) ? alpha[0] : 0;
        return true;
    } catch (...) {
        // Thrown by OnPngError from inside libpng; its structures are in a
        // consistent state for destruction.
        if (read) {
            // Info is still null when making it was what failed, and then must not be handed over.
            png_destroy_read_struct(&read, info ? &info : nullptr, nullptr);
        }
        // Whatever was stored in out would point into the structures just destroyed.
        memset(out, 0, sizeof(*out));
        return false;
    }
}

// Writes rows of four-byte pixels (blue, green, red, unused) as an 8-bit RGB PNG into out. Rows
// start stride bytes apart, and bytes beyond width x 4 are skipped. On false out is empty,
// whatever it held before.
bool ZrEncodePng(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride,
                 std::vector<uint8_t>* out) {
    if (!out)
        return false;
    out->clear();
    // The width limit comes first because width * 4u is a 32-bit product: 0x40000000 would wrap to
    // 0 and let any stride pass. A width of 100 needs a stride of at least 400. Ensure has to
    // precede Bound, which is null before it.
    if (!pixels || width == 0 || height == 0 || width > 0x7FFFFFFFu / 4 || stride < width * 4u ||
        !pngSlot.Ensure() || !Bound()->CanWrite())
        return false;
    png_structp write = nullptr;
    png_infop info = nullptr;
    try {
        write = png_create_write_struct(kPngVersion, nullptr, OnPngError, nullptr);
        if (!write)
            return false;
        info = png_create_info_struct(write);
        if (!info) {
            png_destroy_write_struct(&write, nullptr);
            return false;
        }
        png_set_write_fn(write, out, WriteToVector, FlushNothing);
        png_set_IHDR(write, info, width, height, 8, kColourRgb, 0, 0, 0);
        // Has to come before png_set_filler, which goes by the colour type that libpng records
        // while writing the header.
        png_write_info(write, info);
        png_set_bgr(write);
        // When writing, a filler means that the fourth byte of each pixel is dropped. Together
        // with the BGR setting, bytes 10 20 30 00 in memory go out as 30 20 10.
        png_set_filler(write, 0, kFillerAfter);
        for (uint32_t y = 0; y < height; ++y)
            png_write_row(write, pixels + size_t(y) * stride);
        // Writes the closing chunk; without it the PNG is incomplete.
        png_write_end(write, info);
        png_destroy_write_struct(&write, &info);
        return true;
    } catch (...) {
        if (write)
            png_destroy_write_struct(&write, info ? &info : nullptr);
        // Drops the part already written, so that no truncated picture is left.
        out->clear();
        return false;
    }
}

// Frees the structures and with them the rows and palette. The fields of image keep their old
// values, so it must be freed once and not used afterwards. A zeroed image, as a failed decode
// leaves it, is ignored.
void ZrFreePng(ZrPngImage* image) {
    if (image && image->read && image->info) {
        // libpng sets the pointers it is given to null; these copies take that.
        png_structp read = image->read;
        png_infop info = image->info;
        png_destroy_read_struct(&read, &info, nullptr);
    }
}

// Forwarders with libpng's names: while libpng is not bound, those that
// return a value return 0 (null) and the others do nothing. The write
// functions' likewise while the library has none.

namespace {

// Used by the forwarders of the optional group, whose pointers are null in a library without all
// the write functions.
inline ZrPngLibrary* BoundWriter() {
    ZrPngLibrary* p = Bound();
    return p && p->CanWrite() ? p : nullptr;
}

}  // namespace

void png_set_filler(png_structrp png_ptr, png_uint_32 filler, int flags) {
    if (ZrPngLibrary* p = Bound())
        p->png_set_filler(png_ptr, filler, flags);
}

png_uint_32 png_get_IHDR(png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32* width,
                         png_uint_32* height, int* bit_depth, int* color_type,
                         int* interlace_method, int* compression_method, int* filter_method) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_get_IHDR(png_ptr, info_ptr, width, height, bit_depth, color_type,
                               interlace_method, compression_method, filter_method)
             : 0;
}

png_infop png_create_info_struct(png_const_structrp png_ptr) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_create_info_struct(png_ptr) : nullptr;
}

png_uint_32 png_get_PLTE(png_const_structrp png_ptr, png_inforp info_ptr, png_colorp* palette,
                         int* num_palette) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_get_PLTE(png_ptr, info_ptr, palette, num_palette) : 0;
}

png_structp png_create_read_struct(png_const_charp user_png_ver, png_voidp error_ptr,
                                   png_error_ptr error_fn, png_error_ptr warn_fn) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_create_read_struct(user_png_ver, error_ptr, error_fn, warn_fn) : nullptr;
}

void png_read_end(png_structrp png_ptr, png_inforp info_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_read_end(png_ptr, info_ptr);
}

png_uint_32 png_get_valid(png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32 flag) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_get_valid(png_ptr, info_ptr, flag) : 0;
}

void png_destroy_read_struct(png_structpp png_ptr_ptr, png_infopp info_ptr_ptr,
                             png_infopp end_info_ptr_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_destroy_read_struct(png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr);
}

void png_read_update_info(png_structrp png_ptr, png_inforp info_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_read_update_info(png_ptr, info_ptr);
}

int png_sig_cmp(png_const_bytep sig, size_t start, size_t num_to_check) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_sig_cmp(sig, start, num_to_check) : 0;
}

void png_read_info(png_structrp png_ptr, png_inforp info_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_read_info(png_ptr, info_ptr);
}

void png_set_strip_16(png_structrp png_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_set_strip_16(png_ptr);
}

void png_set_read_fn(png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn) {
    if (ZrPngLibrary* p = Bound())
        p->png_set_read_fn(png_ptr, io_ptr, read_data_fn);
}

void png_set_bgr(png_structrp png_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_set_bgr(png_ptr);
}

// ReadFromFile and WriteToVector get their file or vector through this, so the library has to stay
// bound while libpng is running.
png_voidp png_get_io_ptr(png_const_structrp png_ptr) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_get_io_ptr(png_ptr) : nullptr;
}

void png_set_gray_to_rgb(png_structrp png_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_set_gray_to_rgb(png_ptr);
}

void png_read_image(png_structrp png_ptr, png_bytepp image) {
    if (ZrPngLibrary* p = Bound())
        p->png_read_image(png_ptr, image);
}

void png_set_swap_alpha(png_structrp png_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_set_swap_alpha(png_ptr);
}

jmp_buf* png_set_longjmp_fn(png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_set_longjmp_fn(png_ptr, longjmp_fn, jmp_buf_size) : nullptr;
}

void png_set_expand(png_structrp png_ptr) {
    if (ZrPngLibrary* p = Bound())
        p->png_set_expand(png_ptr);
}

// An exception from OnPngError passes through this forwarder on its way to ZrDecodePng, so it must
// not be made noexcept.
void png_read_png(png_structrp png_ptr, png_inforp info_ptr, int transforms, png_voidp params) {
    if (ZrPngLibrary* p = Bound())
        p->png_read_png(png_ptr, info_ptr, transforms, params);
}

size_t png_get_rowbytes(png_const_structrp png_ptr, png_const_inforp info_ptr) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_get_rowbytes(png_ptr, info_ptr) : 0;
}

// The rows belong to the read structure and go when it is destroyed.
png_bytepp png_get_rows(png_const_structrp png_ptr, png_const_inforp info_ptr) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_get_rows(png_ptr, info_ptr) : nullptr;
}

png_uint_32 png_get_tRNS(png_const_structrp png_ptr, png_inforp info_ptr, png_bytep* trans_alpha,
                         int* num_trans, png_color_16p* trans_color) {
    ZrPngLibrary* p = Bound();
    return p ? p->png_get_tRNS(png_ptr, info_ptr, trans_alpha, num_trans, trans_color) : 0;
}

png_structp png_create_write_struct(png_const_charp user_png_ver, png_voidp error_ptr,
                                    png_error_ptr error_fn, png_error_ptr warn_fn) {
    ZrPngLibrary* p = BoundWriter();
    return p ? p->png_create_write_struct(user_png_ver, error_ptr, error_fn, warn_fn) : nullptr;
}

void png_destroy_write_struct(png_structpp png_ptr_ptr, png_infopp info_ptr_ptr) {
    if (ZrPngLibrary* p = BoundWriter())
        p->png_destroy_write_struct(png_ptr_ptr, info_ptr_ptr);
}

void png_set_write_fn(png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr write_data_fn,
                      png_flush_ptr output_flush_fn) {
    if (ZrPngLibrary* p = BoundWriter())
        p->png_set_write_fn(png_ptr, io_ptr, write_data_fn, output_flush_fn);
}

void png_set_IHDR(png_const_structrp png_ptr, png_inforp info_ptr, png_uint_32 width,
                  png_uint_32 height, int bit_depth, int color_type, int interlace_method,
                  int compression_method, int filter_method) {
    if (ZrPngLibrary* p = BoundWriter())
        p->png_set_IHDR(png_ptr, info_ptr, width, height, bit_depth, color_type, interlace_method,
                        compression_method, filter_method);
}

void png_write_info(png_structrp png_ptr, png_const_inforp info_ptr) {
    if (ZrPngLibrary* p = BoundWriter())
        p->png_write_info(png_ptr, info_ptr);
}

// As with png_read_png, errors leave through here as exceptions, from libpng or from
// WriteToVector.
void png_write_row(png_structrp png_ptr, png_const_bytep row) {
    if (ZrPngLibrary* p = BoundWriter())
        p->png_write_row(png_ptr, row);
}

void png_write_end(png_structrp png_ptr, png_inforp info_ptr) {
    if (ZrPngLibrary* p = BoundWriter())
        p->png_write_end(png_ptr, info_ptr);
}
