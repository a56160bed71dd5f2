#include "base/threads/message_pump.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// True while a menu of this thread is open: its own loop reads the keys and
// the mouse from the queue, and a loop run from inside it (a message the menu
// loop dispatched started long work) must leave them there.
bool MenuOpenOnThisThread() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE);
}

bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// The next waiting message that is neither a key nor the mouse: the first
// one in the queue's order when it is such a message (taken by its number,
// the first of that number is it), else one of those behind the input.
bool TakeMessageButInput(MSG& message) {
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE))
        return false;
    if (!IsInput(message.message))
        return PeekMessageW(&message, nullptr, message.message, message.message, PM_REMOVE);
    return PeekMessageW(&message, nullptr, 0, WM_KEYFIRST - 1, PM_REMOVE) ||
           PeekMessageW(&message, nullptr, WM_KEYLAST + 1, WM_MOUSEFIRST - 1, PM_REMOVE) ||
           PeekMessageW(&message, nullptr, WM_MOUSELAST + 1, 0xFFFFFFFF, PM_REMOVE);
}

}  // namespace

void ZrPumpWaitingMessages(const std::function<bool(MSG& message)>& handle) {
    std::vector<std::pair<HWND, WPARAM>> timers;
    // A key or a click taken here would reach the window instead of the menu:
    // the menu would stay up with its item lit, or the click would act on the
    // window under it.
    const bool leaveInput = MenuOpenOnThisThread();
    MSG message;
    while (leaveInput ? TakeMessageButInput(message)
                      : PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        bool again = false;
        if (message.message == WM_TIMER) {
            const std::pair<HWND, WPARAM> timer(message.hwnd, message.wParam);
            again = std::find(timers.begin(), timers.end(), timer) != timers.end();
            if (!again)
                timers.push_back(timer);
        }
        if (!handle(message) || again)
            break;
    }
}

void ZrDispatchWaitingMessages() {
    ZrPumpWaitingMessages([](MSG& message) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        return true;
    });
}
