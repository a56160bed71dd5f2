#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/window.h"

struct TStatusPanel {
    // The panel's width; the last panel takes what is left when -1.
    int width = 100;
    std::wstring text;
    // Drawn by OnDrawPanel instead of the text.
    bool ownerDraw = false;
};

struct TStatusBarArgs : TWindowArgs {
    TStatusBarArgs() { align = alBottom; }
    std::vector<TStatusPanel> panels;
    bool sizeGrip = true;
};

// The bar of panels at the bottom of a form.
class TStatusBar : public TWindow {
public:
    bool Create(const TStatusBarArgs& args);
    void SetPanels(const std::vector<TStatusPanel>& panels);
    int PanelCount() const { return int(panels.size()); }
    void SetPanelText(int index, const std::wstring& text);
    std::wstring PanelText(int index) const;
    RECT PanelRect(int index) const;
    // An owner-drawn panel needs painting.
    std::function<void(TCanvas& canvas, int index, const RECT& rect)> OnDrawPanel;

protected:
    bool OnDrawItem(DRAWITEMSTRUCT* item) override;

private:
    void WritePanel(int index);
    std::vector<TStatusPanel> panels;
};
