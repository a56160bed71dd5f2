/*
 * Runs timers on hidden windows that share one window class. Start makes the timer's window on
 * first use and sets a system timer on it whose id is the object's own address; a tick reaches
 * TimerProc, which turns the id back into the object and calls its callback with the owner. Stop
 * ends the ticks but keeps the window for the next Start, and the destructor destroys it.
 */
#include "base/threads/window_timer.h"

namespace {

const wchar_t hiddenWindowClass[] = L"ZrHiddenWindow";

// Registers the class of every hidden window once per process, on the first
// window any thread makes; a failed registration is tried again by the next
// window. The class stays registered until the process ends.
bool RegisterHiddenWindowClass(HINSTANCE instance) {
    static SRWLOCK lock = SRWLOCK_INIT;
    static bool registered = false;
    AcquireSRWLockExclusive(&lock);
    if (!registered) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = hiddenWindowClass;
        registered = RegisterClassExW(&windowClass) != 0;
    }
    // Copied under the lock, since another thread may be writing registered.
    bool result = registered;
    ReleaseSRWLockExclusive(&lock);
    return result;
}

}  // namespace

HWND ZrCreateHiddenWindow(WNDPROC procedure) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterHiddenWindowClass(instance))
        return nullptr;
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, hiddenWindowClass, L"", WS_POPUP, 0, 0, 0, 0,
                                  nullptr, nullptr, instance, nullptr);
    // Messages sent during creation, such as WM_CREATE, go to DefWindowProcW, so procedure must
    // not count on seeing them.
    if (window && procedure)
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    return window;
}

void ZrDestroyHiddenWindow(HWND window) {
    if (window)
        DestroyWindow(window);
}

ZrWindowTimer::ZrWindowTimer(ZrTimerCallback callback_, void* owner_)
    : window(nullptr), timerId(0), callback(callback_), owner(owner_), interval(0) {}

ZrWindowTimer::~ZrWindowTimer() {
    // The timer is killed first, while the window that KillTimer needs still exists.
    Stop();
    if (window) {
        ZrDestroyHiddenWindow(window);
        window = nullptr;
    }
}

void ZrWindowTimer::Start(int milliseconds) {
    // Stop clears interval too, so a Start that returns early below leaves the timer marked as
    // stopped.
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
