// The LCD panel of the main window: a control that never draws on the main
// thread. Its drawing thread paints into the off-screen surface and presents
// changed rectangles into the control's picture under the picture's lock;
// the control's paint copies the picture. The play controller reaches the
// thread only (Reset, StartSong, PauseDrawing, ResumeDrawing); the main form
// reaches the thread's setters the same way.
#pragma once

#include <atomic>

#include "midi/lcd_thread.h"
#include "ui/locked_canvas.h"
#include "ui/paint_box.h"

class TZrLCD : public TPaintBox, public ZrLCDTarget {
public:
    static constexpr int FontNameLength = 127;

    TZrLCD() = default;

    // The window, registered as "TZrLCD"; mouse callbacks as a paint box's.
    bool Create(const TWindowArgs& args);
    // Binds the drawing thread to this control and starts it; once the
    // control has its parent and size.
    void Start();
    // The face name of the panel's texts (127 characters at most; empty =
    // the system's choice).
    void SetFontName(const wchar_t* name);
    const wchar_t* FontName() const { return fontName; }

    ZrLCDThread* Thread() { return &thread; }

    // For the drawing thread.
    SIZE ClientSize() override;
    void Present(HDC source, const RECT& rect) override;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(HDC dc, const RECT& dirty) override;
    void OnResized() override;

private:
    TLockedCanvas picture;
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    wchar_t fontName[FontNameLength + 1] = {};
    // Last member: destroyed first, so the thread has ended before the
    // picture it presents into.
    ZrLCDThread thread;
};
