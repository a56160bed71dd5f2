#include "ui/scroll_bar.h"

#include <windowsx.h>

bool TScrollBar::Create(const TScrollBarArgs& args) {
    smallChange = args.smallChange;
    if (!CreateControl(L"SCROLLBAR", args, args.vertical ? SBS_VERT : SBS_HORZ))
        return false;
    SetRange(args.min, args.max, args.pageSize);
    SetPosition(args.position);
    return true;
}

int TScrollBar::Position() const {
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    return Handle() && GetScrollInfo(Handle(), SB_CTL, &info) ? info.nPos : 0;
}

void TScrollBar::SetPosition(int value) {
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = value;
    if (Handle())
        SetScrollInfo(Handle(), SB_CTL, &info, TRUE);
}

void TScrollBar::SetRange(int min, int max, int pageSize) {
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = min;
    info.nMax = max;
    info.nPage = UINT(pageSize > 0 ? pageSize : 0);
    if (Handle())
        SetScrollInfo(Handle(), SB_CTL, &info, TRUE);
}

bool TScrollBar::OnScroll(int code, int) {
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(Handle(), SB_CTL, &info))
        return false;
    int position = info.nPos;
    switch (code) {
    case SB_LINELEFT: position -= smallChange; break;
    case SB_LINERIGHT: position += smallChange; break;
    case SB_PAGELEFT: position -= int(info.nPage); break;
    case SB_PAGERIGHT: position += int(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_LEFT: position = info.nMin; break;
    case SB_RIGHT: position = info.nMax; break;
    case SB_ENDSCROLL:
        if (OnChange)
            OnChange(code, position);
        return true;
    default: return true;
    }
    SetPosition(position);  // Windows keeps it within the range
    if (OnChange)
        OnChange(code, Position());
    return true;
}

LRESULT TScrollBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        pressPoint = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return TWindow::WndProc(message, wParam, lParam);
}
