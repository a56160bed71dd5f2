#include "base/threads/thread_pool.h"

#include <process.h>

namespace {

// The process-wide pool and its reference count (-1: no pool), under
// processLock: shared while the pool is used, exclusive while it is created or
// detached. The pool is destroyed outside the lock.
SRWLOCK processLock = SRWLOCK_INIT;
LONG poolReferences = -1;
ZrThreadPool* processPool = nullptr;

class SharedProcessLock {
public:
    SharedProcessLock() { AcquireSRWLockShared(&processLock); }
    ~SharedProcessLock() { ReleaseSRWLockShared(&processLock); }
    SharedProcessLock(const SharedProcessLock&) = delete;
    SharedProcessLock& operator=(const SharedProcessLock&) = delete;
};

void DiscardMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

int IndexOf(ZrPoolWorker* const* list, int count, ZrPoolWorker* worker) {
    for (int i = 0; i < count; ++i)
        if (list[i] == worker)
            return i;
    return -1;
}

void RemoveAt(ZrPoolWorker** list, int& count, int index) {
    for (int i = index; i + 1 < count; ++i)
        list[i] = list[i + 1];
    --count;
}

HANDLE BeginPlainThread(ZrThreadFunction work, void* workArgument, DWORD* outThreadId,
                        ZrPoolWorker** outWorker) {
    unsigned id = 0;
    HANDLE thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, work, workArgument, CREATE_SUSPENDED, &id));
    if (outThreadId)
        *outThreadId = id;
    if (outWorker)
        *outWorker = nullptr;
    return thread;
}

}  // namespace

std::atomic<DWORD> ZrThreadPool::idleTimeout{ZrPoolWorkerIdleTimeout};

unsigned __stdcall ZrPoolWorker::Main(void* self) {
    ZrPoolWorker* worker = static_cast<ZrPoolWorker*>(self);
    WaitForSingleObject(worker->startEvent, INFINITE);
    for (;;) {
        // The work is taken at the acknowledgement: a stop that comes while the
        // borrower still holds the worker suspended ends the thread only after
        // that work, which the borrower is owed.
        ZrThreadFunction work = worker->function;
        void* workArgument = worker->argument;
        if (!work || worker->stopRequested)
            return 0;
        // Acknowledge, then wait for the borrower's go (it suspends us between).
        ResetEvent(worker->startEvent);
        SetEvent(worker->doneEvent);
        WaitForSingleObject(worker->startEvent, INFINITE);
        ResetEvent(worker->startEvent);
        DiscardMessages();
        work(workArgument);
        worker->function = nullptr;
        worker->argument = nullptr;
        SetEvent(worker->doneEvent);
        if (worker->stopRequested)
            return 0;
        if (WaitForSingleObject(worker->startEvent, ZrThreadPool::idleTimeout) == WAIT_TIMEOUT) {
            worker->pool->Retire(worker);
            return 0;
        }
    }
}

ZrPoolWorker::ZrPoolWorker()
    : function(nullptr), argument(nullptr), stopRequested(false), thread(nullptr),
      startEvent(nullptr), doneEvent(nullptr), threadId(0), pool(nullptr) {}

ZrPoolWorker::~ZrPoolWorker() {
    Stop();
}

HANDLE ZrPoolWorker::Run(ZrThreadFunction work, void* workArgument, DWORD* outThreadId) {
    for (;;) {
        if (thread) {
            SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
            WaitForSingleObject(doneEvent, INFINITE);
        } else {
            if (!startEvent)
                startEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            else
                ResetEvent(startEvent);
            if (!doneEvent)
                doneEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            unsigned id = 0;
            if (startEvent && doneEvent)
                thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Main, this, 0, &id));
            if (!thread)
                return nullptr;
            threadId = id;
        }
        function = work;
        argument = workArgument;
        ResetEvent(doneEvent);
        SetEvent(startEvent);
        HANDLE handles[2] = {thread, doneEvent};
        DWORD which = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0 + 1) {
            ResetEvent(doneEvent);
            if (outThreadId)
                *outThreadId = threadId;
            SuspendThread(thread);
            SetEvent(startEvent);
            return thread;
        }
        // The thread ended by itself (idle time-out) just before: start anew.
        if (pool)
            pool->RemoveRetired(this);
        CloseHandle(thread);
        thread = nullptr;
    }
}

bool ZrPoolWorker::Stop() {
    if (!thread)
        return true;
    if (GetCurrentThreadId() == threadId)
        return false;
    function = nullptr;
    stopRequested = true;
    SetEvent(startEvent);
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(startEvent);
    CloseHandle(doneEvent);
    function = nullptr;
    argument = nullptr;
    stopRequested = false;
    thread = nullptr;
    startEvent = nullptr;
    doneEvent = nullptr;
    threadId = 0;
    return true;
}

