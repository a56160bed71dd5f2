// Drives a running Orvanplay.exe from another process, as other programs do:
// DDE requests and executes (one conversation per call), posted messages,
// menu commands, key presses, message boxes found and answered, windows
// waited for by class and title and their pictures, the process's end.
// Used by the orvandrive tool and by the tests that start the real program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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
// The caption of a window; empty when it has none or is gone.
std::wstring Caption(HWND window);
// Posts the WM_COMMAND a click on the menu item of id sends; false when the
// window is gone.
bool Command(HWND window, int id);
// The command id of the first item of the window's menu bar (searched depth
// first) whose caption, without its '&' marks, begins with caption; -1 when
// there is none.
int MenuItemId(HWND window, const wchar_t* caption);
// Presses and releases key with the modifiers (MOD_CONTROL, MOD_SHIFT, MOD_ALT)
// through the system's input, as a user's keyboard does, so registered hot
// keys see it; false when the input was refused.
bool PressKey(UINT modifiers, UINT key);
// Clicks the middle of the window (a button, say) with the left button
// through the system's input, as a user's mouse does: the pointer moves
// there, presses and lets go. False when the window is gone or the input
// was refused.
bool ClickWindow(HWND window);
// The same at a point of the window's client area.
bool ClickWindowAt(HWND window, POINT client);
// Writes what the window shows into a PNG file; false when it could not.
bool SaveScreenshot(HWND window, const wchar_t* path);
// Writes what the screen shows around the window into a PNG file: the
// window with every open pop-up menu and every window its process shows
// over it (a dropped-down menu, a box), as the user sees them together.
bool SaveScreenArea(HWND window, const wchar_t* path);
// Clicks the tab of the caption, in any tab control of the window, with the
// left button at the tab's middle; false when there is no such tab.
bool ClickTab(HWND window, const wchar_t* caption);
// Clicks the selected node of the window's first visible tree view with the
// right button at the node's text, as a user asks for its menu; false when
// there is no such tree or node.
bool RightClickTreeSelection(HWND window);
// The selected node of the window's first visible tree view as the tree
// shows it: its text's rectangle in the tree's client area, its icon (a
// negative index: none, or not asked for yet because the row was not drawn),
// whether it has an expand button, the tree's indent and client area.
struct TreeRow {
    RECT text;
    int image;
    bool button;
    int indent;
    RECT client;
};
// False when there is no such tree or selection, or the tree does not answer.
bool SelectedTreeRow(HWND window, TreeRow* row);
// Clicks row (from 0) of the window's first visible list view with the left
// button at the start of its text, as a user picks it; false when there is
// no such list or row.
bool ClickListRow(HWND window, int row);
// The rows selected in the window's first visible list view, in order.
std::vector<int> SelectedListRows(HWND window);
// The id of the process that owns the window; 0 when it is gone.
DWORD ProcessOf(HWND window);
// Waits for the process to end and gives its exit code; false after the
// time-out or when it cannot be watched. This thread's messages are taken
// meanwhile.
bool WaitProcessEnd(DWORD processId, DWORD timeoutMs, DWORD* exitCode);

// Waits for a message box (dialog class "#32770") with the caption, gives its
// text in *text when asked and presses the button (IDYES, IDNO, IDOK, ...).
// False when no such box appeared in time.
bool AnswerBox(const wchar_t* caption, int button, DWORD timeoutMs, std::wstring* text = nullptr);
// Whether a box with the caption is open now.
bool BoxOpen(const wchar_t* caption);
// Every message box open now: its caption, a new line and its text.
std::wstring ListBoxes();

}  // namespace player_driver
