#pragma once
#include "ui/window.h"

struct TProgressBarArgs : TWindowArgs {
    int min = 0, max = 100, position = 0;
};

// A bar that fills as work goes on.
class TProgressBar : public TWindow {
public:
    bool Create(const TProgressBarArgs& args);
    int Position() const;
    void SetPosition(int value);
    void SetRange(int min, int max);
};
