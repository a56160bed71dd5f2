/*
 * Resizes a neighbouring control while the user drags the bar. A press records the pointer and the
 * control's size, each move computes a new size from those two, and the parent then realigns its
 * children, which also carries the bar along. The end of the drag, by release or lost capture,
 * reports the final size.
 */
#include "ui/splitter.h"

#include <windowsx.h>

#include <algorithm>

bool TSplitter::Create(const TSplitterArgs& args) {
    control = args.control;
    minSize = args.minSize;
    return CreateOwnClass(L"TSplitter", args, WS_CLIPSIBLINGS, 0, CS_DBLCLKS,
                          GetSysColorBrush(COLOR_BTNFACE));
}

void TSplitter::MoveBy(int delta) {
    if (!control || !control->Handle())
        return;
    // Dragging towards the control's edge shrinks it.
    if (Align() == alRight || Align() == alBottom)
        delta = -delta;
    // For a control aligned right with a start size of 200, dragging 20 to the left gives -20,
    // turned to 20, hence 220. OnCanResize gets the size by reference and may change it; its value
    // is used without another check against minSize.
    int size = std::max(minSize, startSize + delta);
    if (OnCanResize && !OnCanResize(size))
        return;
    RECT bounds = control->BoundsRect();
    if (Horizontal())
        control->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, size);
    else
        control->SetBounds(bounds.left, bounds.top, size, bounds.bottom - bounds.top);
    if (Parent())
        Parent()->Realign();
}

LRESULT TSplitter::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, Horizontal() ? IDC_SIZENS : IDC_SIZEWE));
        return TRUE;
    case WM_LBUTTONDOWN:
        if (control) {
            dragging = true;
            start = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Screen coordinates are needed because the bar moves under the pointer during the
            // drag, which shifts its client coordinates.
            ClientToScreen(Handle(), &start);
            startSize = Horizontal() ? control->Height() : control->Width();
            SetCapture(Handle());
        }
        return 0;
    case WM_MOUSEMOVE:
        if (dragging) {
            POINT now = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(Handle(), &now);
            MoveBy(Horizontal() ? now.y - start.y : now.x - start.x);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (dragging) {
            // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise report the
            // same drag a second time.
            dragging = false;
            if (message == WM_LBUTTONUP)
                ReleaseCapture();
            if (OnMoved && control)
                OnMoved(Horizontal() ? control->Height() : control->Width());
        }
        return 0;
    default: return TWindow::WndProc(message, wParam, lParam);
    }
}
