#pragma once
#include <functional>

#include "ui/window.h"

struct TEditArgs : TWindowArgs {
    bool readOnly = false;
    bool password = false;
    bool numbersOnly = false;
    // Characters the user may type; 0 for the control's own limit.
    int maxLength = 0;
};

// A one-line text field.
class TEdit : public TWindow {
public:
    bool Create(const TEditArgs& args);
    void SetReadOnly(bool value);
    void SelectAll();
    // After every change of the text, by the user or SetText.
    std::function<void()> OnChange;

protected:
    bool OnCommand(WORD code, LRESULT* result) override;
};
