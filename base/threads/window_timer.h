#pragma once
#include <windows.h>

class ZrWindowTimer;

// Called on every tick with the owner, WM_TIMER, the timer and the tick time.
typedef void (*ZrTimerCallback)(void* owner, UINT message, ZrWindowTimer* timer, DWORD time);

// A timer that owns a hidden tool window of its own, so that it works in any
// object and ticks through the message loop of the thread that started it.
// Start, Stop and the destructor run on that thread.
class ZrWindowTimer {
public:
    ZrWindowTimer(ZrTimerCallback callback, void* owner);
    ~ZrWindowTimer();
    ZrWindowTimer(const ZrWindowTimer&) = delete;
    ZrWindowTimer& operator=(const ZrWindowTimer&) = delete;

    // Restarts the period from now (the first call creates the window);
    // 0 or less only stops.
    void Start(int milliseconds);
    void Stop();
    static void CALLBACK TimerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

    HWND window;
    UINT_PTR timerId;
    ZrTimerCallback callback;
    void* owner;
    int interval;  // the current period in ms, 0 while stopped
};

// A hidden WS_POPUP tool window of a newly registered class of 63 random
// letters A-Z with the given window procedure (DefWindowProcW when null);
// null when the class or the window cannot be made.
HWND ZrCreateHiddenWindow(WNDPROC procedure);
// Destroys such a window and unregisters its class.
void ZrDestroyHiddenWindow(HWND window);
