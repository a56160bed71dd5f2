#include "base/shell/monitor_fit.h"

#include <algorithm>
#include <cstdint>

namespace {
const int64_t visible = 200;

// One direction of the fit, in 64 bits (a stored place may be anything the
// registry holds): a window with less than 200 pixels on the work area
// comes wholly onto it, at the edge it went off by, narrowed to the area
// when it is larger; one that shows enough stays where the user left it.
// A window's top is never above the area (its title bar would be out of
// reach).
void FitSpan(int64_t low, int64_t high, bool keepStartIn, int& start, int& size) {
    const int64_t from = start;
    const int64_t length = std::max<int64_t>(size, visible);
    const int64_t fitted = std::min(length, std::max<int64_t>(high - low, 0));
    if (from > high - visible) {
        start = static_cast<int>(high - fitted);
        size = static_cast<int>(fitted);
    } else if ((keepStartIn && from < low) || from + length < low + visible) {
        start = static_cast<int>(low);
        size = static_cast<int>(fitted);
    } else {
        size = static_cast<int>(length);
    }
}
}  // namespace

void ZrFitToWorkArea(const RECT& work, int& left, int& top, int& width, int& height) {
    FitSpan(work.left, work.right, false, left, width);
    FitSpan(work.top, work.bottom, true, top, height);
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
