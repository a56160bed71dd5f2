#pragma once
#include <windows.h>

#include <string>

// A colour as the forms store it: an RGB value (0x00BBGGRR), or, when
// negative, a system colour whose index is the low byte.
typedef int TColor;
const TColor clWindowText = TColor(0xFF000000 | COLOR_WINDOWTEXT);
const TColor clWindow = TColor(0xFF000000 | COLOR_WINDOW);
const TColor clHighlight = TColor(0xFF000000 | COLOR_HIGHLIGHT);
const TColor clHighlightText = TColor(0xFF000000 | COLOR_HIGHLIGHTTEXT);
const TColor clBtnFace = TColor(0xFF000000 | COLOR_BTNFACE);
const TColor clBlack = 0x000000;
const TColor clWhite = 0xFFFFFF;

// The RGB value of a colour, system colours resolved with GetSysColor.
COLORREF ColorToRGB(TColor color);

// A font description with its GDI font made on demand. The font belongs to
// the object and is remade after every change.
class TFont {
public:
    TFont();
    ~TFont();
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    const std::wstring& Name() const { return name; }
    void SetName(const std::wstring& value);
    // In points.
    int Size() const { return size; }
    void SetSize(int points);
    TColor Color() const { return color; }
    void SetColor(TColor value) { color = value; }
    void Assign(const TFont& other);
    // The GDI font for the screen; null when it cannot be made.
    HFONT Handle();

private:
    void Release();

    std::wstring name;
    int size;
    TColor color;
    HFONT handle;
};
