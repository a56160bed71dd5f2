#include "ui/menu_bitmap.h"

#include <algorithm>
#include <cstdint>

namespace {

// A top-down 32-bit section of the size filled with one colour.
HBITMAP MakeSection(HDC dc, int width, int height, uint32_t fill, uint32_t** pixels) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section)
        return nullptr;
    *pixels = static_cast<uint32_t*>(bits);
    std::fill(*pixels, *pixels + size_t(width) * size_t(height), fill);
    return section;
}

}  // namespace

HBITMAP ZrMenuBitmapOfImage(HIMAGELIST images, int index) {
    int width = 0, height = 0;
    if (!images || index < 0 || index >= ImageList_GetImageCount(images) ||
        !ImageList_GetIconSize(images, &width, &height) || width <= 0 || height <= 0)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return nullptr;
    // Drawn once on black and once on white: what shows through is the
    // image's transparency, whatever kind of image the list holds. On black
    // the colours come out already multiplied by it.
    uint32_t* onBlack = nullptr;
    uint32_t* onWhite = nullptr;
    HBITMAP black = MakeSection(dc, width, height, 0x00000000u, &onBlack);
    HBITMAP white = MakeSection(dc, width, height, 0x00FFFFFFu, &onWhite);
    if (black && white) {
        HGDIOBJ old = SelectObject(dc, black);
        ImageList_Draw(images, index, dc, 0, 0, ILD_TRANSPARENT);
        SelectObject(dc, white);
        ImageList_Draw(images, index, dc, 0, 0, ILD_TRANSPARENT);
        SelectObject(dc, old);
        GdiFlush();
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
            const uint32_t b = onBlack[i] & 0x00FFFFFFu;
            const int shown = int((onWhite[i] >> 8) & 0xFF) - int((b >> 8) & 0xFF);
            const uint32_t alpha = uint32_t(255 - std::clamp(shown, 0, 255));
            onBlack[i] = (alpha << 24) | b;
        }
    }
    if (white)
        DeleteObject(white);
    DeleteDC(dc);
    if (black && !white) {
        DeleteObject(black);
        return nullptr;
    }
    return black;
}
