#pragma once
#include <windows.h>

// The program object of the forms. Its message box is owned by the main form
// (when there is one) and goes through the message-box seam.
class TApplication {
public:
    // The main form's window, set by the main form; null before it exists.
    HWND MainFormHandle = nullptr;

    int MessageBox(const wchar_t* text, const wchar_t* caption, UINT flags);
};

extern TApplication Application;
