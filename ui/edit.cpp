/*
 * Wraps the Windows EDIT control, which holds the text and its state; the setters do nothing until
 * Create has made the window, and changes come back through OnCommand to OnChange.
 */
#include "ui/edit.h"

bool TEdit::Create(const TEditArgs& args) {
    DWORD style = WS_TABSTOP | ES_AUTOHSCROLL | (args.readOnly ? ES_READONLY : 0) |
                  (args.password ? ES_PASSWORD : 0) | (args.numbersOnly ? ES_NUMBER : 0);
    if (!CreateControl(L"EDIT", args, style, WS_EX_CLIENTEDGE))
        return false;
    if (args.maxLength > 0)
        SendMessageW(Handle(), EM_SETLIMITTEXT, WPARAM(args.maxLength), 0);
    return true;
}

void TEdit::SetReadOnly(bool value) {
    if (Handle())
        SendMessageW(Handle(), EM_SETREADONLY, value, 0);
}

void TEdit::SelectAll() {
    // The range from 0 to -1 means the whole text, whatever its length.
    if (Handle())
        SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

bool TEdit::OnCommand(WORD code, LRESULT* result) {
    if (code != EN_CHANGE)
        return false;
    if (OnChange)
        OnChange();
    *result = 0;
    return true;
}
