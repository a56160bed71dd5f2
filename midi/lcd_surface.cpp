/*
 * Draws with one memory context that lives as long as the object, while the bitmap, font and brush
 * come and go. Those three are rebuilt when their parameters change, and the drawing calls create
 * an absent font or brush from the remembered settings, so drawing may go on straight after Resize
 * has released both. The bitmap stays selected in the context between calls; the font is selected
 * just for the length of one text call.
 */
#include "midi/lcd_surface.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "base/text/zr_string.h"
#include "ui/graphics.h"

ZrLCDSurface::ZrLCDSurface() {
    HDC screen = GetDC(nullptr);
    context = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
}

ZrLCDSurface::~ZrLCDSurface() {
    Clear();
    if (context)
        DeleteDC(context);
}

void ZrLCDSurface::Clear() {
    if (bitmap) {
        // GDI does not delete a bitmap that is still selected in a context, so the context's own
        // first bitmap goes back in before the delete.
        SelectObject(context, previousBitmap);
        DeleteObject(bitmap);
        bitmap = nullptr;
        previousBitmap = nullptr;
    }
    ReleaseFontAndBrush();
}

void ZrLCDSurface::ReleaseFontAndBrush() {
    if (font) {
        DeleteObject(font);
        font = nullptr;
    }
    if (brush) {
        DeleteObject(brush);
        brush = nullptr;
    }
}

void ZrLCDSurface::SetFaceName(const wchar_t* name) {
    if (!name)
        name = L"";
    if (wcsncmp(name, faceName, FaceNameLength) == 0 && wcslen(name) <= FaceNameLength)
        return;
    ZrStrCpy(faceName, name, sizeof(faceName));
    fontDirty = true;
}

void ZrLCDSurface::Resize(int newWidth, int newHeight) {
    // The test on bitmap lets the same size build again after a Clear or a failed creation.
    if (bitmap && newWidth == width && newHeight == height)
        return;
    Clear();
    HDC screen = GetDC(nullptr);
    // Made to match the screen, as a fresh memory context holds a monochrome bitmap and would
    // yield another. Sizes below 1 are raised to 1 here, but width and height keep the request,
    // and Blit limits itself by those.
    bitmap = CreateCompatibleBitmap(screen, std::max(newWidth, 1), std::max(newHeight, 1));
    ReleaseDC(nullptr, screen);
    if (bitmap)
        previousBitmap = SelectObject(context, bitmap);
    width = newWidth;
    height = newHeight;
}

int ZrLCDSurface::WeightFor(int height, bool bold) {
    static const int weights[10] = {100, 200, 200, 300, 400, 400, 500, 600, 600, 700};
    int weight = bold ? 700 : 400;
    if (height <= 11) {
        int first = bold ? 9 : 4;
        // Height 11 gives index 3, weight 300, or index 8, weight 600, when bold. Regular text of
        // 8 pixels or less ends at index 0, weight 100.
        weight = weights[std::max(0, height - 12 + first)];
    }
    return weight;
}

void ZrLCDSurface::SetFont(COLORREF colour, int newHeight, bool newBold) {
    fontColour = colour;
    if (font && !fontDirty && fontHeight == newHeight && bold == (newBold ? 1 : 0)) {
        SetTextColor(context, colour);
        SetBkColor(context, RGB(0, 0, 0));
        return;
    }
    fontHeight = newHeight;
    bold = newBold ? 1 : 0;
    MakeFont();
}

void ZrLCDSurface::MakeFont() {
    if (font)
        DeleteObject(font);
    // A face without Japanese writes the titles in the Japanese UI face.
    const std::wstring face = faceName[0] ? ZrFaceForJapanese(faceName) : std::wstring();
    // A name that comes back unchanged, or an empty one, takes the default character set; a
    // substituted face is asked for as Shift-JIS.
    const BYTE charSet = face == faceName ? DEFAULT_CHARSET : SHIFTJIS_CHARSET;
    font = CreateFontW(fontHeight, 0, 0, 0, WeightFor(fontHeight, bold != 0), FALSE, FALSE, FALSE,
                       charSet, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       FF_MODERN | FIXED_PITCH, face.empty() ? nullptr : face.c_str());
    SetTextColor(context, fontColour);
    SetBkColor(context, RGB(0, 0, 0));
    fontDirty = false;
}

void ZrLCDSurface::SetBrush(COLORREF colour) {
    if (brush && brushColour == colour)
        return;
    if (brush)
        DeleteObject(brush);
    brushColour = colour;
    brush = CreateSolidBrush(colour);
}

void ZrLCDSurface::MakeBrush() {
    if (!brush)
        brush = CreateSolidBrush(brushColour);
}

void ZrLCDSurface::FillRect(const RECT& rect) {
    MakeBrush();
    if (brush)
        ::FillRect(context, &rect, brush);
}

void ZrLCDSurface::FrameRect(const RECT& rect) {
    MakeBrush();
    if (brush)
        ::FrameRect(context, &rect, brush);
}

void ZrLCDSurface::TextOut(int x, int y, const wchar_t* text) {
    if (!font || fontDirty)
        MakeFont();
    // Putting the previous font back keeps ours unselected between calls, so MakeFont may delete
    // it at once.
    HGDIOBJ previous = SelectObject(context, font);
    ::TextOutW(context, x, y, text, static_cast<int>(wcslen(text)));
    SelectObject(context, previous);
}

SIZE ZrLCDSurface::TextExtent(const wchar_t* text) {
    SIZE size = {0, 0};
    if (!font || fontDirty)
        MakeFont();
    HGDIOBJ previous = SelectObject(context, font);
    if (!GetTextExtentPoint32W(context, text, static_cast<int>(wcslen(text)), &size))
        size = {0, 0};
    SelectObject(context, previous);
    return size;
}

void ZrLCDSurface::Blit(HDC target, POINT to, const RECT& from) {
    int w = std::min<int>(from.right - from.left, width);
    int h = std::min<int>(from.bottom - from.top, height);
    if (w < 0 || h < 0 || !bitmap)
        return;
    BitBlt(target ? target : context, to.x, to.y, w, h, context, from.left, from.top, SRCCOPY);
}
