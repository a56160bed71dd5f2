#pragma once
#include "ui/window.h"

// A control of the layer's own class that paints itself: Paint draws the
// whole client area (nothing is erased first) for WM_PAINT and for
// WM_PRINTCLIENT (screenshots of hidden windows).
class TCustomControl : public TWindow {
protected:
    virtual void Paint(HDC dc, const RECT& dirty) = 0;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
