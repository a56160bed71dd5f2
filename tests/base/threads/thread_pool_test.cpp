#include <gtest/gtest.h>

#include <process.h>

#include <memory>
#include <vector>

#include "tests/base/threads/test_thread.h"

namespace {

struct IdleTimeout {
    explicit IdleTimeout(DWORD ms) { ZrThreadPoolSetIdleTimeoutForTests(ms); }
    ~IdleTimeout() { ZrThreadPoolSetIdleTimeoutForTests(ZrPoolWorkerIdleTimeout); }
};

bool Contains(ZrPoolWorker* const* list, int count, ZrPoolWorker* worker) {
    for (int i = 0; i < count; ++i)
        if (list[i] == worker)
            return true;
    return false;
}

void WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i)
        Sleep(10);
}

int RetiredCount() {
    ZrThreadPool* pool = ZrThreadPoolGet();
    EnterCriticalSection(&pool->lock);
    int count = pool->retiredCount;
    LeaveCriticalSection(&pool->lock);
    return count;
}

TEST(ThreadPool, ExistsBetweenFirstAddRefAndLastRelease) {
    EXPECT_EQ(ZrThreadPoolGet(), nullptr);
    ZrThreadPoolAddRef();
    ZrThreadPool* pool = ZrThreadPoolGet();
    ASSERT_NE(pool, nullptr);
    ZrThreadPoolAddRef();
    ZrThreadPoolRelease();
    EXPECT_EQ(ZrThreadPoolGet(), pool);
    // Worker 19 is on top of a fresh pool.
    EXPECT_EQ(pool->freeCount, 20);
    EXPECT_EQ(pool->freeStack[19], &pool->workers[19]);
    ZrThreadPoolRelease();
    EXPECT_EQ(ZrThreadPoolGet(), nullptr);
}

TEST(ThreadPool, TwentyOneThreadsGetTwentyWorkersAndOnePlainThread) {
    PoolReference reference;
    ZrThreadPool* pool = ZrThreadPoolGet();
    Gate gate;
    volatile LONG finished = 0;
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int i = 0; i < 21; ++i) {
        threads.push_back(std::make_unique<TestThread>([&](TestThread&) {
            gate.Pass();
            InterlockedIncrement(&finished);
        }));
        threads.back()->Start();
    }
    int pooled = 0;
    for (auto& thread : threads)
        pooled += thread->Worker() != nullptr;
    EXPECT_EQ(pooled, 20);
    EXPECT_EQ(threads[20]->Worker(), nullptr);
    EXPECT_NE(threads[20]->Handle(), nullptr);
    EXPECT_EQ(pool->freeCount, 0);

    gate.Open();
    ZrPoolWorker* last = threads[19]->Worker();
    threads[20].reset();
    for (auto& thread : threads)
        thread.reset();
    EXPECT_EQ(finished, 21);
    EXPECT_EQ(pool->freeCount, 20);
    EXPECT_EQ(pool->freeStack[19], last);
}

TEST(ThreadPool, GivenBackWorkerIsReusedWithItsThread) {
    PoolReference reference;
    DWORD firstId = 0, secondId = 0;
    ZrPoolWorker* firstWorker;
    {
        TestThread thread([&](TestThread&) { firstId = GetCurrentThreadId(); });
        thread.Start();
        thread.Wait(INFINITE);
        firstWorker = thread.Worker();
        EXPECT_EQ(thread.Id(), firstId);
    }
    TestThread thread([&](TestThread&) { secondId = GetCurrentThreadId(); });
    thread.Start();
    thread.Wait(INFINITE);
    EXPECT_EQ(thread.Worker(), firstWorker);
    EXPECT_EQ(secondId, firstId);
}

