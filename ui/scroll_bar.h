#pragma once
#include <functional>

#include "ui/window.h"

struct TScrollBarArgs : TWindowArgs {
    bool vertical = false;
    int min = 0, max = 100, pageSize = 10, position = 0;
    // Moved by the arrows.
    int smallChange = 1;
};

// A stand-alone scroll bar that moves its own thumb. A press in the trough
// within half the system's thumb width of the thumb's middle takes the thumb:
// the thumb of a long range is drawn at its smallest, narrower than that,
// and a bar that follows a song moves it from under a pointer aimed at its
// edge, which then paged instead.
class TScrollBar : public TWindow {
public:
    bool Create(const TScrollBarArgs& args);
    int Position() const;
    // Kept within min..max - pageSize + 1; does not call OnChange.
    void SetPosition(int value);
    void SetRange(int min, int max, int pageSize);
    // After the user moved it, and with SB_ENDSCROLL when the user let go
    // of it; code is the SB_ request.
    std::function<void(int code, int position)> OnChange;
    // Where the left button last went down on the bar (client coordinates):
    // the point a page request was asked at.
    POINT PressPoint() const { return pressPoint; }

protected:
    bool OnScroll(int code, int position) override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // A press in the trough this close to the thumb, moved onto it.
    LPARAM OntoNearThumb(LPARAM lParam) const;
    int smallChange = 1;
    POINT pressPoint = {-1, -1};
};
