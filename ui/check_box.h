#pragma once
#include "ui/toggle_button.h"

struct TCheckBoxArgs : TWindowArgs {
    bool checked = false;
};

// A check box that toggles itself when clicked.
class TCheckBox : public TToggleButton {
public:
    bool Create(const TCheckBoxArgs& args);
};
