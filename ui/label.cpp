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
                         SS_NOTIFY | args.alignment | (args.noPrefix ? SS_NOPREFIX : 0));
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
    if (!brush)
        brush = CreateSolidBrush(ColorToRGB(color));
    SetBkColor(dc, ColorToRGB(color));
    SetTextColor(dc, ColorToRGB(font ? font->Color() : clWindowText));
    return brush;
}
