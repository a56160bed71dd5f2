/*
 * Hands painting, resizing and mouse messages to the owner's callbacks; an unset callback is
 * skipped. The mouse messages listed in WndProc stop there, apart from the right button's release;
 * other messages go to TCustomControl.
 */
#include "ui/paint_box.h"

#include <windowsx.h>

bool TPaintBox::Create(const TWindowArgs& args) {
    return CreateOwnClass(L"TPaintBox", args, WS_CLIPSIBLINGS, 0,
                          CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

void TPaintBox::OnResized() {
    if (OnResize)
        OnResize();
}

void TPaintBox::Paint(HDC dc, const RECT& dirty) {
    if (!OnPaint)
        return;
    TCanvas canvas(dc);
    // The box's font is in place before OnPaint runs, so the owner sets one only to differ.
    if (font)
        canvas.font.Assign(*font);
    OnPaint(canvas, dirty);
}

LRESULT TPaintBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The macros keep the sign: a low word of 0xFFFB is x = -5, which a captured mouse can give
    // left of the box.
    int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (OnMouseUp)
            OnMouseUp(message == WM_LBUTTONUP   ? mbLeft
                      : message == WM_RBUTTONUP ? mbRight
                                                : mbMiddle,
                      x, y);
        // A right click goes on to become WM_CONTEXTMENU, which the parents
        // that show a menu for the box answer.
        if (message == WM_RBUTTONUP)
            return DefaultProc(message, wParam, lParam);
        return 0;
    case WM_MOUSEMOVE:
        if (OnMouseMove)
            OnMouseMove(x, y);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (OnDblClick)
            OnDblClick();
        return 0;
    default: return TCustomControl::WndProc(message, wParam, lParam);
    }
}
