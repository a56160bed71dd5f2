#include "ui/track_bar.h"

#include <commctrl.h>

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
