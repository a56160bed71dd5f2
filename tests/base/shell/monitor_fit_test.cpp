#include <gtest/gtest.h>

#include <algorithm>

#include "base/shell/monitor_fit.h"

namespace {

TEST(FitToWorkArea, KeepsAtLeast200PixelsVisible) {
    const RECT work = {0, 0, 1920, 1080};
    const struct {
        int x, y, w, h;
        int fx, fy, fw, fh;
    } cases[] = {
        {100, 100, 800, 600, 100, 100, 800, 600},      // inside: unchanged
        {5000, 5000, 300, 300, 1720, 880, 300, 300},   // far right and below
        {100, 100, 100, 50, 100, 100, 200, 200},       // too small: 200 x 200
        {-1000, -500, 300, 300, -100, 0, 300, 300},    // far left and above
        {1800, 1000, 400, 400, 1720, 880, 400, 400},   // partly outside
        {-5000, 0, 4000, 2000, -1720, 0, 1920, 2000},  // wider than the area and moved
        {0, 0, 4000, 2000, 0, 0, 4000, 2000},          // larger but in place
    };
    for (const auto& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        ZrFitToWorkArea(work, x, y, w, h);
        EXPECT_EQ(x, c.fx) << c.x << "," << c.y;
        EXPECT_EQ(y, c.fy) << c.x << "," << c.y;
        EXPECT_EQ(w, c.fw) << c.x << "," << c.y;
        EXPECT_EQ(h, c.fh) << c.x << "," << c.y;
        int visibleWidth = std::min(x + w, 1920) - std::max(x, 0);
        int visibleHeight = std::min(y + h, 1080) - std::max(y, 0);
        EXPECT_GE(visibleWidth, 200);
        EXPECT_GE(visibleHeight, 200);
    }
}

TEST(FitToMonitor, UsesTheNearestMonitorsWorkArea) {
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    int x = 5000, y = 5000, w = 300, h = 300;
    ZrFitToMonitor(x, y, w, h);
    EXPECT_EQ(x, work.right - 200);
    EXPECT_EQ(y, work.bottom - 200);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 300);
}

}  // namespace
