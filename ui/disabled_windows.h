// The thread's other top-level windows held disabled while a modal form or a
// message box of the program is up, as the modal window's owner is: a click
// or a key in one of them (a detached explorer, the favourites, a settings
// window) would otherwise be taken while the modal window waits for its
// answer, and a request it made lost.
#pragma once

#include <windows.h>

#include <vector>

class TDisabledWindows {
public:
    // Disables every visible, enabled top-level window of this thread but
    // except (the modal window, or the box's owner, which the box disables
    // and enables again itself); null excepts none.
    explicit TDisabledWindows(HWND except);
    ~TDisabledWindows();
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;

    // Enables them again, the last disabled first; the destructor does it
    // when this was not called.
    void EnableAgain();

private:
    // Called for each top-level window of the thread (a stdcall function, as
    // the 32-bit build needs).
    static BOOL CALLBACK DisableWindow(HWND window, LPARAM context);

    HWND except;
    std::vector<HWND> windows;
};
