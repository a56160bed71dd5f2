#include "ui/graphics.h"

COLORREF ColorToRGB(TColor color) {
    return color < 0 ? GetSysColor(color & 0xFF) : COLORREF(color);
}

TFont::TFont() : name(L"MS UI Gothic"), size(9), color(clWindowText), handle(nullptr) {}

TFont::~TFont() {
    Release();
}

void TFont::Release() {
    if (handle) {
        DeleteObject(handle);
        handle = nullptr;
    }
}

void TFont::SetName(const std::wstring& value) {
    if (value != name) {
        name = value.substr(0, LF_FACESIZE - 1);
        Release();
    }
}

void TFont::SetSize(int points) {
    if (points != size) {
        size = points;
        Release();
    }
}

void TFont::SetStyle(int value) {
    if (value != style) {
        style = value;
        Release();
    }
}

void TFont::Assign(const TFont& other) {
    SetName(other.name);
    SetSize(other.size);
    SetStyle(other.style);
    color = other.color;
}

HFONT TFont::Handle() {
    if (handle)
        return handle;
    HDC screen = GetDC(nullptr);
    int pixelsPerInch = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    LOGFONTW font = {};
    font.lfHeight = -MulDiv(size, pixelsPerInch, 72);
    font.lfWeight = (style & fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style & fsItalic) ? TRUE : FALSE;
    font.lfUnderline = (style & fsUnderline) ? TRUE : FALSE;
    font.lfStrikeOut = (style & fsStrikeOut) ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, name.c_str(), LF_FACESIZE);
    handle = CreateFontIndirectW(&font);
    return handle;
}

TBrush::~TBrush() {
    Release();
}

void TBrush::Release() {
    if (handle) {
        DeleteObject(handle);
        handle = nullptr;
    }
}

void TBrush::SetColor(TColor value) {
    if (value != color) {
        color = value;
        Release();
    }
}

void TBrush::SetStyle(TBrushStyle value) {
    if (value != style) {
        style = value;
        Release();
    }
}

HBRUSH TBrush::Handle() {
    if (style == bsClear)
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    if (!handle)
        handle = CreateSolidBrush(ColorToRGB(color));
    return handle;
}

TPen::~TPen() {
    Release();
}

void TPen::Release() {
    if (handle) {
        DeleteObject(handle);
        handle = nullptr;
    }
}

void TPen::SetColor(TColor value) {
    if (value != color) {
        color = value;
        Release();
    }
}

void TPen::SetWidth(int value) {
    if (value != width) {
        width = value;
        Release();
    }
}

void TPen::SetStyle(TPenStyle value) {
    if (value != style) {
        style = value;
        Release();
    }
}

HPEN TPen::Handle() {
    if (!handle) {
        int gdiStyle = style == psDash    ? PS_DASH
                       : style == psDot   ? PS_DOT
                       : style == psClear ? PS_NULL
                                          : PS_SOLID;
        handle = CreatePen(gdiStyle, width, ColorToRGB(color));
    }
    return handle;
}
