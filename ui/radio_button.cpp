/*
 * Makes a radio button that Windows checks itself; WS_GROUP marks where a group starts.
 */
#include "ui/radio_button.h"

bool TRadioButton::Create(const TRadioButtonArgs& args) {
    DWORD style = BS_AUTORADIOBUTTON | (args.firstOfGroup ? WS_GROUP | WS_TABSTOP : 0);
    if (!CreateControl(L"BUTTON", args, style))
        return false;
    SetChecked(args.checked);
    return true;
}
