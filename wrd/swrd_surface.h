// The indexed bitmaps of the Sherry WRD screen: the 640 x 480 screen itself,
// the script's off-screen planes and the scratch surfaces of the worker
// thread. Every pixel is a palette index; colours live only in the colour
// table. Rows are stored bottom-up as in a DIB, each padded to 4 bytes.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int ZrSwrdScreenWidth = 640;
constexpr int ZrSwrdScreenHeight = 480;

class ZrSwrdSurface {
public:
    // Most pixels of one surface; a larger request is scaled down to it.
    static constexpr int64_t MaxPixels = 16777216;

    // withContext: the pixels are a DIB section selected into a memory device
    // context, for surfaces that reach a window or are drawn by GDI (screen,
    // work surface, text renderer). Without it the pixels live in memory only,
    // so the planes of a script cannot use up the process's GDI objects.
    explicit ZrSwrdSurface(bool withContext = false);
    ~ZrSwrdSurface();
    ZrSwrdSurface(const ZrSwrdSurface&) = delete;
    ZrSwrdSurface& operator=(const ZrSwrdSurface&) = delete;

    // The size Size(width, height) would give: both scaled down (truncating)
    // when the area exceeds MaxPixels; 0 x 0 when either is 0 or less.
    static void LimitSize(int64_t* width, int64_t* height);
    // New pixels of the limited size, all 0, keeping the colour table; the
    // current size or a size of 0 changes nothing. When the pixels cannot be
    // made the surface is left empty (0 x 0).
    void Size(int64_t width, int64_t height);
    // Colour table = the default grey ramp, every pixel 0.
    void Clear();
    // The 256 entries of the colour table (blue, green, red, reserved).
    void SetColors(const RGBQUAD* colors);
    const RGBQUAD* Colors() const { return colors; }
    // A copy of other's size, pixels and colours; false (and empty) when the
    // pixels cannot be made.
    bool CopyFrom(const ZrSwrdSurface& other);

    int Width() const { return width; }
    int Height() const { return height; }
    int Stride() const { return stride; }
    bool Empty() const { return !bits; }
    // Row y counted from the top; y must lie inside the surface.
    uint8_t* Row(int y) { return bits + int64_t(height - 1 - y) * stride; }
    const uint8_t* Row(int y) const { return bits + int64_t(height - 1 - y) * stride; }
    // Pixel outside the surface reads 0.
    uint8_t Pixel(int x, int y) const;

    // The memory context holding the pixels (selected while there are any);
    // null for surfaces without one.
    HDC Context() const { return dc; }
    // The whole surface stretched onto the rectangle of dc (HALFTONE, brush
    // origin 0, 0).
    void StretchTo(HDC target, const RECT& to) const;
    // The rectangle (clipped to the surface) copied 1:1 to the same place of dc.
    void CopyTo(HDC target, const RECT& rect) const;

private:
    void Release();

    bool withContext;
    int width = 0;
    int height = 0;
    int stride = 0;
    uint8_t* bits = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    HDC dc = nullptr;
    RGBQUAD colors[256] = {};
};

// The emulated screen of a Sherry WRD display: 640 x 480, its colour table
// the visible palette; made cleared.
class ZrSwrdScreen : public ZrSwrdSurface {
public:
    ZrSwrdScreen() : ZrSwrdSurface(true) {
        Size(ZrSwrdScreenWidth, ZrSwrdScreenHeight);
        Clear();
    }
};

// Entry i is (i, i, i): a grey ramp.
const RGBQUAD* ZrSwrdDefaultPalette();
