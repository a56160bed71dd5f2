#include "base/threads/window_timer.h"

#include "base/threads/zr_random.h"

HWND ZrCreateHiddenWindow(WNDPROC procedure) {
    wchar_t className[64];
    for (int i = 0; i < 63; ++i)
        className[i] = wchar_t(ZrRandomRange('A', 'Z'));
    className[63] = 0;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure ? procedure : DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    if (!RegisterClassExW(&windowClass))
        return nullptr;
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, className, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!window)
        UnregisterClassW(className, instance);
    return window;
}

void ZrDestroyHiddenWindow(HWND window) {
    if (!window)
        return;
    wchar_t className[256];
    int length = GetClassNameW(window, className, 256);
    DestroyWindow(window);
    if (length > 0)
        UnregisterClassW(className, GetModuleHandleW(nullptr));
}

ZrWindowTimer::ZrWindowTimer(ZrTimerCallback callback_, void* owner_)
    : window(nullptr), timerId(0), callback(callback_), owner(owner_), interval(0) {}

ZrWindowTimer::~ZrWindowTimer() {
    Stop();
    if (window) {
        ZrDestroyHiddenWindow(window);
        window = nullptr;
    }
}

void ZrWindowTimer::Start(int milliseconds) {
    Stop();
    if (!window)
        window = ZrCreateHiddenWindow(nullptr);
    if (milliseconds <= 0 || !window)
        return;
    interval = milliseconds;
    timerId = SetTimer(window, reinterpret_cast<UINT_PTR>(this), UINT(milliseconds), TimerProc);
    if (!timerId)
        interval = 0;
}

void ZrWindowTimer::Stop() {
    if (timerId) {
        KillTimer(window, reinterpret_cast<UINT_PTR>(this));
    }
    timerId = 0;
    interval = 0;
}

void CALLBACK ZrWindowTimer::TimerProc(HWND, UINT message, UINT_PTR id, DWORD time) {
    ZrWindowTimer* timer = reinterpret_cast<ZrWindowTimer*>(id);
    if (timer && timer->callback)
        timer->callback(timer->owner, message, timer, time);
}
