#include "ui/label.h"

TLabel::~TLabel() {
    DestroyHandle();
    if (brush)
        DeleteObject(brush);
}

bool TLabel::Create(const TLabelArgs& args) {
    color = args.color;
    // SS_NOTIFY: the label takes mouse clicks instead of passing them through.
    return CreateControl(L"STATIC", args,
                         SS_NOTIFY | args.alignment | (args.noPrefix ? SS_NOPREFIX : 0) |
                             (args.endEllipsis ? SS_ENDELLIPSIS : 0));
}

void TLabel::SetEndEllipsis(bool on) {
    if (!Handle())
        return;
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    const LONG_PTR wanted = on ? style | SS_ENDELLIPSIS : style & ~LONG_PTR(SS_ENDELLIPSIS);
    if (wanted == style)
        return;
    SetWindowLongPtrW(Handle(), GWL_STYLE, wanted);
    Invalidate();
}

void TLabel::SetColor(TColor value) {
    color = value;
    if (brush) {
        DeleteObject(brush);
        brush = nullptr;
    }
    Invalidate();
}

HBRUSH TLabel::OnCtlColor(HDC dc) {
    if (OnPaintBehind) {
        // The control fills its area with the brush before its text: an
        // empty brush keeps what was drawn behind.
        OnPaintBehind(dc);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(font ? font->Color() : clWindowText));
        return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    }
    if (!brush)
        brush = CreateSolidBrush(ColorToRGB(color));
    SetBkColor(dc, ColorToRGB(color));
    SetTextColor(dc, ColorToRGB(font ? font->Color() : clWindowText));
    return brush;
}
