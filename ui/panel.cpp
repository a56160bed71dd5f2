/*
 * Paints a container in layers: background, bevel, then caption. The setters only store a value
 * and invalidate, so a change shows at the next paint.
 */
#include "ui/panel.h"

#include "ui/canvas.h"

bool TPanel::Create(const TPanelArgs& args) {
    // Stored before the window exists, so its first paint already has them.
    color = args.color;
    bevel = args.bevelOuter;
    return CreateOwnClass(L"TPanel", args, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                          CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
}

void TPanel::SetColor(TColor value) {
    color = value;
    Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut value) {
    bevel = value;
    Invalidate();
}

void TPanel::OnResized() {
    if (OnResize)
        OnResize();
}

void TPanel::Paint(HDC dc, const RECT&) {
    TCanvas canvas(dc);
    RECT client = ClientRect();
    canvas.brush.SetColor(color);
    canvas.FillRect(client);
    // Without BF_ADJUST the rectangle stays whole, so the caption is centred in the full client
    // area.
    if (bevel != bvNone)
        DrawEdge(dc, &client, bevel == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    std::wstring caption = Text();
    if (!caption.empty()) {
        if (font)
            canvas.font.Assign(*font);
        canvas.brush.SetStyle(bsClear);
        canvas.DrawText(caption, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT: {
        // The base takes the new text first; the repaint then reads it through Text().
        LRESULT result = TCustomControl::WndProc(message, wParam, lParam);
        Invalidate();
        return result;
    }
    default: return TCustomControl::WndProc(message, wParam, lParam);
    }
}
