#pragma once
#include "ui/window.h"

// A framed, captioned group; controls made with it as parent sit inside and
// their notifications reach them through it.
class TGroupBox : public TWindow {
public:
    bool Create(const TWindowArgs& args);
};
