// Drives a running Orvanplay.exe from another process, as other programs do:
// DDE requests and executes (one conversation per call), posted messages,
// message boxes found and answered, windows waited for by class and title.
// Used by the orvandrive tool and by the tests that start the real program.
#pragma once

#include <windows.h>

#include <string>

namespace player_driver {

// The answer of a DDE request for item; false when the player gave no data or
// no conversation could be made.
bool Request(const wchar_t* item, std::wstring* answer, DWORD timeoutMs = 3000);
// A DDE execute of a command line; false when it was not acknowledged.
bool Execute(const wchar_t* commandLine, DWORD timeoutMs = 3000);
// Polls Request until its answer equals expected; false on time-out (the last
// answer in *last when given).
bool WaitForAnswer(const wchar_t* item, const std::wstring& expected, DWORD timeoutMs,
                   std::wstring* last = nullptr);

// The first visible or hidden top-level window of the class (and title, when
// given) of any process; null after the time-out.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs);
bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Waits for a message box (dialog class "#32770") with the caption, gives its
// text in *text when asked and presses the button (IDYES, IDNO, IDOK, ...).
// False when no such box appeared in time.
bool AnswerBox(const wchar_t* caption, int button, DWORD timeoutMs, std::wstring* text = nullptr);
// Whether a box with the caption is open now.
bool BoxOpen(const wchar_t* caption);
// Every message box open now: its caption, a new line and its text.
std::wstring ListBoxes();

}  // namespace player_driver
