#include <gtest/gtest.h>

#include <vector>

#include "base/settings/app_init.h"
#include "base/threads/message_pump.h"
#include "base/threads/window_timer.h"
#include "tests/base/threads/random_seed.h"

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

// Runs first in its program: timers may be made before the start-up has run
// (no random generator yet).
TEST(WindowTimerBeforeStartUp, Ticks) {
    Ticks ticks;
    ZrWindowTimer timer(Ticks::Callback, &ticks);
    timer.Start(20);
    ASSERT_NE(timer.window, nullptr);
    Pump(200);
    EXPECT_FALSE(ticks.at.empty());
}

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

TEST_F(WindowTimerTest, HiddenWindowsShareOneClassThatStays) {
    wchar_t firstClass[256] = {}, secondClass[256] = {};
    {
        ZrWindowTimer first(Ticks::Callback, nullptr);
        ZrWindowTimer second(Ticks::Callback, nullptr);
        first.Start(1000);
        second.Start(1000);
        ASSERT_NE(first.window, nullptr);
        ASSERT_NE(second.window, nullptr);
        EXPECT_NE(first.window, second.window);
        EXPECT_FALSE(IsWindowVisible(first.window));
        EXPECT_EQ(GetWindowLongW(first.window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
        EXPECT_EQ(GetWindowLongW(first.window, GWL_STYLE) & WS_POPUP, LONG(WS_POPUP));
        ASSERT_GT(GetClassNameW(first.window, firstClass, 256), 0);
        ASSERT_GT(GetClassNameW(second.window, secondClass, 256), 0);
        EXPECT_STREQ(firstClass, secondClass);
    }
    // Destroying the windows keeps the class for the next one.
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), firstClass, &info));
    HWND next = ZrCreateHiddenWindow(nullptr);
    ASSERT_NE(next, nullptr);
    ZrDestroyHiddenWindow(next);
    EXPECT_FALSE(IsWindow(next));
}

TEST_F(WindowTimerTest, MakingAWindowDrawsNothingFromTheRandomGenerator) {
    ZrRandomSeed(4357);
    uint32_t expected[4];
    for (uint32_t& value : expected)
        value = ZrRandomNext();
    ZrRandomSeed(4357);
    ZrWindowTimer timer(Ticks::Callback, nullptr);
    timer.Start(1000);
    HWND box = ZrCreateHiddenWindow(nullptr);
    for (uint32_t value : expected)
        EXPECT_EQ(ZrRandomNext(), value);
    ZrDestroyHiddenWindow(box);
}

TEST_F(WindowTimerTest, AGivenWindowProcedureReceivesTheMessages) {
    static UINT received;
    received = 0;
    WNDPROC procedure = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message >= WM_APP)
            received = message;
        return DefWindowProcW(window, message, wParam, lParam);
    };
    HWND window = ZrCreateHiddenWindow(procedure);
    ASSERT_NE(window, nullptr);
    SendMessageW(window, WM_APP + 7, 0, 0);
    EXPECT_EQ(received, UINT(WM_APP + 7));
    ZrDestroyHiddenWindow(window);
}

TEST_F(WindowTimerTest, ATimerThatNeverStartedMakesNoWindow) {
    ZrWindowTimer timer(Ticks::Callback, nullptr);
    EXPECT_EQ(timer.window, nullptr);
    timer.Stop();
    EXPECT_EQ(timer.window, nullptr);
}

}  // namespace

// The loops that let messages through during long work (a remote call's
// wait, the runner's serving loop, the explorer's listing) return while a
// timer's handler outlasts its period: the timer fell due again whenever the
// queue was looked at, and emptying the queue never ended. What waited and
// what it posted still runs; a handler's false ends the call.
TEST(MessagePump, ReturnsWhileATimerOutlastsItsPeriod) {
    static int ticks = 0;
    ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        Sleep(15);
        if (++ticks == 100)
            KillTimer(nullptr, id);  // what the call would have needed to return
    });
    HWND window = ZrCreateHiddenWindow(nullptr);
    PostMessageW(window, WM_APP, 0, 0);
    Sleep(20);
    ZrDispatchWaitingMessages();
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 2);
    KillTimer(nullptr, timer);
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, window, WM_APP, WM_APP, PM_NOREMOVE)) << "not taken";

    PostMessageW(window, WM_APP, 1, 0);
    PostMessageW(window, WM_APP, 2, 0);
    std::vector<WPARAM> seen;
    ZrPumpWaitingMessages([&](MSG& message) {
        if (message.message == WM_APP)
            seen.push_back(message.wParam);
        return message.message != WM_APP;
    });
    EXPECT_EQ(seen, std::vector<WPARAM>{1});
    EXPECT_TRUE(PeekMessageW(&left, window, WM_APP, WM_APP, PM_REMOVE));
    ZrDestroyHiddenWindow(window);
}
