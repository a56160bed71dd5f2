/*
 * Checks how a window's place is pulled back into a work area, first with a table on a fixed
 * rectangle and then on the real screen. The functions under test change x, y, w and h in place,
 * so the table loop hands them copies and keeps the row for comparison. Besides the exact results,
 * it checks rules that hold for every row: at least 200 units show each way, and the top edge is
 * not above the area.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "base/shell/monitor_fit.h"

namespace {

// Stored places as the registry may hold them, on a 1920 x 1080 work area:
// a window far off comes wholly back at the edge it went off by, one that
// shows enough stays as the user left it, and no place overflows.
TEST(FitToWorkArea, BringsAFarOffWindowWhollyBack) {
    // The area starts at 0, 0, so its right and bottom are also its width and height, and the
    // visible-size sums below can use 1920 and 1080 directly.
    const RECT work = {0, 0, 1920, 1080};
    const struct {
        const char* what;
        int x, y, w, h;
        int fx, fy, fw, fh;
    } cases[] = {
        {"inside: unchanged", 100, 100, 800, 600, 100, 100, 800, 600},
        {"far right and below", 5000, 5000, 300, 300, 1620, 780, 300, 300},
        {"far right and below, larger", 5000, 5000, 800, 600, 1120, 480, 800, 600},
        {"too small: 200 x 200", 100, 100, 100, 50, 100, 100, 200, 200},
        {"far left and above", -1000, -500, 300, 300, 0, 0, 300, 300},
        {"less than 200 showing at the right", 1800, 100, 400, 400, 1520, 100, 400, 400},
        {"less than 200 showing below", 100, 1000, 400, 400, 100, 680, 400, 400},
        {"less than 200 showing at the left", -250, 100, 400, 400, 0, 100, 400, 400},
        {"partly out, enough showing: kept", 1600, 700, 800, 600, 1600, 700, 800, 600},
        {"partly out at the left, enough showing: kept", -300, 10, 800, 600, -300, 10, 800, 600},
        {"top above the area: title bar comes in", 300, -40, 800, 600, 300, 0, 800, 600},
        {"wider than the area and moved", -5000, 0, 4000, 2000, 0, 0, 1920, 2000},
        {"larger but in place", 0, 0, 4000, 2000, 0, 0, 4000, 2000},
        {"width at the limit", 100, 100, INT_MAX, 600, 100, 100, INT_MAX, 600},
        {"right edge past the limit", INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX, 0, 0, 1920,
         1080},
        {"far left at the limit", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 1920, 1080},
        {"negative size", 100, 100, INT_MIN, -5, 100, 100, 200, 200},
    };
    for (const auto& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        ZrFitToWorkArea(work, x, y, w, h);
        EXPECT_EQ(x, c.fx) << c.what;
        EXPECT_EQ(y, c.fy) << c.what;
        EXPECT_EQ(w, c.fw) << c.what;
        EXPECT_EQ(h, c.fh) << c.what;
        // 0LL makes the sum 64 bits wide, as x = 100 with a width of INT_MAX would overflow an
        // int. For x = 1600 and w = 800 the right edge 2400 is cut to 1920, so 320 shows.
        const long long visibleWidth =
            std::min<long long>(0LL + x + w, 1920) - std::max<long long>(x, 0);
        const long long visibleHeight =
            std::min<long long>(0LL + y + h, 1080) - std::max<long long>(y, 0);
        EXPECT_GE(visibleWidth, 200) << c.what;
        EXPECT_GE(visibleHeight, 200) << c.what;
        EXPECT_GE(y, 0) << c.what << ": the title bar on the area";
    }
}

// SPI_GETWORKAREA reports the primary monitor, so the expected place relies on that monitor being
// the nearest one to 5000, 5000.
TEST(FitToMonitor, UsesTheNearestMonitorsWorkArea) {
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    int x = 5000, y = 5000, w = 300, h = 300;
    ZrFitToMonitor(x, y, w, h);
    EXPECT_EQ(x, work.right - 300);
    EXPECT_EQ(y, work.bottom - 300);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 300);
}

}  // namespace
