#include "base/threads/message_pump.h"

#include <algorithm>
#include <utility>
#include <vector>

void ZrPumpWaitingMessages(const std::function<bool(MSG& message)>& handle) {
    std::vector<std::pair<HWND, WPARAM>> timers;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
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
