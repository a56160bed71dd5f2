/*
 * Drives the process-wide pool through TestThread and through direct ZrThreadPoolBeginThread
 * calls, covering its lifetime, lending, idle retirement, races and the final release. A
 * TestThread keeps its worker lent until it is destroyed, not just until its work returns, so
 * scopes and resets decide when a worker goes back on the free stack. Counts and stack positions
 * are read under the pool's lock, which needs a pool that exists. Since the tests share that one
 * pool, a reference left over from one test would break those that expect none.
 */
#include <gtest/gtest.h>

#include <process.h>

#include <atomic>
#include <memory>
#include <vector>

#include "tests/base/threads/test_thread.h"
#include "tests/base/threads/thread_pool_test_access.h"

namespace {

using Access = ZrThreadPoolTestAccess;

// Polls up to 1000 times, 10 ms apart, so it gives up after roughly ten seconds. A time-out is not
// reported, so callers check the condition again afterwards.
void WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i)
        Sleep(10);
}

int RetiredCount() {
    return Access::RetiredCount(ZrThreadPoolGet());
}

TEST(ThreadPool, ExistsBetweenFirstAddRefAndLastRelease) {
    EXPECT_EQ(ZrThreadPoolGet(), nullptr);
    ZrThreadPoolAddRef();
    ZrThreadPool* pool = ZrThreadPoolGet();
    ASSERT_NE(pool, nullptr);
    // With two references held, one release must leave the same pool in place; the second release
    // destroys it.
    ZrThreadPoolAddRef();
    ZrThreadPoolRelease();
    EXPECT_EQ(ZrThreadPoolGet(), pool);
    // Worker 19 is on top of a fresh pool.
    EXPECT_EQ(Access::FreeCount(pool), 20);
    EXPECT_EQ(Access::FreeTop(pool), Access::Worker(pool, 19));
    ZrThreadPoolRelease();
    EXPECT_EQ(ZrThreadPoolGet(), nullptr);
}

TEST(ThreadPool, TwentyOneThreadsGetTwentyWorkersAndOnePlainThread) {
    PoolReference reference;
    ZrThreadPool* pool = ZrThreadPoolGet();
    Gate gate;
    std::atomic<int> finished = 0;
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int i = 0; i < 21; ++i) {
        // Each thread blocks at the gate, so no worker comes back while the loop runs and the last
        // Start finds the free stack empty.
        threads.push_back(std::make_unique<TestThread>([&](TestThread&) {
            gate.Pass();
            ++finished;
        }));
        threads.back()->Start();
    }
    int pooled = 0;
    for (auto& thread : threads)
        pooled += thread->Worker() != nullptr;
    EXPECT_EQ(pooled, 20);
    EXPECT_EQ(threads[20]->Worker(), nullptr);
    EXPECT_NE(threads[20]->Handle(), nullptr);
    EXPECT_EQ(Access::FreeCount(pool), 0);

    gate.Open();
    // Read before the threads are destroyed. Thread 20 has no worker and goes first, then 0 to 19
    // in order, so the worker of thread 19 is given back last and must end on top.
    ZrPoolWorker* last = threads[19]->Worker();
    threads[20].reset();
    for (auto& thread : threads)
        thread.reset();
    EXPECT_EQ(finished, 21);
    EXPECT_EQ(Access::FreeCount(pool), 20);
    EXPECT_EQ(Access::FreeTop(pool), last);
}

TEST(ThreadPool, GivenBackWorkerIsReusedWithItsThread) {
    PoolReference reference;
    DWORD firstId = 0, secondId = 0;
    ZrPoolWorker* firstWorker;
    {
        TestThread thread([&](TestThread&) { firstId = GetCurrentThreadId(); });
        thread.Start();
        thread.Wait(INFINITE);
        // The worker must be noted while the thread object lives; leaving the scope gives it back,
        // on top of the stack, where the next Start finds it.
        firstWorker = thread.Worker();
        EXPECT_EQ(thread.Id(), firstId);
    }
    TestThread thread([&](TestThread&) { secondId = GetCurrentThreadId(); });
    thread.Start();
    thread.Wait(INFINITE);
    EXPECT_EQ(thread.Worker(), firstWorker);
    EXPECT_EQ(secondId, firstId);
}

