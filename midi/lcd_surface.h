// The LCD panel's drawing surface: an off-screen bitmap with its own memory
// context, font and brush. Only the drawing thread uses it (and the control
// before that thread starts), so it has no lock of its own.
#pragma once
#include <windows.h>

class ZrLCDSurface {
public:
    static constexpr int FaceNameLength = 127;

    ZrLCDSurface();
    ~ZrLCDSurface();
    ZrLCDSurface(const ZrLCDSurface&) = delete;
    ZrLCDSurface& operator=(const ZrLCDSurface&) = delete;

    // Releases bitmap, font and brush; the memory context stays.
    void Clear();
    void ReleaseFontAndBrush();
    // A changed name (127 characters at most) marks the font for re-creation.
    void SetFaceName(const wchar_t* name);
    const wchar_t* FaceName() const { return faceName; }
    // A new bitmap of that size (nothing when the size is unchanged); the
    // font and brush are released with the old one.
    void Resize(int width, int height);
    // Text in colour on black at that pixel height; small heights take a
    // lighter weight so that the strokes stay apart.
    void SetFont(COLORREF colour, int height, bool bold);
    void SetBrush(COLORREF colour);
    void FillRect(const RECT& rect);
    void FrameRect(const RECT& rect);
    void TextOut(int x, int y, const wchar_t* text);
    // Width and height of text in the current font; 0, 0 when it cannot be measured.
    SIZE TextExtent(const wchar_t* text);
    // Copies a rectangle of the bitmap to target at to (into the bitmap
    // itself when target is null), limited to the bitmap's size.
    void Blit(HDC target, POINT to, const RECT& from);

    HDC Context() const { return context; }
    int Width() const { return width; }
    int Height() const { return height; }
    int FontHeight() const { return fontHeight; }
    // The weight that a font of that height is made with.
    static int WeightFor(int height, bool bold);

private:
    void MakeFont();
    void MakeBrush();

    HBITMAP bitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    HDC context = nullptr;
    HFONT font = nullptr;
    COLORREF fontColour = 0;
    int fontHeight = 0;
    int bold = 0;
    bool fontDirty = false;
    wchar_t faceName[FaceNameLength + 1] = {};
    HBRUSH brush = nullptr;
    COLORREF brushColour = 0;
    int width = 0;
    int height = 0;
};
