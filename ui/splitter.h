#pragma once
#include <functional>

#include "ui/window.h"

struct TSplitterArgs : TWindowArgs {
    TSplitterArgs() {
        align = alLeft;
        width = 4;
    }
    // The aligned control that the splitter resizes (it sits on the same
    // edge, before the splitter).
    TWindow* control = nullptr;
    // The control's smallest width (or height).
    int minSize = 30;
};

// A bar between aligned controls that the user drags to resize the one
// before it.
class TSplitter : public TWindow {
public:
    bool Create(const TSplitterArgs& args);
    // After a drag ended, with the control's new size.
    std::function<void(int size)> OnMoved;
    // Asked at each move of a drag with the size the control would take:
    // false refuses it (the control keeps the size it has).
    std::function<bool(int& size)> OnCanResize;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool Horizontal() const { return Align() == alTop || Align() == alBottom; }
    void MoveBy(int delta);

    TWindow* control = nullptr;
    int minSize = 30;
    bool dragging = false;
    POINT start = {};
    int startSize = 0;
};
