/*
 * Keeps a list of panels and mirrors it into the system status bar. The list is the source for
 * text and count, so both work without a window, while panel rectangles come from the control.
 * Owner-drawn panels return as draw requests that are passed to OnDrawPanel with a ready canvas.
 */
#include "ui/status_bar.h"

#include <commctrl.h>

bool TStatusBar::Create(const TStatusBarArgs& args) {
    if (!CreateControl(STATUSCLASSNAMEW, args, args.sizeGrip ? SBARS_SIZEGRIP : 0))
        return false;
    SetPanels(args.panels);
    return true;
}

void TStatusBar::SetPanels(const std::vector<TStatusPanel>& newPanels) {
    panels = newPanels;
    if (!Handle())
        return;
    std::vector<int> edges;
    int right = 0;
    for (const TStatusPanel& panel : panels) {
        // The control wants right edges, not widths: 100, 50 and -1 become 100, 150 and -1, where
        // -1 reaches to the bar's end.
        right = panel.width < 0 ? -1 : right + panel.width;
        edges.push_back(right);
    }
    // Without panels the bar is still given one part over its whole width.
    if (edges.empty())
        edges.push_back(-1);
    SendMessageW(Handle(), SB_SETPARTS, WPARAM(edges.size()), LPARAM(edges.data()));
    for (int i = 0; i < int(panels.size()); ++i)
        WritePanel(i);
}

void TStatusBar::WritePanel(int index) {
    const TStatusPanel& panel = panels[size_t(index)];
    // The panel index and the drawing flag share one parameter.
    WPARAM how = WPARAM(index) | (panel.ownerDraw ? SBT_OWNERDRAW : 0);
    SendMessageW(Handle(), SB_SETTEXTW, how,
                 panel.ownerDraw ? LPARAM(index) : LPARAM(panel.text.c_str()));
}

void TStatusBar::SetPanelText(int index, const std::wstring& text) {
    if (index < 0 || index >= PanelCount())
        return;
    panels[size_t(index)].text = text;
    if (Handle())
        WritePanel(index);
}

std::wstring TStatusBar::PanelText(int index) const {
    return index >= 0 && index < PanelCount() ? panels[size_t(index)].text : std::wstring();
}

RECT TStatusBar::PanelRect(int index) const {
    RECT rect = {};
    if (Handle())
        SendMessageW(Handle(), SB_GETRECT, WPARAM(index), LPARAM(&rect));
    return rect;
}

bool TStatusBar::OnDrawItem(DRAWITEMSTRUCT* item) {
    if (!OnDrawPanel)
        return false;
    TCanvas canvas(item->hDC);
    if (font)
        canvas.font.Assign(*font);
    OnDrawPanel(canvas, int(item->itemID), item->rcItem);
    return true;
}
