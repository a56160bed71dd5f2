/*
 * Wraps the system track bar, which holds range and position, and reports scroll requests through
 * OnChange. The mouse wheel is handled here instead of by the control: the turn is gathered into
 * whole notches, moves the position and is then announced to the parent like a move by the user.
 */
#include "ui/track_bar.h"

#include <commctrl.h>

#include <algorithm>

bool TTrackBar::Create(const TTrackBarArgs& args) {
    DWORD style = WS_TABSTOP | (args.vertical ? TBS_VERT : TBS_HORZ) |
                  (args.frequency > 0 ? TBS_AUTOTICKS : TBS_NOTICKS);
    if (!CreateControl(TRACKBAR_CLASSW, args, style))
        return false;
    SetRange(args.min, args.max);
    if (args.frequency > 0)
        SendMessageW(Handle(), TBM_SETTICFREQ, WPARAM(args.frequency), 0);
    if (args.pageSize > 0)
        SendMessageW(Handle(), TBM_SETPAGESIZE, 0, LPARAM(args.pageSize));
    SetPosition(args.position);
    return true;
}

int TTrackBar::Position() const {
    return Handle() ? int(SendMessageW(Handle(), TBM_GETPOS, 0, 0)) : 0;
}

void TTrackBar::SetPosition(int value) {
    if (Handle())
        SendMessageW(Handle(), TBM_SETPOS, TRUE, LPARAM(value));
}

void TTrackBar::SetRange(int min, int max) {
    if (!Handle())
        return;
    // Only the second message redraws, so the bar is not painted with half of the new range.
    SendMessageW(Handle(), TBM_SETRANGEMIN, FALSE, LPARAM(min));
    SendMessageW(Handle(), TBM_SETRANGEMAX, TRUE, LPARAM(max));
}

int TTrackBar::Min() const {
    return Handle() ? int(SendMessageW(Handle(), TBM_GETRANGEMIN, 0, 0)) : 0;
}

int TTrackBar::Max() const {
    return Handle() ? int(SendMessageW(Handle(), TBM_GETRANGEMAX, 0, 0)) : 0;
}

bool TTrackBar::OnScroll(int code, int) {
    if (OnChange)
        OnChange(code);
    return true;
}

LRESULT TTrackBar::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEWHEEL && Handle() && IsWindowEnabled(Handle())) {
        Wheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    }
    return TWindow::WndProc(message, wParam, lParam);
}

void TTrackBar::Wheel(int delta) {
    // Fine wheels send parts of a notch, so the rest is kept: three turns of 50 make 150, which is
    // one notch with 30 left over. Turning back works alike with negative values.
    wheelRest += delta;
    const int notches = wheelRest / WHEEL_DELTA;
    if (notches == 0)
        return;
    wheelRest -= notches * WHEEL_DELTA;
    // Three lines stand in if the system setting can't be read.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    const int step = lines == WHEEL_PAGESCROLL
                         ? int(SendMessageW(Handle(), TBM_GETPAGESIZE, 0, 0))
                         : int(lines) * int(SendMessageW(Handle(), TBM_GETLINESIZE, 0, 0));
    const int before = Position();
    // Turning the wheel away from the user lowers the position: with 3 lines of size 1, one notch
    // takes 50 to 47.
    SetPosition(std::clamp(before - notches * step, Min(), Max()));
    // At the end of the range nothing moved, so nothing is announced.
    if (Position() == before)
        return;
    const UINT scroll = (GetWindowLongW(Handle(), GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    const HWND parent = GetParent(Handle());
    const auto self = reinterpret_cast<LPARAM>(Handle());
    // TBM_SETPOS notifies nobody, so the parent is sent the step and the end of tracking that a
    // key press would cause.
    SendMessageW(parent, scroll, MAKEWPARAM(notches > 0 ? TB_LINEUP : TB_LINEDOWN, 0), self);
    SendMessageW(parent, scroll, MAKEWPARAM(TB_ENDTRACK, 0), self);
}
