/*
 * Drives the Windows progress bar by messages; without a window the setters do nothing and
 * Position gives 0.
 */
#include "ui/progress_bar.h"

#include <commctrl.h>

bool TProgressBar::Create(const TProgressBarArgs& args) {
    if (!CreateControl(PROGRESS_CLASSW, args, 0))
        return false;
    // Range before position: the control clamps 150 to 100 while its range is 0 to 100.
    SetRange(args.min, args.max);
    SetPosition(args.position);
    return true;
}

int TProgressBar::Position() const {
    return Handle() ? int(SendMessageW(Handle(), PBM_GETPOS, 0, 0)) : 0;
}

void TProgressBar::SetPosition(int value) {
    if (Handle())
        SendMessageW(Handle(), PBM_SETPOS, WPARAM(value), 0);
}

void TProgressBar::SetRange(int min, int max) {
    if (Handle())
        SendMessageW(Handle(), PBM_SETRANGE32, WPARAM(min), LPARAM(max));
}
