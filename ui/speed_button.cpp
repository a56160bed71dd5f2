/*
 * Draws a push button with an optional glyph and caption and handles its mouse presses itself. Two
 * states decide the look: pressed lasts while the mouse button is held, down stays until it is
 * changed. A release inside the button runs Click, which updates the group through SetDown and
 * then calls OnClick. State changes only invalidate the window; Paint works everything out again
 * from the fields, picking the glyph through GlyphIndex.
 */
#include "ui/speed_button.h"

#include <windowsx.h>

namespace {
// Between a glyph and its caption.
constexpr int CaptionSpacing = 4;
}  // namespace

bool TSpeedButton::Create(const TSpeedButtonArgs& args) {
    glyphs = args.glyphs;
    // A width of zero or less becomes 16, since GlyphIndex divides by it.
    glyphWidth = args.glyphWidth > 0 ? args.glyphWidth : 16;
    groupIndex = args.groupIndex;
    allowAllUp = args.allowAllUp;
    flat = args.flat;
    return CreateOwnClass(L"TSpeedButton", args, WS_CLIPSIBLINGS, 0,
                          CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

void TSpeedButton::SetDown(bool value) {
    if (value == down)
        return;
    down = value;
    // Only going down affects the group. The siblings' fields are changed directly, as a button
    // going up has no group work to do; group 0 means no group, so such buttons never put each
    // other up.
    if (down && groupIndex != 0 && Parent()) {
        for (TWindow* sibling : Parent()->Controls()) {
            auto* other = dynamic_cast<TSpeedButton*>(sibling);
            if (other && other != this && other->groupIndex == groupIndex && other->down) {
                other->down = false;
                other->Invalidate();
            }
        }
    }
    Invalidate();
}

void TSpeedButton::SetGlyphs(TBitmap* strip, int width, int first, int count) {
    glyphs = strip;
    glyphWidth = width > 0 ? width : 16;
    firstGlyph = first > 0 ? first : 0;
    glyphCount = count > 0 ? count : 0;
    Invalidate();
}

void TSpeedButton::Click() {
    if (groupIndex != 0) {
        // A group button that is already down stays down unless allowAllUp is set, yet OnClick is
        // called in either case.
        if (!down)
            SetDown(true);
        else if (allowAllUp)
            SetDown(false);
    }
    if (OnClick)
        OnClick();
}

int TSpeedButton::GlyphIndex() const {
    // Counts the whole glyphs from firstGlyph on: a strip 96 wide with glyphs of 16 and firstGlyph
    // 2 leaves 4. The count is negative when firstGlyph lies past the end, and then the result is
    // 0.
    int count = glyphs && !glyphs->Empty() ? glyphs->Width() / glyphWidth - firstGlyph : 0;
    if (glyphCount > 0 && glyphCount < count)
        count = glyphCount;
    int wanted = !Enabled() ? 1 : (down && groupIndex != 0) ? 3 : (down || pressed) ? 2 : 0;
    // Without its own glyph, down in a group looks like down.
    if (wanted == 3 && wanted >= count)
        wanted = 2;
    // With only 2 glyphs, a button down in a group wants 3, falls to 2 and, as that is missing
    // too, shows the up glyph 0.
    return wanted < count ? wanted : 0;
}

void TSpeedButton::Paint(HDC dc, const RECT&) {
    RECT client = ClientRect();
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    bool sunken = down || pressed;
    if (sunken || !flat)
        DrawEdge(dc, &client, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    const std::wstring caption = Text();
    // The first glyph must lie wholly inside the strip, because its corner pixel is read below.
    const bool hasGlyph =
        glyphs && !glyphs->Empty() && (firstGlyph + 1) * glyphWidth <= glyphs->Width();
    // A glyph with a caption: the glyph, a space of 4 and the caption, the
    // whole centred.
    int glyphLeft = (client.right - glyphWidth) / 2;
    RECT textPlace = client;
    if (hasGlyph && !caption.empty()) {
        TCanvas measure(dc);
        if (font)
            measure.font.Assign(*font);
        const int textWidth = measure.TextWidth(caption);
        // In a client area 100 wide, a glyph of 16 and a text of 40 take 60 with the space, so the
        // glyph starts at 20 and the text runs from 40 to 80.
        glyphLeft = (client.right - (glyphWidth + CaptionSpacing + textWidth)) / 2;
        textPlace.left = glyphLeft + glyphWidth + CaptionSpacing;
        textPlace.right = textPlace.left + textWidth;
    }
    if (sunken)
        OffsetRect(&textPlace, 1, 1);
    if (hasGlyph) {
        int height = glyphs->Height();
        int x = glyphLeft + (sunken ? 1 : 0);
        int y = (client.bottom - height) / 2 + (sunken ? 1 : 0);
        // The strip's memory is read directly below, so pending GDI drawing into it has to be
        // finished first.
        GdiFlush();
        const int firstLeft = firstGlyph * glyphWidth;
        const uint8_t* corner = glyphs->ScanLine(height - 1);
        UINT transparent =
            glyphs->BitsPerPixel() == 32
                ? RGB(corner[4 * firstLeft + 2], corner[4 * firstLeft + 1], corner[4 * firstLeft])
                : GetPixel(glyphs->DC(), firstLeft, height - 1);
        // The graphics library's own transparent copy: the image library's
        // TransparentBlt only hands over to it, and loading that library
        // would cost every start of the program.
        GdiTransparentBlt(dc, x, y, glyphWidth, height, glyphs->DC(),
                          firstLeft + GlyphIndex() * glyphWidth, 0, glyphWidth, height,
                          transparent);
    }
    if (!caption.empty()) {
        TCanvas canvas(dc);
        if (font)
            canvas.font.Assign(*font);
        canvas.brush.SetStyle(bsClear);
        canvas.DrawText(caption, &textPlace, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

LRESULT TSpeedButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click counts as another press, so quick clicking loses none. The capture brings
        // the release here even when the pointer has left the button.
        pressed = true;
        SetCapture(Handle());
        Invalidate();
        return 0;
    case WM_LBUTTONUP: {
        if (!pressed)
            return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
        // finds no press to cancel.
        pressed = false;
        ReleaseCapture();
        Invalidate();
        POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT client = ClientRect();
        if (PtInRect(&client, at))
            Click();
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture: the press ends without a click.
        if (pressed) {
            pressed = false;
            Invalidate();
        }
        return 0;
    case WM_ENABLE: Invalidate(); return 0;
    default: return TCustomControl::WndProc(message, wParam, lParam);
    }
}
