#pragma once
#include <windows.h>

#include <string>

// Hints: the short help a window shows in a tool tip while the mouse rests on
// it. The windows inside one top-level window share its tool-tip window, made
// when the mouse first moves over one of them that has a hint, and destroyed
// with the top-level window (which owns it). A hint stays up for
// Application.HintHidePause milliseconds and breaks its lines at "\r\n". Main
// thread (the thread of the windows).

// Gives window the hint text (empty: none). False when the tool tip could
// not be made.
bool ZrSetHint(HWND window, const std::wstring& text);
// Takes window's hint away (before the window goes).
void ZrRemoveHint(HWND window);
// The text window's tool tip shows for it; empty when it has none.
std::wstring ZrShownHint(HWND window);
// The tool-tip window of window's top-level window, null when none was made
// (none is before the mouse moved over a window with a hint).
HWND ZrHintWindowOf(HWND window);

// While it lives, the hints of window's top-level window stay down: the one
// up goes at once and none comes up (a menu dropped from a button, which a
// hint whose delay ran out meanwhile would cover).
class ZrHintsQuiet {
public:
    explicit ZrHintsQuiet(HWND window);
    ~ZrHintsQuiet();
    ZrHintsQuiet(const ZrHintsQuiet&) = delete;
    ZrHintsQuiet& operator=(const ZrHintsQuiet&) = delete;

private:
    HWND root;
};
