#pragma once
#include <functional>

#include "ui/window.h"

// The state and click of the buttons that toggle themselves (check boxes and
// radio buttons).
class TToggleButton : public TWindow {
public:
    bool Checked() const;
    // Does not call OnClick.
    void SetChecked(bool value);
    // After the user toggled or chose it.
    std::function<void()> OnClick;

protected:
    bool OnCommand(WORD code, LRESULT* result) override;
};
