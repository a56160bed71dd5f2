#include "ui/disabled_windows.h"

TDisabledWindows::TDisabledWindows(HWND except) : except(except) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto* self = reinterpret_cast<TDisabledWindows*>(context);
            if (window != self->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
                EnableWindow(window, FALSE);
                self->windows.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(this));
}

TDisabledWindows::~TDisabledWindows() {
    EnableAgain();
}

void TDisabledWindows::EnableAgain() {
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (IsWindow(*window))
            EnableWindow(*window, TRUE);
    }
    windows.clear();
}
