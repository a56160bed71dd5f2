/*
 * Shows message boxes through a replaceable function and adds a time limit by a timer, whose
 * callback marks the hidden window so that a timeout can be told from a pressed button.
 */
#include "base/shell/message_box.h"

#include "base/threads/window_timer.h"

ZrMessageBoxApi ZrMessageBoxes = {MessageBoxW};

namespace {

const UINT_PTR closeTimer = 1;

void CALLBACK CloseBox(HWND window, UINT, UINT_PTR id, DWORD) {
    // A window timer repeats; a second tick would post another quit.
    KillTimer(window, id);
    SetWindowLongPtrW(window, GWLP_USERDATA, 1);
    PostQuitMessage(0);
}

}  // namespace

int ZrTimedMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type,
                      DWORD milliseconds) {
    HWND window = ZrCreateHiddenWindow(nullptr);
    // Without the window the box still shows, but with no time limit.
    if (window) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        SetTimer(window, closeTimer, milliseconds, CloseBox);
    }
    int result = ZrMessageBoxes.show(owner, text, caption, type | MB_TOPMOST);
    if (window) {
        KillTimer(window, closeTimer);
        if (GetWindowLongPtrW(window, GWLP_USERDATA) == 1) {
            MSG message;
            // Left in the queue, it would end the caller's own message loop.
            PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
            result = -1;
        }
        ZrDestroyHiddenWindow(window);
    }
    return result;
}
