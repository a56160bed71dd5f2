/*
 * Disables the thread's visible windows and remembers only those it disabled itself, so that a
 * window already disabled before stays so afterwards.
 */
#include "ui/disabled_windows.h"

TDisabledWindows::TDisabledWindows(HWND except) : except(except) {
    EnumThreadWindows(GetCurrentThreadId(), DisableWindow, reinterpret_cast<LPARAM>(this));
}

BOOL CALLBACK TDisabledWindows::DisableWindow(HWND window, LPARAM context) {
    auto* self = reinterpret_cast<TDisabledWindows*>(context);
    if (window != self->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        self->windows.push_back(window);
    }
    return TRUE;
}

TDisabledWindows::~TDisabledWindows() {
    EnableAgain();
}

void TDisabledWindows::EnableAgain() {
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (IsWindow(*window))
            EnableWindow(*window, TRUE);
    }
    // Emptied so that the destructor, after an explicit call, enables nothing a second time.
    windows.clear();
}
