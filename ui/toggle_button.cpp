/*
 * Leaves the check state to the system button, reading and setting it by message, and turns the
 * button's click notification into OnClick.
 */
#include "ui/toggle_button.h"

bool TToggleButton::Checked() const {
    return Handle() && SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TToggleButton::SetChecked(bool value) {
    if (Handle())
        SendMessageW(Handle(), BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TToggleButton::OnCommand(WORD code, LRESULT* result) {
    if (code != BN_CLICKED)
        return false;
    if (OnClick)
        OnClick();
    *result = 0;
    return true;
}
