#include "ui/group_box.h"

bool TGroupBox::Create(const TWindowArgs& args) {
    return CreateControl(L"BUTTON", args, BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}
