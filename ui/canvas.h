#pragma once
#include <windows.h>

#include <string>

#include "ui/graphics.h"

class TBitmap;

// Drawing on a device context with a font, a brush and a pen. Each operation
// selects what it needs and puts the context's own objects back afterwards,
// so the canvas's objects may change between operations and the context is
// left as it was found. A canvas is used by one thread at a time.
class TCanvas {
public:
    explicit TCanvas(HDC dc = nullptr) : dc(dc) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle() const { return dc; }
    void SetHandle(HDC value) { dc = value; }

    TFont font;
    TBrush brush;
    TPen pen;

    // Fills with the brush (no outline).
    void FillRect(const RECT& rect);
    // A one-pixel frame in the brush's colour.
    void FrameRect(const RECT& rect);
    // Outlined with the pen, filled with the brush.
    void Rectangle(int left, int top, int right, int bottom);
    void Ellipse(int left, int top, int right, int bottom);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Text in the font's colour on the brush's colour (transparent with bsClear).
    void TextOut(int x, int y, const std::wstring& text);
    // Text clipped to the rectangle, the background filled first unless bsClear.
    void TextRect(const RECT& rect, int x, int y, const std::wstring& text);
    // DrawTextW with the given DT_ flags; the height of the text.
    int DrawText(const std::wstring& text, RECT* rect, UINT flags);
    SIZE TextExtent(const std::wstring& text);
    int TextWidth(const std::wstring& text) { return TextExtent(text).cx; }
    int TextHeight(const std::wstring& text) { return TextExtent(text).cy; }
    COLORREF Pixel(int x, int y) const { return GetPixel(dc, x, y); }
    void SetPixel(int x, int y, TColor color) { ::SetPixelV(dc, x, y, ColorToRGB(color)); }

    // Copies a bitmap at its own size.
    void Draw(int x, int y, TBitmap& bitmap);
    // Scales a bitmap into the rectangle with HALFTONE (smooth) stretching.
    void StretchDraw(const RECT& rect, TBitmap& bitmap);
    // Copies a part of another canvas, scaled with HALFTONE when the sizes differ.
    void CopyRect(const RECT& to, TCanvas& source, const RECT& from);

private:
    HDC dc;
};

// StretchBlt with HALFTONE (and its brush origin), or a plain BitBlt when
// the sizes agree.
bool ZrStretchCopy(HDC to, const RECT& toRect, HDC from, const RECT& fromRect);