// With no reference held there is no pool to borrow from, yet Start and Wait must work just the
// same.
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
    // Declared before the pool reference, so the short time-out is set before a worker can begin
    // to wait and is restored only after the pool has been released.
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
    EXPECT_EQ(Access::FreeTop(pool), idle);
    WaitUntil([&] { return RetiredCount() == 1; });
    ASSERT_EQ(RetiredCount(), 1);
    // Retirement ends the worker's thread, but the worker still holds its handle until the next
    // borrower tidies the stack, so the wait belongs before that Start.
    EXPECT_EQ(WaitForSingleObject(idleThread, 5000), WAIT_OBJECT_0);

    bool ran = false;
    TestThread next([&](TestThread&) { ran = true; });
    next.Start();
    next.Wait(INFINITE);
    EXPECT_TRUE(ran);
    // Borrowing tidies first: the retired worker leaves the top, loses its thread and goes to
    // index 0, and the borrower gets a different worker whose thread can run the work.
    EXPECT_NE(next.Worker(), idle);
    EXPECT_EQ(RetiredCount(), 0);
    EXPECT_EQ(Access::FreeAt(pool, 0), idle);
    EXPECT_EQ(Access::Thread(idle), nullptr);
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
    // The idle worker retires first, the two lent-out ones after it: their
    // idle time only starts once their work returns.
    WaitUntil([&] { return RetiredCount() == 1; });
    ASSERT_EQ(RetiredCount(), 1);
    gate.Open();
    // This wait ends when the work returns, but lentA and lentB still exist, so their workers stay
    // off the free stack while their idle time runs out.
    lentA.Wait(INFINITE);
    lentB.Wait(INFINITE);
    WaitUntil([&] { return RetiredCount() == 3; });
    ASSERT_EQ(RetiredCount(), 3);
    // The idle worker is first in the retired list. The other two follow in either order, so their
    // positions are not checked.
    ASSERT_EQ(Access::RetiredAt(pool, 0), idle);
    ASSERT_EQ(Access::FreeTop(pool), idle);

    // Tidying stops at the second lent-out worker, so the idle one is taken
    // from the top with its thread ended, and Run gives it a new one.
    DWORD ranOn = 0;
    TestThread next([&](TestThread&) { ranOn = GetCurrentThreadId(); });
    next.Start();
    next.Wait(INFINITE);
    EXPECT_EQ(next.Worker(), idle);
    // The id that Start reported must belong to the replacement thread, not to the one that ended.
    // Reviving the worker also takes it off the retired list, which drops from 3 to 2.
    EXPECT_EQ(ranOn, next.Id());
    EXPECT_EQ(RetiredCount(), 2);
    EXPECT_FALSE(Access::IsRetired(pool, idle));
}