TEST(ThreadPool, WithoutPoolAThreadRunsOnItsOwnThread) {
    ASSERT_EQ(ZrThreadPoolGet(), nullptr);
    bool ran = false;
    TestThread thread([&](TestThread&) { ran = true; });
    thread.Start();
    EXPECT_EQ(thread.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    EXPECT_EQ(thread.Worker(), nullptr);
}

TEST(ThreadPool, IdleWorkerOnFreeStackIsResetAndMovedToTheBottom) {
    IdleTimeout shortIdle(150);
    PoolReference reference;
    ZrThreadPool* pool = ZrThreadPoolGet();
    ZrPoolWorker* idle;
    HANDLE idleThread;
    {
        TestThread thread([](TestThread&) {});
        thread.Start();
        thread.Wait(INFINITE);
        idle = thread.Worker();
        idleThread = thread.Handle();
    }
    EXPECT_EQ(pool->freeStack[pool->freeCount - 1], idle);
    WaitUntil([&] { return RetiredCount() == 1; });
    ASSERT_EQ(RetiredCount(), 1);
    EXPECT_EQ(WaitForSingleObject(idleThread, 5000), WAIT_OBJECT_0);

    bool ran = false;
    TestThread next([&](TestThread&) { ran = true; });
    next.Start();
    next.Wait(INFINITE);
    EXPECT_TRUE(ran);
    EXPECT_NE(next.Worker(), idle);
    EXPECT_EQ(RetiredCount(), 0);
    EXPECT_EQ(pool->freeStack[0], idle);
    EXPECT_EQ(idle->thread, nullptr);
}

TEST(ThreadPool, RunReplacesAThreadThatEndedWhileIdle) {
    IdleTimeout shortIdle(300);
    PoolReference reference;
    ZrThreadPool* pool = ZrThreadPoolGet();
    Gate gate;
    // Two threads keep their workers lent out after their work has returned.
    TestThread lentA([&](TestThread&) { gate.Pass(); });
    TestThread lentB([&](TestThread&) { gate.Pass(); });
    lentA.Start();
    lentB.Start();
    ZrPoolWorker* idle;
    {
        TestThread quick([](TestThread&) {});
        quick.Start();
        quick.Wait(INFINITE);
        idle = quick.Worker();
    }
    // The idle worker retires first, the two lent-out ones after it.
    Sleep(100);
    gate.Open();
    lentA.Wait(INFINITE);
    lentB.Wait(INFINITE);
    WaitUntil([&] { return RetiredCount() == 3; });
    ASSERT_EQ(RetiredCount(), 3);
    ASSERT_EQ(pool->retired[0], idle);
    ASSERT_EQ(pool->freeStack[pool->freeCount - 1], idle);

    // Tidying stops at the second lent-out worker, so the idle one is taken
    // from the top with its thread ended, and Run gives it a new one.
    DWORD ranOn = 0;
    TestThread next([&](TestThread&) { ranOn = GetCurrentThreadId(); });
    next.Start();
    next.Wait(INFINITE);
    EXPECT_EQ(next.Worker(), idle);
    EXPECT_EQ(ranOn, next.Id());
    EXPECT_EQ(RetiredCount(), 2);
    EXPECT_FALSE(Contains(pool->retired, pool->retiredCount, idle));
}

TEST(ThreadPool, ChurnWithWorkersRetiringMeanwhile) {
    // Workers retire within a few milliseconds, so borrowing races with
    // retirement, tidying and restarts; every thread must still run once.
    IdleTimeout shortIdle(3);
    PoolReference reference;
    static volatile LONG runs;
    runs = 0;
    auto controller = [](void*) -> unsigned {
        for (int i = 0; i < 150; ++i) {
            TestThread thread([](TestThread&) { InterlockedIncrement(&runs); });
            thread.Start();
            if (i % 3 == 0)
                Sleep(i % 2 ? 5 : 1);
        }
        return 0;
    };
    HANDLE controllers[4];
    for (HANDLE& handle : controllers)
        handle =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, controller, nullptr, 0, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(4, controllers, TRUE, 60000), WAIT_OBJECT_0);
    for (HANDLE handle : controllers)
        CloseHandle(handle);
    EXPECT_EQ(runs, 600);
    ZrThreadPool* pool = ZrThreadPoolGet();
    EXPECT_EQ(pool->freeCount, 20);
}

TEST(ThreadPool, StopOnTheWorkersOwnThreadIsRefused) {
    PoolReference reference;
    bool stopped = true;
    HANDLE before = nullptr, after = nullptr;
    TestThread thread([&](TestThread& self) {
        before = self.Worker()->thread;
        stopped = self.Worker()->Stop();
        after = self.Worker()->thread;
    });
    thread.Start();
    thread.Wait(INFINITE);
    ASSERT_NE(thread.Worker(), nullptr);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(after, before);
}

TEST(ThreadPool, ReleaseEndsWorkersStillRunningWorkAfterItReturns) {
    ZrThreadPoolAddRef();
    Gate gate;
    volatile LONG finished = 0;
    DWORD ignored;
    ZrPoolWorker* worker = nullptr;
    std::pair<Gate*, volatile LONG*> state(&gate, &finished);
    HANDLE thread = ZrThreadPoolBeginThread(
        [](void* argument) -> unsigned {
            auto* state = static_cast<std::pair<Gate*, volatile LONG*>*>(argument);
            state->first->Pass();
            InterlockedIncrement(state->second);
            return 0;
        },
        &state, &ignored, &worker);
    ASSERT_NE(worker, nullptr);
    ResumeThread(thread);
    HANDLE releaser = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void*) -> unsigned {
            ZrThreadPoolRelease();
            return 0;
        },
        nullptr, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(releaser, 200), WAIT_TIMEOUT);
    gate.Open();
    EXPECT_EQ(WaitForSingleObject(releaser, 10000), WAIT_OBJECT_0);
    CloseHandle(releaser);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(ZrThreadPoolGet(), nullptr);
}

TEST(ThreadPool, AWorkerGivenBackAtIdlePriorityIsLentAgainAtNormal) {
    PoolReference reference;
    int priorities[2] = {};
    ZrPoolWorker* workers[2] = {};
    for (int i = 0; i < 2; ++i) {
        DWORD id;
        HANDLE thread = ZrThreadPoolBeginThread(
            [](void* argument) -> unsigned {
                *static_cast<int*>(argument) = GetThreadPriority(GetCurrentThread());
                return 0;
            },
            &priorities[i], &id, &workers[i]);
        ASSERT_NE(workers[i], nullptr);
        ResumeThread(thread);
        ASSERT_EQ(WaitForSingleObject(ZrThreadPoolGetWaitHandle(thread, workers[i]), 10000),
                  WAIT_OBJECT_0);
        ZrThreadPoolEndThread(thread, workers[i]);
        EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);  // waiting for work
    }
    // The second borrower got the same worker, idle while it waited, back at
    // normal priority before its work began.
    EXPECT_EQ(workers[1], workers[0]);
    EXPECT_EQ(priorities[0], THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(priorities[1], THREAD_PRIORITY_NORMAL);
}

}  // namespace
