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

void TFont::Assign(const TFont& other) {
    SetName(other.name);
    SetSize(other.size);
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
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    lstrcpynW(font.lfFaceName, name.c_str(), LF_FACESIZE);
    handle = CreateFontIndirectW(&font);
    return handle;
}
