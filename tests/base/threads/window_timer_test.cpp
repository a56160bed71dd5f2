#include <gtest/gtest.h>

#include <vector>

#include "base/settings/app_init.h"
#include "base/threads/window_timer.h"

namespace {

double NowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

// Runs this thread's message loop for a while.
void Pump(double milliseconds) {
    double end = NowMs() + milliseconds;
    for (double now; (now = NowMs()) < end;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(end - now) + 1, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

struct Ticks {
    std::vector<double> at;
    void* owner = nullptr;
    UINT message = 0;
    ZrWindowTimer* timer = nullptr;
    static void Callback(void* owner, UINT message, ZrWindowTimer* timer, DWORD) {
        Ticks* ticks = static_cast<Ticks*>(owner);
        ticks->at.push_back(NowMs());
        ticks->owner = owner;
        ticks->message = message;
        ticks->timer = timer;
    }
};

class WindowTimerTest : public ::testing::Test {
protected:
    void SetUp() override { ZrAppInit(); }
    void TearDown() override { ZrAppDone(); }
};

TEST_F(WindowTimerTest, TicksThroughTheMessageLoopWithItsOwner) {
    Ticks ticks;
    ZrWindowTimer timer(Ticks::Callback, &ticks);
    timer.Start(20);
    EXPECT_EQ(timer.interval, 20);
    Pump(300);
    EXPECT_GE(ticks.at.size(), 3u);
    EXPECT_EQ(ticks.owner, &ticks);
    EXPECT_EQ(ticks.message, UINT(WM_TIMER));
    EXPECT_EQ(ticks.timer, &timer);
}

TEST_F(WindowTimerTest, RestartBeforeTheTickDelaysItToTheNewPeriod) {
    Ticks ticks;
    ZrWindowTimer timer(Ticks::Callback, &ticks);
    timer.Start(50);
    // Without a message loop between, the first period cannot deliver a tick.
    Sleep(30);
    double restarted = NowMs();
    timer.Start(50);
    for (int i = 0; i < 100 && ticks.at.empty(); ++i)
        Pump(5);
    Pump(30);
    timer.Stop();
    // Only the new period ticks: tick i comes no earlier than 50 * (i + 1) ms
    // after the restart (a busy machine may deliver it later, never earlier).
    ASSERT_FALSE(ticks.at.empty());
    EXPECT_LE(ticks.at[0] - restarted, 600.0);
    for (size_t i = 0; i < ticks.at.size(); ++i)
        EXPECT_GE(ticks.at[i] - restarted, 50.0 * (i + 1) - 5.0) << i;
}

TEST_F(WindowTimerTest, StartWithZeroStopsAndKeepsTheWindow) {
    Ticks ticks;
    ZrWindowTimer timer(Ticks::Callback, &ticks);
    timer.Start(20);
    HWND window = timer.window;
    ASSERT_NE(window, nullptr);
    timer.Start(0);
    EXPECT_EQ(timer.interval, 0);
    EXPECT_EQ(timer.timerId, 0u);
    Pump(100);
    EXPECT_TRUE(ticks.at.empty());
    EXPECT_EQ(timer.window, window);
    timer.Start(10);
    timer.Stop();
    EXPECT_EQ(timer.interval, 0);
    Pump(60);
    EXPECT_TRUE(ticks.at.empty());
}

TEST_F(WindowTimerTest, HiddenWindowHasARandomClassThatGoesWithIt) {
    wchar_t className[256];
    {
        ZrWindowTimer timer(Ticks::Callback, nullptr);
        timer.Start(1000);
        ASSERT_NE(timer.window, nullptr);
        EXPECT_FALSE(IsWindowVisible(timer.window));
        EXPECT_EQ(GetWindowLongW(timer.window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
        EXPECT_EQ(GetClassNameW(timer.window, className, 256), 63);
        for (int i = 0; i < 63; ++i)
            EXPECT_TRUE(className[i] >= L'A' && className[i] <= L'Z');
        WNDCLASSEXW info = {};
        info.cbSize = sizeof(info);
        EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), className, &info));
    }
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), className, &info));
}

TEST_F(WindowTimerTest, ATimerThatNeverStartedMakesNoWindow) {
    ZrWindowTimer timer(Ticks::Callback, nullptr);
    EXPECT_EQ(timer.window, nullptr);
    timer.Stop();
    EXPECT_EQ(timer.window, nullptr);
}

}  // namespace
