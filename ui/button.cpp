/*
 * Turns the BN_CLICKED notification into Click, which runs OnClick first and only then sets the
 * form's modal result.
 */
#include "ui/button.h"

#include "ui/form.h"

bool TButton::Create(const TButtonArgs& args) {
    modalResult = args.modalResult;
    isCancel = args.isCancel;
    return CreateControl(L"BUTTON", args,
                         WS_TABSTOP | (args.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
}

void TButton::Click() {
    if (OnClick)
        OnClick();
    // Zero leaves the form's result alone, so such a button only runs its handler.
    if (modalResult != 0) {
        if (TForm* form = TForm::FromChild(Handle()))
            form->SetModalResult(modalResult);
    }
}

bool TButton::OnCommand(WORD code, LRESULT* result) {
    if (code != BN_CLICKED)
        return false;
    Click();
    *result = 0;
    return true;
}
