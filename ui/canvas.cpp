/*
 * Draws on a borrowed device context with the canvas's own font, brush and pen. An operation that
 * needs a selected object makes a local Selection, which puts the former objects back when the
 * method returns; text operations also set their colours through PrepareText. Copies between
 * contexts go through ZrStretchCopy, except Draw, which never scales.
 */
#include "ui/canvas.h"

#include "ui/bitmap.h"

namespace {

// Selects objects into a context for one operation and puts the old ones back.
class Selection {
public:
    explicit Selection(HDC dc) : dc(dc) {}
    ~Selection() {
        // Undone in reverse order, so that if two objects of one kind were selected, the context's
        // original is the last one put back.
        for (int i = count - 1; i >= 0; --i)
            SelectObject(dc, saved[i]);
    }
    void Select(HGDIOBJ object) {
        // A null object is skipped and takes no slot, so the destructor restores only what was
        // really replaced.
        if (object && count < 3)
            saved[count++] = SelectObject(dc, object);
    }

private:
    HDC dc;
    HGDIOBJ saved[3] = {};
    int count = 0;
};

// Text in the font's colour on the brush's colour, or transparent with
// bsClear; true when opaque.
bool PrepareText(HDC dc, TFont& font, TBrush& brush) {
    // Set before each text output, so a colour changed on the font or brush shows in the next
    // call.
    SetTextColor(dc, ColorToRGB(font.Color()));
    bool opaque = brush.Style() != bsClear;
    SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
    if (opaque)
        SetBkColor(dc, ColorToRGB(brush.Color()));
    return opaque;
}

}  // namespace

void TCanvas::FillRect(const RECT& rect) {
    // A clear brush paints nothing, so the background stays.
    if (brush.Style() == bsClear)
        return;
    ::FillRect(dc, &rect, brush.Handle());
}

void TCanvas::FrameRect(const RECT& rect) {
    ::FrameRect(dc, &rect, brush.Handle());
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    Selection selection(dc);
    selection.Select(pen.Handle());
    selection.Select(brush.Handle());
    ::Rectangle(dc, left, top, right, bottom);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    Selection selection(dc);
    selection.Select(pen.Handle());
    selection.Select(brush.Handle());
    ::Ellipse(dc, left, top, right, bottom);
}

void TCanvas::MoveTo(int x, int y) {
    // The position is kept by the context, not the canvas; LineTo starts from it and moves it on.
    MoveToEx(dc, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    Selection selection(dc);
    selection.Select(pen.Handle());
    ::LineTo(dc, x, y);
}

void TCanvas::TextOut(int x, int y, const std::wstring& text) {
    Selection selection(dc);
    selection.Select(font.Handle());
    PrepareText(dc, font, brush);
    ::TextOutW(dc, x, y, text.c_str(), int(text.size()));
}

void TCanvas::TextRect(const RECT& rect, int x, int y, const std::wstring& text) {
    Selection selection(dc);
    selection.Select(font.Handle());
    bool opaque = PrepareText(dc, font, brush);
    // ETO_OPAQUE fills the whole rectangle, not just the cells behind the characters, and
    // ETO_CLIPPED cuts off text that runs over its edge.
    ExtTextOutW(dc, x, y, ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0), &rect, text.c_str(),
                UINT(text.size()), nullptr);
}

int TCanvas::DrawText(const std::wstring& text, RECT* rect, UINT flags) {
    Selection selection(dc);
    selection.Select(font.Handle());
    PrepareText(dc, font, brush);
    // With DT_CALCRECT in the flags nothing is drawn and rect receives the measured size.
    return ::DrawTextW(dc, text.c_str(), int(text.size()), rect, flags);
}

SIZE TCanvas::TextExtent(const std::wstring& text) {
    Selection selection(dc);
    selection.Select(font.Handle());
    // Starts at zero, so a failed measurement gives 0 by 0.
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size;
}

bool ZrStretchCopy(HDC to, const RECT& toRect, HDC from, const RECT& fromRect) {
    int toWidth = toRect.right - toRect.left, toHeight = toRect.bottom - toRect.top;
    int fromWidth = fromRect.right - fromRect.left, fromHeight = fromRect.bottom - fromRect.top;
    // Only sizes are compared, not positions: (10,20)-(110,70) and (0,0)-(100,50) are both 100 by
    // 50 and take the plain copy.
    if (toWidth == fromWidth && toHeight == fromHeight)
        return BitBlt(to, toRect.left, toRect.top, toWidth, toHeight, from, fromRect.left,
                      fromRect.top, SRCCOPY) != 0;
    int oldMode = SetStretchBltMode(to, HALFTONE);
    POINT oldOrigin;
    // Setting HALFTONE requires the brush origin to be set afterwards, or the brush pattern may be
    // misaligned. Both are put back after the copy.
    SetBrushOrgEx(to, 0, 0, &oldOrigin);
    bool copied = StretchBlt(to, toRect.left, toRect.top, toWidth, toHeight, from, fromRect.left,
                             fromRect.top, fromWidth, fromHeight, SRCCOPY) != 0;
    SetBrushOrgEx(to, oldOrigin.x, oldOrigin.y, nullptr);
    SetStretchBltMode(to, oldMode);
    return copied;
}

void TCanvas::Draw(int x, int y, TBitmap& bitmap) {
    // An empty bitmap has no context, so nothing is drawn.
    if (bitmap.DC())
        BitBlt(dc, x, y, bitmap.Width(), bitmap.Height(), bitmap.DC(), 0, 0, SRCCOPY);
}

void TCanvas::StretchDraw(const RECT& rect, TBitmap& bitmap) {
    if (bitmap.DC())
        ZrStretchCopy(dc, rect, bitmap.DC(), {0, 0, bitmap.Width(), bitmap.Height()});
}

void TCanvas::CopyRect(const RECT& to, TCanvas& source, const RECT& from) {
    ZrStretchCopy(dc, to, source.Handle(), from);
}
