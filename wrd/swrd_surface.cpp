/*
 * Manages 8-bit indexed pixels held either in a DIB section selected into a memory context or in
 * plain heap memory. Size makes the pixels and Release drops them, both according to the kind of
 * storage, while the colour table stays in the object and is passed on to GDI when there is a DIB.
 * StretchTo and CopyTo draw through the context, so they do nothing for surfaces in plain memory.
 */
#include "wrd/swrd_surface.h"

#include <cstdlib>
#include <cstring>

const RGBQUAD* ZrSwrdDefaultPalette() {
    static const struct Ramp {
        RGBQUAD entries[256];
        Ramp() {
            for (int i = 0; i < 256; ++i)
                entries[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        }
    } ramp;
    return ramp.entries;
}

ZrSwrdSurface::ZrSwrdSurface(bool withContext) : withContext(withContext) {
    if (withContext)
        dc = CreateCompatibleDC(nullptr);
}

ZrSwrdSurface::~ZrSwrdSurface() {
    Release();
    if (dc)
        DeleteDC(dc);
}

void ZrSwrdSurface::Release() {
    if (bitmap) {
        // A bitmap must not be deleted while selected, so the former one goes back first. The
        // pixels belong to the DIB section and are not freed on their own.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        bitmap = nullptr;
        previous = nullptr;
    } else {
        free(bits);
    }
    bits = nullptr;
    width = height = stride = 0;
}

void ZrSwrdSurface::LimitSize(int64_t* w, int64_t* h) {
    if (*w <= 0 || *h <= 0) {
        *w = *h = 0;
        return;
    }
    const double area = double(*w) * double(*h);
    if (area > double(MaxPixels)) {
        // Both sides take the full factor: 8192 x 4096 is twice MaxPixels, so 0.5 gives 4096 x
        // 2048. A thin shape such as 33554432 x 1 truncates to a height of 0 and becomes 0 x 0.
        const double scale = double(MaxPixels) / area;
        *w = int64_t(double(*w) * scale);
        *h = int64_t(double(*h) * scale);
        if (*w <= 0 || *h <= 0)
            *w = *h = 0;
    }
}

void ZrSwrdSurface::Size(int64_t w, int64_t h) {
    LimitSize(&w, &h);
    if (w <= 0 || h <= 0 || (w == width && h == height))
        return;
    Release();
    // One byte per pixel, rounded up to a multiple of 4: a width of 641 gives a stride of 644.
    const int newStride = int((w + 3) & ~int64_t(3));
    if (withContext) {
        if (!dc)
            return;
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } info = {};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = LONG(w);
        info.header.biHeight = LONG(h);  // positive: rows bottom-up
        info.header.biPlanes = 1;
        info.header.biBitCount = 8;
        info.header.biCompression = BI_RGB;
        info.header.biClrUsed = 256;
        memcpy(info.colors, colors, sizeof(colors));
        void* pixels = nullptr;
        bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels,
                                  nullptr, 0);
        if (!bitmap || !pixels) {
            if (bitmap)
                DeleteObject(bitmap);
            bitmap = nullptr;
            return;
        }
        previous = SelectObject(dc, bitmap);
        bits = static_cast<uint8_t*>(pixels);
        memset(bits, 0, size_t(newStride) * size_t(h));
    } else {
        bits = static_cast<uint8_t*>(calloc(size_t(newStride) * size_t(h), 1));
        if (!bits)
            return;
    }
    // Set only once the pixels exist, so the failure returns above leave the 0 x 0 from Release.
    width = int(w);
    height = int(h);
    stride = newStride;
}

void ZrSwrdSurface::Clear() {
    SetColors(ZrSwrdDefaultPalette());
    if (bits)
        memset(bits, 0, size_t(stride) * size_t(height));
}

void ZrSwrdSurface::SetColors(const RGBQUAD* table) {
    // memmove, because table may be this surface's own colour table.
    memmove(colors, table, sizeof(colors));
    if (bitmap)
        SetDIBColorTable(dc, 0, 256, colors);
}

bool ZrSwrdSurface::CopyFrom(const ZrSwrdSurface& other) {
    // other must be a different surface, since its pixels are still needed below.
    Release();
    SetColors(other.colors);
    if (other.Empty())
        return true;
    Size(other.width, other.height);
    if (width != other.width || height != other.height) {
        Release();
        return false;
    }
    memcpy(bits, other.bits, size_t(stride) * size_t(height));
    return true;
}

uint8_t ZrSwrdSurface::Pixel(int x, int y) const {
    if (!bits || x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return Row(y)[x];
}

void ZrSwrdSurface::StretchTo(HDC target, const RECT& to) const {
    if (!bitmap || !target)
        return;
    GdiFlush();
    // HALFTONE needs the brush origin set after the mode. Both are put back afterwards because the
    // target context belongs to the caller.
    const int oldMode = SetStretchBltMode(target, HALFTONE);
    POINT oldOrigin = {};
    SetBrushOrgEx(target, 0, 0, &oldOrigin);
    StretchBlt(target, to.left, to.top, to.right - to.left, to.bottom - to.top, dc, 0, 0, width,
               height, SRCCOPY);
    SetBrushOrgEx(target, oldOrigin.x, oldOrigin.y, nullptr);
    SetStretchBltMode(target, oldMode);
}

void ZrSwrdSurface::CopyTo(HDC target, const RECT& rect) const {
    if (!bitmap || !target)
        return;
    RECT clipped = {};
    const RECT whole = {0, 0, width, height};
    if (!IntersectRect(&clipped, &rect, &whole))
        return;
    GdiFlush();
    BitBlt(target, clipped.left, clipped.top, clipped.right - clipped.left,
           clipped.bottom - clipped.top, dc, clipped.left, clipped.top, SRCCOPY);
}