ZrThreadPool::ZrThreadPool() : freeCount(0), retiredCount(0) {
    InitializeCriticalSection(&lock);
    for (int i = 0; i < ZrThreadPoolSize; ++i) {
        workers[i].pool = this;
        freeStack[freeCount++] = &workers[i];
        retired[i] = nullptr;
    }
}

ZrThreadPool::~ZrThreadPool() {
    for (int i = ZrThreadPoolSize - 1; i >= 0; --i)
        workers[i].Stop();
    DeleteCriticalSection(&lock);
}

void ZrThreadPool::Retire(ZrPoolWorker* worker) {
    EnterCriticalSection(&lock);
    if (retiredCount < ZrThreadPoolSize && IndexOf(retired, retiredCount, worker) < 0)
        retired[retiredCount++] = worker;
    LeaveCriticalSection(&lock);
}

void ZrThreadPool::RemoveRetired(ZrPoolWorker* worker) {
    EnterCriticalSection(&lock);
    int index = IndexOf(retired, retiredCount, worker);
    if (index >= 0)
        RemoveAt(retired, retiredCount, index);
    LeaveCriticalSection(&lock);
}

HANDLE ZrThreadPool::Acquire(ZrThreadFunction work, void* workArgument, DWORD* outThreadId,
                             ZrPoolWorker** outWorker) {
    EnterCriticalSection(&lock);
    // Workers whose threads ended while idle on the free stack are reset and
    // moved to the bottom, to be reused last. Retired workers still lent out
    // stay; the tidying stops at the second of those.
    int lentOut = 0;
    for (int i = retiredCount - 1; i >= 0; --i) {
        ZrPoolWorker* worker = retired[i];
        int onStack = IndexOf(freeStack, freeCount, worker);
        if (onStack < 0) {
            if (++lentOut == 2)
                break;
            continue;
        }
        RemoveAt(freeStack, freeCount, onStack);
        RemoveAt(retired, retiredCount, i);
        worker->Stop();
        for (int k = freeCount; k > 0; --k)
            freeStack[k] = freeStack[k - 1];
        freeStack[0] = worker;
        ++freeCount;
    }
    if (freeCount > 0) {
        ZrPoolWorker* worker = freeStack[--freeCount];
        LeaveCriticalSection(&lock);
        HANDLE thread = worker->Run(work, workArgument, outThreadId);
        if (!thread) {
            GiveBack(worker);
            worker = nullptr;
        }
        if (outWorker)
            *outWorker = worker;
        return thread;
    }
    LeaveCriticalSection(&lock);
    return BeginPlainThread(work, workArgument, outThreadId, outWorker);
}

void ZrThreadPool::GiveBack(ZrPoolWorker* worker) {
    // Only this pool's own workers; the check reads nothing through worker.
    if (!worker || worker < workers || worker >= workers + ZrThreadPoolSize)
        return;
    if (worker->thread)
        SetThreadPriority(worker->thread, THREAD_PRIORITY_IDLE);
    EnterCriticalSection(&lock);
    if (freeCount < ZrThreadPoolSize && IndexOf(freeStack, freeCount, worker) < 0)
        freeStack[freeCount++] = worker;
    LeaveCriticalSection(&lock);
}

void ZrThreadPoolAddRef() {
    AcquireSRWLockExclusive(&processLock);
    if (++poolReferences == 0)
        processPool = new ZrThreadPool();
    ReleaseSRWLockExclusive(&processLock);
}

void ZrThreadPoolRelease() {
    ZrThreadPool* detached = nullptr;
    AcquireSRWLockExclusive(&processLock);
    if (--poolReferences < 0) {
        detached = processPool;
        processPool = nullptr;
    }
    ReleaseSRWLockExclusive(&processLock);
    // Stopping the workers waits for the work they run, which may itself
    // begin or end threads: not under the lock.
    delete detached;
}

// Declared only for the tests (tests/base/threads/thread_pool_test_access.h).
ZrThreadPool* ZrThreadPoolGet() {
    SharedProcessLock lock;
    return processPool;
}

HANDLE ZrThreadPoolBeginThread(ZrThreadFunction work, void* workArgument, DWORD* outThreadId,
                               ZrPoolWorker** outWorker) {
    {
        SharedProcessLock lock;
        if (processPool)
            return processPool->Acquire(work, workArgument, outThreadId, outWorker);
    }
    return BeginPlainThread(work, workArgument, outThreadId, outWorker);
}

void ZrThreadPoolEndThread(HANDLE thread, ZrPoolWorker* worker) {
    if (!worker) {
        if (thread)
            CloseHandle(thread);
        return;
    }
    // A worker of a pool released meanwhile was stopped with it: nothing to do.
    SharedProcessLock lock;
    if (processPool)
        processPool->GiveBack(worker);
}

HANDLE ZrThreadPoolGetWaitHandle(HANDLE thread, ZrPoolWorker* worker) {
    return worker ? worker->doneEvent : thread;
}
