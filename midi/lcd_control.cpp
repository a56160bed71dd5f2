#include "midi/lcd_control.h"

#include <windowsx.h>

#include "base/text/zr_string.h"

bool TZrLCD::Create(const TWindowArgs& args) {
    if (!CreateOwnClass(L"TZrLCD", args, WS_CLIPSIBLINGS, 0, CS_DBLCLKS))
        return false;
    OnResized();
    return true;
}

void TZrLCD::Start() {
    thread.Attach(this);
    thread.Start();
}

void TZrLCD::SetFontName(const wchar_t* name) {
    ZrStrCpy(fontName, name ? name : L"", sizeof(fontName));
    thread.SetFaceName(fontName);
}

SIZE TZrLCD::ClientSize() {
    return SIZE{width, height};
}

void TZrLCD::Present(HDC source, const RECT& rect) {
    {
        TLockedCanvas::Lock lock(picture);
        BitBlt(lock.Canvas().Handle(), rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, source, rect.left, rect.top, SRCCOPY);
    }
    Invalidate();
}

void TZrLCD::OnResized() {
    RECT client = {};
    if (Handle())
        GetClientRect(Handle(), &client);
    int w = client.right, h = client.bottom;
    if (w == width && h == height)
        return;
    width = w;
    height = h;
    picture.Resize(w, h);
    // A new size makes the thread build the panel anew; an ordinary paint is
    // served from the picture, which holds what the thread last presented.
    thread.RequestPaint(SIZE{w, h});
    TPaintBox::OnResized();
}

LRESULT TZrLCD::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The second press of a double click is a press as the first one is: the
    // window is dragged by it as well.
    if (message == WM_LBUTTONDBLCLK && OnMouseDown)
        OnMouseDown(mbLeft, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    return TPaintBox::WndProc(message, wParam, lParam);
}

void TZrLCD::Paint(HDC dc, const RECT&) {
    RECT client = {0, 0, width, height};
    if (!picture.PaintTo(dc, client)) {
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FillRect(dc, &client, black);
    }
}
