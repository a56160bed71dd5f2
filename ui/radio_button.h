#pragma once
#include "ui/toggle_button.h"

struct TRadioButtonArgs : TWindowArgs {
    bool checked = false;
    // The first button of a group; the group runs to the next such button.
    bool firstOfGroup = false;
};

// A radio button; choosing one clears the others of its group.
class TRadioButton : public TToggleButton {
public:
    bool Create(const TRadioButtonArgs& args);
};