TEST(ThreadPool, ChurnWithWorkersRetiringMeanwhile) {
    // Workers retire within a few milliseconds, so borrowing races with
    // retirement, tidying and restarts; every thread must still run once.
    IdleTimeout shortIdle(3);
    PoolReference reference;
    // Static, because the controller lambda must capture nothing to convert to the function
    // pointer _beginthreadex takes. The reset below keeps a repeated run from starting at the old
    // count.
    static std::atomic<int> runs;
    runs = 0;
    auto controller = [](void*) -> unsigned {
        for (int i = 0; i < 150; ++i) {
            TestThread thread([](TestThread&) { ++runs; });
            thread.Start();
            // Every third round sleeps with the worker still lent: at i = 3 for 5 ms, beyond the 3
            // ms time-out, so it can retire before it is given back; at i = 0 for 1 ms.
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
    // Four controllers of 150 rounds make 600. Each TestThread is waited for in its destructor, so
    // no run is outstanding once the controllers have ended.
    EXPECT_EQ(runs, 600);
    EXPECT_EQ(Access::FreeCount(ZrThreadPoolGet()), 20);
}

TEST(ThreadPool, CreationAndReleaseRaceWithBorrowers) {
    // Two owners take and drop references, so the pool is created and
    // destroyed again and again while borrowers begin threads. A borrower
    // leaves a pooled worker lent: the release that destroys its pool ends it
    // after its work. Every thread still runs its work exactly once.
    static std::atomic<int> runs;
    static std::atomic<int> refused;
    runs = 0;
    refused = 0;
    auto owner = [](void*) -> unsigned {
        for (int i = 0; i < 200; ++i) {
            ZrThreadPoolAddRef();
            // Holding the reference a little longer in one round of four gives borrowers time to
            // find a pool; the other rounds drop it at once.
            if (i % 4 == 0)
                Sleep(1);
            ZrThreadPoolRelease();
        }
        return 0;
    };
    auto borrower = [](void*) -> unsigned {
        for (int i = 0; i < 150; ++i) {
            DWORD id = 0;
            ZrPoolWorker* worker = nullptr;
            HANDLE thread = ZrThreadPoolBeginThread(
                [](void*) -> unsigned {
                    ++runs;
                    return 0;
                },
                nullptr, &id, &worker);
            // A failed begin runs no work, so it is counted apart; a single one would also leave
            // the run count below 600.
            if (!thread) {
                ++refused;
                continue;
            }
            ResumeThread(thread);
            // Without a worker the thread belongs to the borrower, which waits for it and closes
            // the handle. A pooled thread's handle is left to its worker.
            if (!worker) {
                WaitForSingleObject(thread, INFINITE);
                CloseHandle(thread);
            }
        }
        return 0;
    };
    HANDLE threads[6];
    for (int i = 0; i < 6; ++i)
        threads[i] = reinterpret_cast<HANDLE>(
            _beginthreadex(nullptr, 0, i < 2 ? +owner : +borrower, nullptr, 0, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(6, threads, TRUE, 120000), WAIT_OBJECT_0);
    for (HANDLE handle : threads)
        CloseHandle(handle);
    EXPECT_EQ(ZrThreadPoolGet(), nullptr);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(runs.load(), 600);
}

TEST(ThreadPool, StopOnTheWorkersOwnThreadIsRefused) {
    PoolReference reference;
    // Starts as true so that the false expected below can only come from Stop. A worker's thread
    // cannot wait for its own end, so Stop must refuse and leave the thread handle as it was.
    bool stopped = true;
    HANDLE before = nullptr, after = nullptr;
    TestThread thread([&](TestThread& self) {
        before = Access::Thread(self.Worker());
        stopped = self.Worker()->Stop();
        after = Access::Thread(self.Worker());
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
    std::atomic<int> finished = 0;
    DWORD ignored;
    ZrPoolWorker* worker = nullptr;
    // The work function captures nothing, so it reaches the gate and the counter through this
    // pair, which must outlive the work.
    std::pair<Gate*, std::atomic<int>*> state(&gate, &finished);
    HANDLE thread = ZrThreadPoolBeginThread(
        [](void* argument) -> unsigned {
            auto* state = static_cast<std::pair<Gate*, std::atomic<int>*>*>(argument);
            state->first->Pass();
            ++*state->second;
            return 0;
        },
        &state, &ignored, &worker);
    ASSERT_NE(worker, nullptr);
    ResumeThread(thread);
    // The release runs on a second thread because it blocks until the worker's work is done;
    // called here, it would never reach the line that opens the gate.
    HANDLE releaser = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void*) -> unsigned {
            ZrThreadPoolRelease();
            return 0;
        },
        nullptr, 0, nullptr));
    // A time-out is the expected result: the release is still waiting for the work held at the
    // gate.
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
        // A pooled thread lives on after its work, so its own handle would not signal the end of
        // the work; the pool supplies the handle to wait on.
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
