#pragma once
#include <functional>

#include "ui/window.h"

struct TButtonArgs : TWindowArgs {
    // Set on the form as its modal result when the button is clicked (mrNone: nothing).
    int modalResult = 0;
    // The default button: Enter on a form with dialog keys clicks it.
    bool isDefault = false;
    // The cancel button: Esc on a form with dialog keys clicks it.
    bool isCancel = false;
};

// A push button.
class TButton : public TWindow {
public:
    bool Create(const TButtonArgs& args);
    std::function<void()> OnClick;
    // What a user's click does: OnClick, then the modal result.
    void Click();
    bool IsCancel() const { return isCancel; }

protected:
    bool OnCommand(WORD code, LRESULT* result) override;

private:
    int modalResult = 0;
    bool isCancel = false;
};
