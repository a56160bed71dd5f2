#include "base/shell/monitor_fit.h"

#include <algorithm>

namespace {
const int visible = 200;
}

void ZrFitToWorkArea(const RECT& work, int& left, int& top, int& width, int& height) {
    const int x = left, y = top;
    const int w = std::max(width, visible);
    const int h = std::max(height, visible);
    const int fitWidth = std::min<int>(w, work.right - work.left);
    const int fitHeight = std::min<int>(h, work.bottom - work.top);

    const int right = x > work.right - visible ? work.right - visible + fitWidth : x + w;
    const int newLeft = right < work.left + visible ? work.left + visible - fitWidth
                                                    : std::min<int>(x, work.right - visible);
    const int newWidth = std::max<int>(right, work.left + visible) - newLeft;

    const int clampedTop = std::min<int>(y, work.bottom - visible);
    const int newTop = std::max<int>(work.top, clampedTop);
    int bottom;
    if (clampedTop < work.top)
        bottom = work.top + fitHeight;
    else if (y > work.bottom - visible)
        bottom = work.bottom - visible + fitHeight;
    else
        bottom = y + h;

    left = newLeft;
    top = newTop;
    width = newWidth;
    height = bottom - newTop;
}

void ZrFitToMonitor(int& left, int& top, int& width, int& height) {
    POINT point = {left, top};
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info)) {
        left = 0;
        top = 0;
        width = 640;
        height = 480;
        return;
    }
    ZrFitToWorkArea(info.rcWork, left, top, width, height);
}
