/*
 * Sends both paint messages of a control to its Paint and answers WM_ERASEBKGND as done, so that
 * no erased background shows before the painting.
 */
#include "ui/custom_control.h"

LRESULT TCustomControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        Paint(dc, paint.rcPaint);
        EndPaint(Handle(), &paint);
        return 0;
    }
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wParam), ClientRect()); return 0;
    default: return TWindow::WndProc(message, wParam, lParam);
    }
}
