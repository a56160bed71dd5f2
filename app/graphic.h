// A picture held as a device-independent bitmap (8 bits with a palette, 24 or
// 32 bits; rows bottom-up, each padded to 4 bytes), decoded from a PNG, BMP,
// JPEG or GIF file, and drawn on a device context.
#pragma once

#include <windows.h>

#include <vector>

#include "gix/abi/gix_file.h"

class ZrGraphic {
public:
    ZrGraphic();
    virtual ~ZrGraphic();
    ZrGraphic(const ZrGraphic&) = delete;
    ZrGraphic& operator=(const ZrGraphic&) = delete;

    // Decodes file by the extension of its name (".png", ".bmp", ".jpg",
    // ".jpeg", ".gif", any case); true when a picture came out. Any other
    // extension or an undecodable file leaves the picture empty.
    bool LoadFromFile(IGixFile* file);
    // The same for a file on disk; false (empty) when it cannot be opened.
    bool LoadFile(const wchar_t* path);

    // The whole bitmap at (x, y), unstretched; nothing when empty.
    void Draw(HDC dc, int x, int y) const;
    // The whole bitmap stretched into rect (halftone).
    void StretchDraw(HDC dc, const RECT& rect) const;
    // The colour of pixel (x, y) counted from the top left as 0x00BBGGRR;
    // 0 when empty or outside.
    COLORREF GetPixel(int x, int y) const;

    bool Empty() const { return pixels_.empty(); }
    const BITMAPINFOHEADER& Header() const { return info_.header; }
    // Frees the pixels.
    void Reset();

private:
    bool LoadPng(IGixFile* file);
    bool LoadBmp(IGixFile* file, bool* otherKind);
    bool LoadPicture(IGixFile* file);
    // Sets the header for a picture of that size and depth and sizes the rows.
    bool Allocate(int width, int height, int bitCount);
    size_t Stride() const;

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD palette[256];
    } info_;
    std::vector<unsigned char> pixels_;
};
