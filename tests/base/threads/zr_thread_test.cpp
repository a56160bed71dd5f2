/*
 * Checks starting, terminating, waiting, priorities and pausing of ZrThread, with the same
 * expectations whether the thread is borrowed from the pool or its own. The fixture's parameter
 * decides which: true holds a pool reference around the test body, false leaves the process
 * without a pool. Threads are locals of the test bodies, so they are destroyed, and their workers
 * given back, before TearDown drops the reference.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "tests/base/threads/test_thread.h"

namespace {

class ZrThreadTest : public ::testing::TestWithParam<bool> {
protected:
    // Every case runs once with the pool and once on own threads.
    void SetUp() override {
        if (GetParam())
            ZrThreadPoolAddRef();
    }
    void TearDown() override {
        if (GetParam())
            ZrThreadPoolRelease();
    }
};

TEST_P(ZrThreadTest, WaitZeroOnAFinishedThreadReturnsAtOnce) {
    TestThread thread([](TestThread&) {});
    thread.Start();
    ASSERT_EQ(thread.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(thread.Wait(0), WAIT_OBJECT_0);
    // The flag is set although nobody called Terminate: a thread that has finished counts as
    // terminated too.
    EXPECT_TRUE(thread.Terminated());
    EXPECT_EQ(thread.Worker() != nullptr, GetParam());
}

TEST_P(ZrThreadTest, StartRunsThreadProcOnce) {
    std::atomic<int> runs = 0;
    TestThread thread([&](TestThread&) { ++runs; });
    thread.Start();
    // The second Start may meet a running thread and the third meets a finished one; neither may
    // run the work again.
    thread.Start();
    thread.Wait(INFINITE);
    thread.Start();
    EXPECT_EQ(runs, 1);
}

TEST_P(ZrThreadTest, TerminateStartsANeverStartedThreadThatSeesTheFlag) {
    bool sawFlag = false;
    TestThread thread([&](TestThread& self) { sawFlag = self.Terminated(); });
    // Terminate sets the flag before it starts the thread, so the work sees it from its first line
    // and the wait can end.
    thread.Terminate();
    EXPECT_EQ(thread.Wait(5000), WAIT_OBJECT_0);
    EXPECT_TRUE(sawFlag);
}

TEST_P(ZrThreadTest, TerminateEndsALoopThatPollsTheFlag) {
    TestThread thread([](TestThread& self) {
        while (!self.Terminated())
            Sleep(1);
    });
    thread.Start();
    EXPECT_EQ(thread.Wait(50), WAIT_TIMEOUT);
    thread.Terminate();
    EXPECT_EQ(thread.Wait(5000), WAIT_OBJECT_0);
}

TEST_P(ZrThreadTest, PriorityIndexMapsToThreadPriorities) {
    Gate gate;
    TestThread thread([&](TestThread&) { gate.Pass(); });
    // Set before there is a thread, the index must be kept and applied by Start. This covers index
    // 1, which the table below leaves out.
    thread.SetPriority(1);
    thread.Start();
    EXPECT_EQ(GetThreadPriority(thread.Handle()), THREAD_PRIORITY_LOWEST);
    const struct {
        unsigned index;
        int priority;
    } cases[] = {{0, THREAD_PRIORITY_IDLE},    {2, THREAD_PRIORITY_BELOW_NORMAL},
                 {3, THREAD_PRIORITY_NORMAL},  {4, THREAD_PRIORITY_ABOVE_NORMAL},
                 {5, THREAD_PRIORITY_HIGHEST}, {6, THREAD_PRIORITY_TIME_CRITICAL}};
    for (const auto& c : cases) {
        thread.SetPriority(c.index);
        EXPECT_EQ(GetThreadPriority(thread.Handle()), c.priority) << c.index;
    }
    // An index above 6 is ignored rather than clamped or wrapped, so the last table entry stays in
    // force.
    thread.SetPriority(7);
    EXPECT_EQ(thread.PriorityIndex(), 6u);
    EXPECT_EQ(GetThreadPriority(thread.Handle()), THREAD_PRIORITY_TIME_CRITICAL);
    gate.Open();
}

TEST_P(ZrThreadTest, PauseParksTheThreadAtCheckPauseAndResumeLetsItGoOn) {
    std::atomic<int> steps = 0;
    std::atomic<int> parks = 0;
    TestThread thread(
        [&](TestThread& self) {
            while (!self.Terminated()) {
                ++steps;
                if (self.CheckPause())
                    ++parks;
                Sleep(1);
            }
        },
        true);
    thread.Start();
    EXPECT_FALSE(thread.IsPauseRequested());
    for (int round = 1; round <= 3; ++round) {
        thread.Pause();
        EXPECT_TRUE(thread.IsPauseRequested());
        // Pause returns only once the thread is parked, so this count can be read without a race
        // and must not move during the sleep.
        int parkedAt = steps;
        Sleep(30);
        EXPECT_EQ(steps, parkedAt);
        thread.Resume();
        EXPECT_FALSE(thread.IsPauseRequested());
        // The thread counts a park before its next step, so once the step count moves, the park of
        // this round is already included.
        while (steps == parkedAt)
            Sleep(1);
        EXPECT_EQ(parks, round);
    }
    thread.Terminate();
    EXPECT_EQ(thread.Wait(5000), WAIT_OBJECT_0);
}

TEST_P(ZrThreadTest, PauseWithAnEventWakesABlockedThread) {
    HANDLE wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> parks = 0;
    TestThread thread(
        [&](TestThread& self) {
            while (!self.Terminated()) {
                WaitForSingleObject(wake, INFINITE);
                if (self.CheckPause())
                    ++parks;
            }
        },
        true);
    thread.Start();
    // Pause sets the event to get the thread out of its wait and on to CheckPause; Resume resets
    // it, so the loop blocks again instead of spinning.
    thread.Pause(wake);
    EXPECT_EQ(WaitForSingleObject(wake, 0), WAIT_OBJECT_0);
    thread.Resume(wake);
    EXPECT_EQ(WaitForSingleObject(wake, 0), WAIT_TIMEOUT);
    thread.Terminate();
    // Terminate does not know this event, so the test must set it for the blocked thread to see
    // the flag.
    SetEvent(wake);
    EXPECT_EQ(thread.Wait(5000), WAIT_OBJECT_0);
    EXPECT_EQ(parks, 1);
    CloseHandle(wake);
}

TEST_P(ZrThreadTest, PauseOfAThreadThatReturnedDoesNotBlock) {
    TestThread thread([](TestThread&) {}, true);
    thread.Start();
    thread.Wait(INFINITE);
    // The thread will never reach CheckPause again, so Pause must accept its end in place of a
    // park.
    thread.Pause();
    thread.Resume();
    SUCCEED();
}

TEST_P(ZrThreadTest, DestroyingANeverStartedThreadRunsItToItsEnd) {
    bool sawFlag = false;
    {
        // The TestThread destructor calls Terminate and then waits, so the lambda runs while its
        // captures and the object are still alive.
        TestThread thread([&](TestThread& self) { sawFlag = self.Terminated(); });
    }
    EXPECT_TRUE(sawFlag);
}

INSTANTIATE_TEST_SUITE_P(PoolAndOwnThreads, ZrThreadTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pooled" : "OwnThread"; });

}  // namespace
