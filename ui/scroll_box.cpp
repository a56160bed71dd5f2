/*
 * Scrolls a content area larger than the window by moving the child windows themselves. The scroll
 * position and content size are kept here, and the two system bars are set from them. Bar
 * requests, the wheel, resizing and new content sizes all end in ScrollTo, the one place that
 * limits the position and shifts the children.
 */
#include "ui/scroll_box.h"

#include <algorithm>

bool TScrollBox::Create(const TWindowArgs& args) {
    return CreateOwnClass(L"TScrollBox", args, WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL,
                          WS_EX_CONTROLPARENT, CS_DBLCLKS, GetSysColorBrush(COLOR_BTNFACE));
}

void TScrollBox::SetContentSize(int width, int height) {
    content = {width, height};
    UpdateBars();
    ScrollTo(position.x, position.y);
}

void TScrollBox::UpdateBars() {
    if (!Handle())
        return;
    // A bar that appears or goes takes or gives client area: set both again
    // until the client size holds still.
    for (int pass = 0; pass < 3; ++pass) {
        RECT client = ClientRect();
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // The range is inclusive, hence the minus one: content 500 and client 200 give maximum 499
        // and page 200, so the bar ends at 300, the same limit as in ScrollTo.
        info.nMax = content.cx > 0 ? content.cx - 1 : 0;
        info.nPage = UINT(client.right);
        info.nPos = position.x;
        SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
        info.nMax = content.cy > 0 ? content.cy - 1 : 0;
        info.nPage = UINT(client.bottom);
        info.nPos = position.y;
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
        RECT now = ClientRect();
        if (EqualRect(&now, &client))
            break;
    }
}

void TScrollBox::ScrollTo(int x, int y) {
    if (!Handle())
        return;
    RECT client = ClientRect();
    x = std::clamp(x, 0, std::max(0, int(content.cx) - int(client.right)));
    y = std::clamp(y, 0, std::max(0, int(content.cy) - int(client.bottom)));
    // Children move against the scroll: going from position 0 to 30 gives an offset of -30. Both
    // offsets must be taken before the position is overwritten.
    int dx = position.x - x, dy = position.y - y;
    position = {x, y};
    if (dx || dy) {
        // The children move themselves (ScrollWindowEx leaves them where they
        // are while the window is hidden).
        for (TWindow* child : Controls()) {
            RECT bounds = child->BoundsRect();
            SetWindowPos(child->Handle(), nullptr, bounds.left + dx, bounds.top + dy, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        InvalidateRect(Handle(), nullptr, TRUE);
    }
    SetScrollPos(Handle(), SB_HORZ, x, TRUE);
    SetScrollPos(Handle(), SB_VERT, y, TRUE);
}

// The result may lie outside the content, such as a negative one from a line up at the top or nMax
// for SB_BOTTOM; ScrollTo brings it back into range.
int TScrollBox::NewPosition(int bar, int code) const {
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    GetScrollInfo(Handle(), bar, &info);
    switch (code) {
    case SB_LINEUP: return info.nPos - 16;
    case SB_LINEDOWN: return info.nPos + 16;
    case SB_PAGEUP: return info.nPos - int(info.nPage);
    case SB_PAGEDOWN: return info.nPos + int(info.nPage);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return info.nTrackPos;
    case SB_TOP: return 0;
    case SB_BOTTOM: return info.nMax;
    default: return info.nPos;
    }
}

void TScrollBox::OnResized() {
    UpdateBars();
    // A larger client area can leave the position past the new end. With content 500 at position
    // 300, growing the client from 200 to 300 pulls it back to 200 and moves the children by 100.
    ScrollTo(position.x, position.y);
}

LRESULT TScrollBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_HSCROLL:
        // A non-zero lParam is the handle of a scroll bar control, so the request is not for the
        // box's own bars and goes to the base class.
        if (!lParam) {
            ScrollTo(NewPosition(SB_HORZ, LOWORD(wParam)), position.y);
            return 0;
        }
        break;
    case WM_VSCROLL:
        if (!lParam) {
            ScrollTo(position.x, NewPosition(SB_VERT, LOWORD(wParam)));
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        // One notch of 120 scrolls 48 pixels and a half notch of 60 scrolls 24; turning the wheel
        // away from the user is positive and scrolls up.
        ScrollTo(position.x, position.y - GET_WHEEL_DELTA_WPARAM(wParam) * 48 / WHEEL_DELTA);
        return 0;
    default: break;
    }
    return TWindow::WndProc(message, wParam, lParam);
}
