#pragma once
#include <functional>

#include "ui/window.h"

struct TScrollBarArgs : TWindowArgs {
    bool vertical = false;
    int min = 0, max = 100, pageSize = 10, position = 0;
    // Moved by the arrows.
    int smallChange = 1;
};

// A stand-alone scroll bar that moves its own thumb.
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
    int smallChange = 1;
    POINT pressPoint = {-1, -1};
};
