#pragma once
#include "ui/window.h"

// A framed, captioned group; controls made with it as parent sit inside. The
// group erases its inside with the brush its parent gives it for its caption
// (the parent's face), and hands the notifications of the controls inside to
// its parent, as if they sat on the parent itself: the parent's hooks see
// them and reflects them to the controls' own handlers.
class TGroupBox : public TWindow {
public:
    bool Create(const TWindowArgs& args);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
