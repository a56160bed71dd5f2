/*
 * Changes the mouse cursor at once through the shared Screen object, or lets the window under the
 * mouse choose again when the value is crDefault.
 */
#include "ui/screen.h"

TScreen Screen;

HCURSOR TScreen::CursorHandle(TCursor id) {
    // Stays the arrow for ids without a case below.
    const wchar_t* system = IDC_ARROW;
    switch (id) {
    case crCross: system = IDC_CROSS; break;
    case crIBeam: system = IDC_IBEAM; break;
    case crSizeAll: system = IDC_SIZEALL; break;
    case crHourGlass: system = IDC_WAIT; break;
    case crNo: system = IDC_NO; break;
    case crAppStart: system = IDC_APPSTARTING; break;
    case crHelp: system = IDC_HELP; break;
    case crHandPoint: system = IDC_HAND; break;
    default: break;
    }
    return LoadCursorW(nullptr, system);
}

void TScreen::SetCursor(TCursor value) {
    cursor = value;
    if (value != crDefault) {
        ::SetCursor(CursorHandle(value));
        return;
    }
    // Let the window under the mouse choose its own cursor again.
    POINT point;
    if (GetCursorPos(&point)) {
        HWND window = WindowFromPoint(point);
        // Only a window of this thread is asked; sending to another thread's window would wait for
        // that thread.
        if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
            // WM_SETCURSOR wants the hit-test code in the low word, so the window is asked for it
            // first.
            SendMessageW(
                window, WM_SETCURSOR, WPARAM(window),
                MAKELPARAM(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y)),
                           WM_MOUSEMOVE));
            return;
        }
    }
    ::SetCursor(CursorHandle(crArrow));
}

void ZrBeginWaitCursor() {
    Screen.SetCursor(crHourGlass);
}

// Begins are not counted: one call ends the wait cursor however many came before.
void ZrEndWaitCursor() {
    Screen.SetCursor(crDefault);
}

void ZrSetCursor(TCursor cursor) {
    Screen.SetCursor(cursor);
}
