#pragma once
#include "ui/window.h"

struct TLabelArgs : TWindowArgs {
    // The background; the text takes the font's colour.
    TColor color = clBtnFace;
    UINT alignment = SS_LEFT;  // SS_LEFT, SS_CENTER or SS_RIGHT
    // "&" is shown as is instead of marking an access key.
    bool noPrefix = false;
};

// A line of static text.
class TLabel : public TWindow {
public:
    ~TLabel() override;
    bool Create(const TLabelArgs& args);
    void SetColor(TColor value);

protected:
    HBRUSH OnCtlColor(HDC dc) override;

private:
    TColor color = clBtnFace;
    HBRUSH brush = nullptr;
};
