#pragma once
#include <windows.h>

// The seam through which the program shows every message box. Tests replace
// the function to record boxes and script the answers; the default is the
// real MessageBoxW.
struct ZrMessageBoxApi {
    // Shows a modal box on the calling thread; returns the button pressed
    // (IDOK, IDRETRY, ...), or 0 when the box could not be shown.
    int(WINAPI* show)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
};
extern ZrMessageBoxApi ZrMessageBoxes;

// A topmost box that closes itself after the given time: the button pressed,
// or -1 when the time ran out. The box's modal loop is ended by a WM_QUIT that
// a timer of a hidden window posts; that WM_QUIT is taken off the queue again.
int ZrTimedMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type,
                      DWORD milliseconds);
