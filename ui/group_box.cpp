#include "ui/group_box.h"

bool TGroupBox::Create(const TWindowArgs& args) {
    return CreateControl(L"BUTTON", args, BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

LRESULT TGroupBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND owner = Handle() ? GetParent(Handle()) : nullptr;
    switch (message) {
    case WM_ERASEBKGND: {
        // The button class leaves its inside as it was, which shows as black
        // wherever no control covers it.
        auto dc = reinterpret_cast<HDC>(wParam);
        auto brush = owner ? reinterpret_cast<HBRUSH>(
                                 SendMessageW(owner, WM_CTLCOLORSTATIC, wParam, LPARAM(Handle())))
                           : nullptr;
        RECT inside = ClientRect();
        FillRect(dc, &inside, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
        // From a control inside (menu commands and accelerators carry none).
        if (owner && lParam)
            return SendMessageW(owner, message, wParam, lParam);
        break;
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
        if (owner)
            return SendMessageW(owner, message, wParam, lParam);
        break;
    default: break;
    }
    return TWindow::WndProc(message, wParam, lParam);
}
