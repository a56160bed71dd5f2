#pragma once
#include <functional>

#include "ui/window.h"

struct TTrackBarArgs : TWindowArgs {
    int min = 0, max = 10, position = 0;
    bool vertical = false;
    // Ticks every this many positions; 0 for none.
    int frequency = 1;
    // The step of PgUp, PgDn and a click in the channel; 0: a fifth of the
    // range (the system's).
    int pageSize = 0;
};

// A slider. It moves with the mouse wheel as Windows' own does (under Wine
// the control passes the wheel on): a notch away from the user is a line
// towards the minimum (up, or left) times the system's wheel lines (3 by
// default; a page when the system scrolls by pages), a notch towards the
// user the same towards the maximum; its parent hears of it as of a key.
class TTrackBar : public TWindow {
public:
    bool Create(const TTrackBarArgs& args);
    int Position() const;
    // Does not call OnChange.
    void SetPosition(int value);
    void SetRange(int min, int max);
    int Min() const;
    int Max() const;
    // After the user moved the thumb (also while dragging); code is the
    // TB_ notification (TB_THUMBTRACK, TB_ENDTRACK, ...).
    std::function<void(int code)> OnChange;

protected:
    bool OnScroll(int code, int position) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Moves by the wheel's notches; the part of a notch not yet turned is
    // kept for the next message.
    void Wheel(int delta);
    int wheelRest = 0;
};
