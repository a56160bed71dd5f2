// The LCD panel of the main window: a control that never draws on the main
// thread. Its drawing thread paints into the off-screen surface and presents
// changed rectangles through the control; the play controller reaches the
// thread only (Reset, StartSong, PauseDrawing, ResumeDrawing).
#pragma once

#include "midi/lcd_thread.h"

class TZrLCD : public ZrLCDTarget {
public:
    static constexpr int FontNameLength = 127;

    TZrLCD() = default;
    ~TZrLCD() = default;
    TZrLCD(const TZrLCD&) = delete;
    TZrLCD& operator=(const TZrLCD&) = delete;

    ZrLCDThread* Thread() { return &thread; }

    SIZE ClientSize() override { return SIZE{0, 0}; }
    void Present(HDC, const RECT&) override {}

private:
    ZrLCDThread thread;
};
