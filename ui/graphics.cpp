/*
 * Holds fonts, brushes and pens as sets of properties and makes the GDI object only when Handle is
 * asked for. A setter that really changes something deletes the object, and the next Handle makes
 * a new one. The objects stay owned here: a caller must not delete a handle, nor use it after a
 * change or after its owner is gone. Fonts take one more step, in which a face that cannot draw
 * Japanese is replaced by one that can.
 */
#include "ui/graphics.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

COLORREF ColorToRGB(TColor color) {
    // A negative value names a system colour by its low byte: 0x8000000F gives index 15,
    // COLOR_BTNFACE. Other values are already a COLORREF.
    return color < 0 ? GetSysColor(color & 0xFF) : COLORREF(color);
}

const wchar_t ZrJapaneseFallbackFace[] = L"MS UI Gothic";

namespace {

// What the system draws for one character in the face, 16 pixels high.
std::vector<uint32_t> DrawnGlyph(HDC dc, uint32_t* pixels, wchar_t character) {
    constexpr int Side = 32;
    // Cleared to white each time, so that nothing of the character before gets into the
    // comparison.
    std::fill(pixels, pixels + Side * Side, 0xFFFFFFFFu);
    TextOutW(dc, 2, 2, &character, 1);
    // GDI may hold drawing calls back in a batch; without the flush the pixels could be read
    // before the text is in them.
    GdiFlush();
    return std::vector<uint32_t>(pixels, pixels + Side * Side);
}

// True when the face draws kana and kanji as glyphs of their own: a face
// without them (and nothing linked to it) draws the same box for each, or
// nothing.
bool DrawsJapanese(const std::wstring& face) {
    constexpr int Side = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return true;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = Side;
    info.bmiHeader.biHeight = -Side;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    LOGFONTW wanted = {};
    wanted.lfHeight = -16;
    wanted.lfCharSet = DEFAULT_CHARSET;
    wanted.lfQuality = NONANTIALIASED_QUALITY;
    lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&wanted);
    // If the bitmap or the font cannot be made, the face counts as able to draw Japanese, and the
    // one asked for stays in use.
    bool draws = true;
    if (bitmap && font) {
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        auto* pixels = static_cast<uint32_t*>(bits);
        const std::vector<uint32_t> blank(Side * Side, 0xFFFFFFFFu);
        // Hiragana a, i and the kanji a.
        const std::vector<uint32_t> a = DrawnGlyph(dc, pixels, L'\u3042');
        const std::vector<uint32_t> i = DrawnGlyph(dc, pixels, L'\u3044');
        const std::vector<uint32_t> kanji = DrawnGlyph(dc, pixels, L'\u4E9C');
        draws = a != blank && i != blank && kanji != blank && a != i && a != kanji && i != kanji;
        // The old objects go back first, because GDI does not delete a font or bitmap properly
        // while a context has it selected.
        SelectObject(dc, oldFont);
        SelectObject(dc, oldBitmap);
    }
    if (font)
        DeleteObject(font);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
    return draws;
}

}  // namespace

std::wstring ZrFaceForJapanese(const std::wstring& face) {
    static std::mutex lock;
    static std::map<std::wstring, bool> seen;  // by the face in lower case
    auto draws = [](const std::wstring& name) {
        // Windows compares face names without regard to case, so one entry serves every spelling.
        std::wstring key = name;
        CharLowerBuffW(key.data(), DWORD(key.size()));
        {
            std::lock_guard<std::mutex> hold(lock);
            const auto found = seen.find(key);
            if (found != seen.end())
                return found->second;
        }
        // Drawn without holding the lock. Two threads may then test the same face at the same
        // time, and the second just stores its result over the first.
        const bool result = DrawsJapanese(name);
        std::lock_guard<std::mutex> hold(lock);
        seen[key] = result;
        return result;
    };
    // With no face that draws Japanese, the face asked for is as good as any.
    if (draws(face) || !draws(ZrJapaneseFallbackFace))
        return face;
    return ZrJapaneseFallbackFace;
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
        // LF_FACESIZE is 32 with the terminating null, which leaves 31 characters for the name.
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

// Goes through the setters, so the font object survives when name, size and style are the same.
// The colour is no part of an HFONT and is simply copied.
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
    // Points become pixels, 72 points to the inch: 9 points at 96 pixels per inch give 12. The
    // minus sign asks for the height of the characters without the leading above them.
    font.lfHeight = -MulDiv(size, pixelsPerInch, 72);
    font.lfWeight = (style & fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style & fsItalic) ? TRUE : FALSE;
    font.lfUnderline = (style & fsUnderline) ? TRUE : FALSE;
    font.lfStrikeOut = (style & fsStrikeOut) ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    // The replacement shows only in the font object; name keeps the face that was asked for.
    const std::wstring face = ZrFaceForJapanese(name);
    if (face != name)
        font.lfCharSet = SHIFTJIS_CHARSET;
    lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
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
    // The stock brush belongs to the system and is not stored in handle, so Release does not try
    // to delete it.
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
        // Windows draws dashes and dots only with a width of at most 1; a wider pen of these
        // styles comes out solid.
        handle = CreatePen(gdiStyle, width, ColorToRGB(color));
    }
    return handle;
}
