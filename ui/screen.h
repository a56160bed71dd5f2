#pragma once
#include <windows.h>

// Cursor ids of the forms.
enum TCursor : int {
    crDefault = 0,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeAll = -22,
    crHourGlass = -11,
    crNo = -18,
    crAppStart = -19,
    crHelp = -20,
    crHandPoint = -21,
};

// The screen-wide cursor: anything but crDefault overrides the cursor of
// every window of the program until it is set back.
class TScreen {
public:
    TCursor Cursor() const { return cursor; }
    void SetCursor(TCursor value);
    // The system cursor of an id (the arrow for unknown ids).
    static HCURSOR CursorHandle(TCursor id);

private:
    TCursor cursor = crDefault;
};

extern TScreen Screen;

// The screen cursor for a while: set when made, the one before given back
// when it ends (so a wait inside a longer job leaves the job's cursor).
class TCursorScope {
public:
    explicit TCursorScope(TCursor cursor) : previous(Screen.Cursor()) { Screen.SetCursor(cursor); }
    ~TCursorScope() { Screen.SetCursor(previous); }
    TCursorScope(const TCursorScope&) = delete;
    TCursorScope& operator=(const TCursorScope&) = delete;

private:
    TCursor previous;
};

// The screen cursor shortcuts the program uses.
void ZrBeginWaitCursor();
void ZrEndWaitCursor();
void ZrSetCursor(TCursor cursor);
