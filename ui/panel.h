#pragma once
#include <functional>

#include "ui/custom_control.h"

enum TBevelCut {
    bvNone,
    bvLowered,
    bvRaised
};

struct TPanelArgs : TWindowArgs {
    TBevelCut bevelOuter = bvRaised;
    TColor color = clBtnFace;
    // The caption is drawn centred unless empty.
};

// A container with a bevel, a background colour and a centred caption;
// children are aligned inside it.
class TPanel : public TCustomControl {
public:
    bool Create(const TPanelArgs& args);
    void SetColor(TColor value);
    TColor Color() const { return color; }
    void SetBevelOuter(TBevelCut value);

    // The client area changed size, after its children were laid out.
    std::function<void()> OnResize;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnResized() override;

    void Paint(HDC dc, const RECT& dirty) override;

private:
    TColor color = clBtnFace;
    TBevelCut bevel = bvRaised;
};
