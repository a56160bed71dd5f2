/*
 * Wraps the system's scroll bar control, which keeps range, page and position itself; the class
 * reads them back instead of holding copies. A scroll request is turned into a new position, given
 * to the control and reported through OnChange. Mouse presses pass through WndProc first, where
 * one that just misses the thumb is shifted onto it before the control sees it.
 */
#include "ui/scroll_bar.h"

#include <windowsx.h>

bool TScrollBar::Create(const TScrollBarArgs& args) {
    smallChange = args.smallChange;
    if (!CreateControl(L"SCROLLBAR", args, args.vertical ? SBS_VERT : SBS_HORZ))
        return false;
    // The range goes first because the control limits a position to the range it has at that
    // moment.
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
    // nTrackPos is a full 32-bit value, while the position packed into a scroll message has only
    // 16 bits.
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
    // Position is read back so that the handler gets the limited value: with range 0 to 100 and
    // page 10, paging right from 85 asks for 95 but reports 91.
    if (OnChange)
        OnChange(code, Position());
    return true;
}

// Works along the bar's own axis and returns the point unchanged unless it lies in the trough near
// the thumb. With a thumb from 40 to 48 and a system thumb of 17, half is 8 and the middle 44: a
// press at 37 becomes 40, one at 51 becomes 47, and one at 35 still pages.
LPARAM TScrollBar::OntoNearThumb(LPARAM lParam) const {
    SCROLLBARINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetScrollBarInfo(Handle(), OBJID_CLIENT, &info) ||
        (info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE)) ||
        info.xyThumbBottom <= info.xyThumbTop)
        return lParam;
    const bool vertical = (GetWindowLongW(Handle(), GWL_STYLE) & SBS_VERT) != 0;
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    int along = vertical ? y : x;
    const RECT client = ClientRect();
    const int length = vertical ? client.bottom : client.right;
    // Only the trough: the arrows keep their own presses.
    if (along < info.dxyLineButton || along >= length - info.dxyLineButton)
        return lParam;
    const int half = GetSystemMetrics(vertical ? SM_CYVTHUMB : SM_CXHTHUMB) / 2;
    const int middle = (info.xyThumbTop + info.xyThumbBottom) / 2;
    if (along < info.xyThumbTop && along >= middle - half)
        along = info.xyThumbTop;
    else if (along >= info.xyThumbBottom && along < middle + half)
        along = info.xyThumbBottom - 1;
    else
        return lParam;
    return vertical ? MAKELPARAM(x, along) : MAKELPARAM(along, y);
}

LRESULT TScrollBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        lParam = OntoNearThumb(lParam);
        pressPoint = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    }
    return TWindow::WndProc(message, wParam, lParam);
}
