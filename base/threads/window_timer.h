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

// A hidden WS_POPUP tool window with the given window procedure
// (DefWindowProcW when null; a given one takes over once the window exists).
// Every such window is of one class that the first call registers for the life
// of the process, so making a window draws nothing from the random generator
// and works before start-up. Null when the class or the window cannot be made.
// Any thread may call it; the window belongs to that thread.
HWND ZrCreateHiddenWindow(WNDPROC procedure);
// Destroys such a window on the thread that made it.
void ZrDestroyHiddenWindow(HWND window);
