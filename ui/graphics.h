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
const TColor clBtnShadow = TColor(0xFF000000 | COLOR_BTNSHADOW);
const TColor clBtnHighlight = TColor(0xFF000000 | COLOR_BTNHIGHLIGHT);
const TColor clBtnText = TColor(0xFF000000 | COLOR_BTNTEXT);
const TColor clGrayText = TColor(0xFF000000 | COLOR_GRAYTEXT);
const TColor clBlack = 0x000000;
const TColor clWhite = 0xFFFFFF;

// The RGB value of a colour, system colours resolved with GetSysColor.
COLORREF ColorToRGB(TColor color);

// The face to make a font of when its texts may hold Japanese: the face
// itself when the system draws Japanese in it (with its own glyphs, or with
// a face the system links to it, as a Japanese Windows does), else the
// Japanese UI face, so that no Japanese text turns into boxes. Each face is
// looked at once; any thread.
std::wstring ZrFaceForJapanese(const std::wstring& face);
// The face that ZrFaceForJapanese gives in place of one without Japanese.
extern const wchar_t ZrJapaneseFallbackFace[];

// Font style flags.
enum TFontStyle {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8
};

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
    // fs... flags.
    int Style() const { return style; }
    void SetStyle(int value);
    void Assign(const TFont& other);
    // The GDI font for the screen; null when it cannot be made. A face in
    // which the system draws no Japanese is made in ZrFaceForJapanese's face.
    HFONT Handle();

private:
    void Release();

    std::wstring name;
    int size;
    TColor color;
    int style = 0;
    HFONT handle;
};

enum TBrushStyle {
    bsSolid,
    bsClear
};

// A fill: a colour, or nothing (bsClear). The GDI brush belongs to the object
// and is remade after a change.
class TBrush {
public:
    TBrush() = default;
    ~TBrush();
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;

    TColor Color() const { return color; }
    void SetColor(TColor value);
    TBrushStyle Style() const { return style; }
    void SetStyle(TBrushStyle value);
    // The GDI brush (the stock null brush for bsClear); null when it cannot be made.
    HBRUSH Handle();

private:
    void Release();

    TColor color = clWhite;
    TBrushStyle style = bsSolid;
    HBRUSH handle = nullptr;
};

enum TPenStyle {
    psSolid,
    psDash,
    psDot,
    psClear
};

// A line: colour, width in pixels and style. The GDI pen belongs to the
// object and is remade after a change.
class TPen {
public:
    TPen() = default;
    ~TPen();
    TPen(const TPen&) = delete;
    TPen& operator=(const TPen&) = delete;

    TColor Color() const { return color; }
    void SetColor(TColor value);
    int Width() const { return width; }
    void SetWidth(int value);
    TPenStyle Style() const { return style; }
    void SetStyle(TPenStyle value);
    HPEN Handle();

private:
    void Release();

    TColor color = clBlack;
    int width = 1;
    TPenStyle style = psSolid;
    HPEN handle = nullptr;
};
