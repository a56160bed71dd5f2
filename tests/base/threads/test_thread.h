#pragma once
#include <functional>

#include "base/threads/thread_pool.h"
#include "base/threads/zr_thread.h"

// A ZrThread that runs a test's lambda and shows its fields to the test.
class TestThread : public ZrThread {
public:
    explicit TestThread(std::function<void(TestThread&)> body, bool pausable = false)
        : ZrThread(pausable), body(std::move(body)) {}
    ~TestThread() override {
        Terminate();
        Wait(INFINITE);
    }
    void ThreadProc() override { body(*this); }

    bool Terminated() const { return terminated; }
    ZrPoolWorker* Worker() const { return worker; }
    HANDLE Handle() const { return thread; }
    DWORD Id() const { return threadId; }
    unsigned PriorityIndex() const { return priority; }

private:
    std::function<void(TestThread&)> body;
};

// Owns one reference on the process-wide pool for a test.
struct PoolReference {
    PoolReference() { ZrThreadPoolAddRef(); }
    ~PoolReference() { ZrThreadPoolRelease(); }
};

// A manual-reset event that a test sets to let its threads finish.
struct Gate {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Gate() { CloseHandle(event); }
    void Open() { SetEvent(event); }
    void Pass() const { WaitForSingleObject(event, INFINITE); }
};
