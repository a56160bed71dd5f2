#include "base/shell/picker_thread.h"

#include <objbase.h>
#include <ole2.h>
#include <process.h>

#include "base/threads/message_pump.h"

namespace {

unsigned __stdcall PickerMain(void* context) {
    // OLE rather than COM alone: the dialogs' shell views take drops.
    const HRESULT ole = OleInitialize(nullptr);
    (*static_cast<const std::function<void()>*>(context))();
    if (SUCCEEDED(ole))
        OleUninitialize();
    return 0;
}

// A dialog's close box: it cancels.
BOOL CALLBACK CloseWindow(HWND window, LPARAM) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// The foreground is this process's (or nobody's): the picker just closed
// was the active window, so the owner takes its place again.
bool ForegroundIsOurs() {
    HWND foreground = GetForegroundWindow();
    DWORD process = 0;
    if (foreground)
        GetWindowThreadProcessId(foreground, &process);
    return !foreground || process == GetCurrentProcessId();
}

}  // namespace

bool ZrRunPicker(HWND owner, const std::function<void()>& show) {
    if (owner && !IsWindow(owner))
        owner = nullptr;
    // Disabled before the thread starts, not only once its dialog is made: a
    // second click on the button meanwhile would open a second picker.
    const bool disabled = owner && IsWindowEnabled(owner) && !EnableWindow(owner, FALSE);
    unsigned threadId = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0, PickerMain, const_cast<std::function<void()>*>(&show), 0, &threadId));
    bool quit = false;
    int quitCode = 0;
    if (thread) {
        bool closing = false;
        // While closing, the picker is told again and again: its window may
        // not have been made yet.
        while (MsgWaitForMultipleObjectsEx(1, &thread, closing ? 100 : INFINITE, QS_ALLINPUT,
                                           MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
            ZrPumpWaitingMessages([&](MSG& message) {
                if (message.message == WM_QUIT) {
                    quit = true;
                    quitCode = static_cast<int>(message.wParam);
                    return true;
                }
                TranslateMessage(&message);
                DispatchMessageW(&message);
                return true;
            });
            closing = closing || quit || (owner && !IsWindow(owner));
            if (closing)
                EnumThreadWindows(threadId, CloseWindow, 0);
        }
        CloseHandle(thread);
    }
    if (owner && IsWindow(owner)) {
        if (disabled)
            EnableWindow(owner, TRUE);
        if (ForegroundIsOurs())
            SetForegroundWindow(owner);
    }
    if (quit)
        PostQuitMessage(quitCode);
    return thread != nullptr;
}
