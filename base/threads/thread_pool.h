#pragma once
#include <windows.h>

class ZrThreadPool;

// The work a pooled worker runs: the same shape as a _beginthreadex routine.
typedef unsigned(__stdcall* ZrThreadFunction)(void* argument);

// One reusable worker thread of the pool. A borrowed worker behaves like a
// thread created suspended: the borrower resumes it and waits on doneEvent.
class ZrPoolWorker {
public:
    ZrPoolWorker();
    ~ZrPoolWorker();
    ZrPoolWorker(const ZrPoolWorker&) = delete;
    ZrPoolWorker& operator=(const ZrPoolWorker&) = delete;

    // Hands the worker its work and returns its thread handle, suspended;
    // a worker whose thread has ended meanwhile gets a new thread. Null when
    // no thread can be created.
    HANDLE Run(ZrThreadFunction work, void* workArgument, DWORD* outThreadId);
    // Ends the worker's thread (after the work it is running returns) and
    // clears every field but the pool. False, changing nothing, when called
    // on the worker's own thread.
    bool Stop();

    ZrThreadFunction volatile function;
    void* volatile argument;
    HANDLE thread;
    HANDLE startEvent;  // manual-reset: hand over work, or end the thread when no work is set
    HANDLE doneEvent;   // manual-reset: the work was taken, and again when it has returned
    DWORD threadId;
    ZrThreadPool* pool;
};

enum {
    ZrThreadPoolSize = 20
};

// The process-wide pool. Its lock guards only the free stack and the retired
// list and is never held while waiting for a worker's work.
class ZrThreadPool {
public:
    ZrThreadPool();
    ~ZrThreadPool();
    ZrThreadPool(const ZrThreadPool&) = delete;
    ZrThreadPool& operator=(const ZrThreadPool&) = delete;

    // A suspended thread running work: a pooled worker (reported in outWorker)
    // or, with every worker lent out, a plain thread (outWorker null).
    HANDLE Acquire(ZrThreadFunction work, void* workArgument, DWORD* outThreadId,
                   ZrPoolWorker** outWorker);
    // Puts a worker whose work has returned back on top of the free stack.
    void GiveBack(ZrPoolWorker* worker);

    // Called by an idle worker's own thread just before that thread ends.
    void Retire(ZrPoolWorker* worker);
    void RemoveRetired(ZrPoolWorker* worker);

    CRITICAL_SECTION lock;
    ZrPoolWorker workers[ZrThreadPoolSize];
    ZrPoolWorker* freeStack[ZrThreadPoolSize];
    int freeCount;
    ZrPoolWorker* retired[ZrThreadPoolSize];
    int retiredCount;
};

// Reference-counted life of the process-wide pool: the first AddRef creates
// it, the release that drops the last reference stops every worker.
void ZrThreadPoolAddRef();
void ZrThreadPoolRelease();
// The pool while it exists, else null.
ZrThreadPool* ZrThreadPoolGet();

// A suspended thread running work: from the pool while it exists, else a
// plain _beginthreadex thread (outWorker null). The caller resumes it.
HANDLE ZrThreadPoolBeginThread(ZrThreadFunction work, void* workArgument, DWORD* outThreadId,
                               ZrPoolWorker** outWorker);
// Gives a worker back, or closes a plain thread's handle.
void ZrThreadPoolEndThread(HANDLE thread, ZrPoolWorker* worker);
// What to wait on for the end of the work: the worker's done event or the thread.
HANDLE ZrThreadPoolGetWaitHandle(HANDLE thread, ZrPoolWorker* worker);

// How long an idle worker waits for new work before its thread ends;
// 900,000 ms. Tests shorten it; the program never changes it.
enum : DWORD {
    ZrPoolWorkerIdleTimeout = 900000
};
void ZrThreadPoolSetIdleTimeoutForTests(DWORD milliseconds);
