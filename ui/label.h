#pragma once
#include <functional>

#include "ui/window.h"

struct TLabelArgs : TWindowArgs {
    // The background; the text takes the font's colour.
    TColor color = clBtnFace;
    UINT alignment = SS_LEFT;  // SS_LEFT, SS_CENTER or SS_RIGHT
    // "&" is shown as is instead of marking an access key.
    bool noPrefix = false;
    // One line that ends in "..." where it is longer than the label is wide,
    // instead of lines broken at words (of which a short label shows the
    // first only).
    bool endEllipsis = false;
};

// A line of static text.
class TLabel : public TWindow {
public:
    ~TLabel() override;
    bool Create(const TLabelArgs& args);
    void SetColor(TColor value);
    // Switches between one line ending in "..." and lines broken at words.
    void SetEndEllipsis(bool on);
    // Draws what lies behind the label into its device context (in the
    // label's client coordinates). Set, the label shows its text over that
    // instead of over its colour: it looks transparent.
    std::function<void(HDC dc)> OnPaintBehind;

protected:
    HBRUSH OnCtlColor(HDC dc) override;

private:
    TColor color = clBtnFace;
    HBRUSH brush = nullptr;
};
