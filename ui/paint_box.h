#pragma once
#include <functional>

#include "ui/canvas.h"
#include "ui/custom_control.h"

// A surface that its owner paints: OnPaint gets a canvas over the paint
// context (the whole client area is invalid, nothing is erased first), and
// the mouse callbacks give client coordinates (OnMouseDown is every
// window's).
class TPaintBox : public TCustomControl {
public:
    bool Create(const TWindowArgs& args);

    std::function<void(TCanvas& canvas, const RECT& dirty)> OnPaint;
    std::function<void(TMouseButton button, int x, int y)> OnMouseUp;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void()> OnDblClick;
    std::function<void()> OnResize;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnResized() override;
    void Paint(HDC dc, const RECT& dirty) override;
};
