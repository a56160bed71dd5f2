#pragma once
#include <windows.h>

#include <cstdint>

#include "ui/canvas.h"

// An off-screen picture: a top-down DIB section, 32 bits per pixel (BGRX) or
// 8 bits with a palette of up to 256 colours, selected into a memory context
// of its own that its canvas draws on. Rows may also be written directly
// (ScanLine); call GdiFlush before reading them after GDI drawing. One thread
// at a time.
class TBitmap {
public:
    TBitmap() = default;
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // Makes a new, black picture (8 bits: a grey-scale palette until
    // SetPalette). False when the section cannot be made (the old one is
    // then gone too) or for bits other than 8 and 32.
    bool SetSize(int width, int height, int bitsPerPixel = 32);
    int Width() const { return width; }
    int Height() const { return height; }
    int BitsPerPixel() const { return bits; }
    bool Empty() const { return !section; }
    // Sets the first count entries of the palette of an 8-bit picture.
    bool SetPalette(const RGBQUAD* colours, int count);
    // The first byte of row y (top row 0); null outside the picture.
    uint8_t* ScanLine(int y);
    // Bytes from one row to the next.
    int Stride() const { return stride; }

    HBITMAP Handle() const { return section; }
    HDC DC() const { return dc; }
    TCanvas& Canvas() { return canvas; }

private:
    void Release();

    int width = 0;
    int height = 0;
    int bits = 32;
    int stride = 0;
    HBITMAP section = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HDC dc = nullptr;
    uint8_t* pixels = nullptr;
    TCanvas canvas;
};
