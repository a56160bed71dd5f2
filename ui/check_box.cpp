/*
 * Creates a button control that toggles itself, then applies the initial state.
 */
#include "ui/check_box.h"

bool TCheckBox::Create(const TCheckBoxArgs& args) {
    if (!CreateControl(L"BUTTON", args, WS_TABSTOP | BS_AUTOCHECKBOX))
        return false;
    SetChecked(args.checked);
    return true;
}
