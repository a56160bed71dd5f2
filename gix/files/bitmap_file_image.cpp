/*
 * Builds a .bmp file in one block of memory. The bitmap's own format decides the sizes of the
 * colour table and the pixel rows, the block is allocated zeroed, and GDI then writes the table
 * and the pixels straight into their places. Each failure returns with the vector empty.
 */
#include "gix/files/bitmap_file_image.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t HeadersBytes = 54;  // file header 14 + information header 40

}  // namespace

bool ZrBitmapFileImage(HBITMAP bitmap, std::vector<unsigned char>* image) {
    image->clear();
    BITMAP object;
    if (!bitmap || GetObjectW(bitmap, sizeof(object), &object) == 0 || object.bmWidth <= 0 ||
        object.bmHeight <= 0)
        return false;
    const uint32_t colourBits = static_cast<uint32_t>(object.bmPlanes) * object.bmBitsPixel;
    uint32_t entries;
    uint32_t rowBits;
    if (colourBits == 1) {
        entries = 2;
        rowBits = 1;
    } else if (colourBits <= 4) {
        entries = 16;
        rowBits = 4;
    } else if (colourBits <= 8) {
        entries = 256;
        rowBits = 8;
    } else if (colourBits <= 16) {
        // The pixels hold their colours: a table of 65,536 entries would only
        // make the image too large to hand over.
        entries = 0;
        rowBits = 16;
    } else if (colourBits <= 24) {
        entries = 0;
        rowBits = 24;
    } else {
        entries = 0;
        rowBits = 32;
    }
    const uint64_t width = static_cast<uint64_t>(object.bmWidth);
    const uint64_t height = static_cast<uint64_t>(object.bmHeight);
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, so 32 bytes a row. The 64-bit operands keep the product from wrapping before the
    // size check.
    const uint64_t bitsBytes = (rowBits * width + 31) / 32 * 4 * height;
    const uint64_t total = HeadersBytes + 4ull * entries + bitsBytes;
    if (total > 0x7FFFFFFF)
        return false;
    image->assign(static_cast<size_t>(total), 0);
    unsigned char* at = image->data();

    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;  // "BM"
    file.bfSize = static_cast<DWORD>(total);
    // With 256 entries of 4 bytes the pixels start at 54 + 1024 = 1078.
    file.bfOffBits = HeadersBytes + 4 * entries;
    memcpy(at, &file, sizeof(file));
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof(info);
    info.biWidth = object.bmWidth;
    // A positive height means the bottom line comes first.
    info.biHeight = object.bmHeight;
    info.biPlanes = object.bmPlanes;
    info.biBitCount = object.bmBitsPixel;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(bitsBytes);
    info.biClrUsed = entries;
    memcpy(at + sizeof(file), &info, sizeof(info));

    // The information header and the colour table follow each other as in a
    // BITMAPINFO, so GetDIBits reads (and fills) them in place.
    BITMAPINFO* header = reinterpret_cast<BITMAPINFO*>(at + sizeof(file));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    if (entries) {
        // GetDIBColorTable reads from the bitmap selected into the device context, while GetDIBits
        // wants it selected into none, so the previous object goes back before the pixels are
        // fetched.
        HGDIOBJ previous = SelectObject(memory, bitmap);
        GetDIBColorTable(memory, 0, entries, header->bmiColors);
        SelectObject(memory, previous);
    }
    const int lines = GetDIBits(memory, bitmap, 0, static_cast<UINT>(object.bmHeight),
                                at + file.bfOffBits, header, DIB_RGB_COLORS);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (lines == 0) {
        image->clear();
        return false;
    }
    memcpy(at + sizeof(file), &info, sizeof(info));  // as written, whatever GetDIBits filled in
    return true;
}
