#include "ui/application.h"

#include "base/shell/message_box.h"

TApplication Application;

int TApplication::MessageBox(const wchar_t* text, const wchar_t* caption, UINT flags) {
    HWND owner = GetActiveWindow();
    if (!owner)
        owner = MainFormHandle;
    return ZrMessageBoxes.show(owner, text, caption, flags);
}
