// Test-only access to the WRD window's menu.
#pragma once

#include "wrd/wrd_form.h"

class TWRDFormTestAccess {
public:
    static TPopupMenu& Menu(TWRDForm& form) { return form.windowMenu; }
    static void Popup(TWRDForm& form) { form.PopupMenuPopup(); }
    static TMenuItem* SizeItem(TWRDForm& form, int index) { return form.sizeItems[index]; }
};
