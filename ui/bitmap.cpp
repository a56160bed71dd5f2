/*
 * Keeps a DIB section, the memory context it is selected into and the canvas on that context as
 * one unit. SetSize drops the old unit before it checks its arguments, so even a refused size
 * leaves the picture empty.
 */
#include "ui/bitmap.h"

TBitmap::~TBitmap() {
    Release();
}

void TBitmap::Release() {
    if (dc) {
        // GDI does not delete a bitmap that is selected into a context, so the context's first
        // bitmap goes back before the section is deleted.
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
        dc = nullptr;
    }
    if (section) {
        DeleteObject(section);
        section = nullptr;
    }
    canvas.SetHandle(nullptr);
    pixels = nullptr;
    width = height = stride = 0;
}

bool TBitmap::SetSize(int newWidth, int newHeight, int bitsPerPixel) {
    Release();
    if (newWidth <= 0 || newHeight <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 32))
        return false;
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info = {};
    info.header.biSize = sizeof(info.header);
    info.header.biWidth = newWidth;
    // A negative height makes row 0 the top row, which ScanLine's arithmetic relies on.
    info.header.biHeight = -newHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bitsPerPixel);
    info.header.biCompression = BI_RGB;
    if (bitsPerPixel == 8) {
        info.header.biClrUsed = 256;
        for (int i = 0; i < 256; ++i)
            info.colours[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    }
    void* bitsPointer = nullptr;
    section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                               &bitsPointer, nullptr, 0);
    if (!section)
        return false;
    dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        DeleteObject(section);
        section = nullptr;
        return false;
    }
    oldBitmap = SelectObject(dc, section);
    width = newWidth;
    height = newHeight;
    bits = bitsPerPixel;
    // DIB rows are padded to 4 bytes: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2 words, so
    // 8 bytes.
    stride = ((newWidth * bitsPerPixel + 31) / 32) * 4;
    pixels = static_cast<uint8_t*>(bitsPointer);
    canvas.SetHandle(dc);
    return true;
}

bool TBitmap::SetPalette(const RGBQUAD* colours, int count) {
    if (!dc || bits != 8 || !colours || count <= 0 || count > 256)
        return false;
    return SetDIBColorTable(dc, 0, UINT(count), colours) == UINT(count);
}

uint8_t* TBitmap::ScanLine(int y) {
    if (!pixels || y < 0 || y >= height)
        return nullptr;
    return pixels + size_t(y) * size_t(stride);
}
