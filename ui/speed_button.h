#pragma once
#include <functional>

#include "ui/bitmap.h"
#include "ui/custom_control.h"

struct TSpeedButtonArgs : TWindowArgs {
    // A strip of glyphs side by side, each glyphWidth wide: up, disabled,
    // down, and down in a group, as far as the strip has them (the up glyph
    // stands in for missing ones). Pixels of the strip's bottom-left colour
    // are transparent. The bitmap stays the caller's; null for none.
    TBitmap* glyphs = nullptr;
    int glyphWidth = 16;
    // Buttons of one non-zero group on one parent stay down one at a time.
    int groupIndex = 0;
    // The group may have no button down.
    bool allowAllUp = false;
    bool flat = true;
};

// A button drawn by the layer with a glyph, that may stay down.
class TSpeedButton : public TCustomControl {
public:
    bool Create(const TSpeedButtonArgs& args);
    bool Down() const { return down; }
    // Puts the others of the group up; does not call OnClick.
    void SetDown(bool value);
    // Another strip (the caller's, as at creation), painted from now on:
    // the button's glyphs are count of them from the glyph first of the strip
    // (count 0: to the strip's end), the transparent colour that of the
    // first's bottom-left pixel. Buttons may share one strip.
    void SetGlyphs(TBitmap* strip, int width, int first = 0, int count = 0);
    // What a click does: toggles in a group, then OnClick.
    void Click();
    std::function<void()> OnClick;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void Paint(HDC dc, const RECT& dirty) override;

private:
    int GlyphIndex() const;

    TBitmap* glyphs = nullptr;
    int glyphWidth = 16;
    int firstGlyph = 0;
    int glyphCount = 0;  // 0: to the strip's end
    int groupIndex = 0;
    bool allowAllUp = false;
    bool flat = true;
    bool down = false;
    bool pressed = false;  // the mouse button is held on it
};
