#pragma once
#include "ui/window.h"

// A container whose content may be larger than its client area: its scroll
// bars move the children.
class TScrollBox : public TWindow {
public:
    bool Create(const TWindowArgs& args);
    // The size of the content the children span.
    void SetContentSize(int width, int height);
    POINT ScrollPosition() const { return position; }
    void ScrollTo(int x, int y);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnResized() override;

private:
    void UpdateBars();
    int NewPosition(int bar, int code) const;

    SIZE content = {};
    POINT position = {};
};
