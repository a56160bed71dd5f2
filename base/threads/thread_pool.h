#pragma once
#include <windows.h>

#include <atomic>

class ZrThreadPool;
class ZrThreadPoolTestAccess;

// The work a pooled worker runs: the same shape as a _beginthreadex routine.
typedef unsigned(__stdcall* ZrThreadFunction)(void* argument);

// One reusable worker thread of the pool. A borrowed worker behaves like a
// thread created suspended: the borrower resumes it and waits on the handle
// that ZrThreadPoolGetWaitHandle gives.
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

private:
    friend class ZrThreadPool;
    friend class ZrThreadPoolTestAccess;
    friend HANDLE ZrThreadPoolGetWaitHandle(HANDLE thread, ZrPoolWorker* worker);

    static unsigned __stdcall Main(void* self);

    // Written by the borrower before it signals startEvent, cleared by the
    // worker's thread after the work has returned.
    std::atomic<ZrThreadFunction> function;
    std::atomic<void*> argument;
    std::atomic<bool> stopRequested;  // set by Stop: end the thread after the work it holds
    HANDLE thread;
    HANDLE startEvent;  // manual-reset: hand over work, or end the thread when no work is set
    HANDLE doneEvent;   // manual-reset: the work was taken, and again when it has returned
    DWORD threadId;
    ZrThreadPool* pool;
};

enum {
    ZrThreadPoolSize = 20
};

// How long an idle worker waits for new work before its thread ends.
enum : DWORD {
    ZrPoolWorkerIdleTimeout = 900000
};

// The process-wide pool of ZrThreadPoolSize workers.
//
// Threads and order:
// - ZrThreadPoolAddRef and ZrThreadPoolRelease may run on any thread; the
//   program takes its reference in the plug-in system's start-up (on the main
//   thread, after ZrAppInit) and gives it back in its shut-down, after the
//   string table is destroyed and before the last ZrAppDone.
// - ZrThreadPoolBeginThread may run on any thread at any time, also while the
//   last reference is released: it then either borrows from the pool before
//   the release detaches it, or makes a plain thread.
// - A borrower resumes the thread it got, waits on ZrThreadPoolGetWaitHandle
//   and ends with ZrThreadPoolEndThread, all on one thread of its choice, and
//   must do so before the last ZrThreadPoolRelease: the release stops every
//   worker (after the work it runs has returned), and a worker must not be
//   used after that.
// - Locks: the process lock (over the pool pointer and its reference count)
//   is held shared while a worker is borrowed or given back and exclusively
//   while the pool is created or detached, never while it is destroyed. The
//   pool's own lock guards only the free stack and the retired list and is
//   taken inside the process lock; neither is held while waiting for the work
//   of a worker.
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
    // Puts a worker of this pool whose work has returned back on top of the
    // free stack; any other pointer (null, another pool's worker) is ignored.
    void GiveBack(ZrPoolWorker* worker);

private:
    friend class ZrPoolWorker;
    friend class ZrThreadPoolTestAccess;

    // Called by an idle worker's own thread just before that thread ends.
    void Retire(ZrPoolWorker* worker);
    void RemoveRetired(ZrPoolWorker* worker);

    // ZrPoolWorkerIdleTimeout; only tests shorten it.
    static std::atomic<DWORD> idleTimeout;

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

// A suspended thread running work: from the pool while it exists, else a
// plain _beginthreadex thread (outWorker null). The caller resumes it.
HANDLE ZrThreadPoolBeginThread(ZrThreadFunction work, void* workArgument, DWORD* outThreadId,
                               ZrPoolWorker** outWorker);
// Gives a worker back to the process-wide pool (nothing when that pool was
// released meanwhile), or closes a plain thread's handle.
void ZrThreadPoolEndThread(HANDLE thread, ZrPoolWorker* worker);
// What to wait on for the end of the work: the worker's done event or the thread.
HANDLE ZrThreadPoolGetWaitHandle(HANDLE thread, ZrPoolWorker* worker);
