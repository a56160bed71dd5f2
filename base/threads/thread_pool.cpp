#include "base/threads/thread_pool.h"

#include <process.h>

namespace {

volatile LONG poolReferences = -1;
ZrThreadPool* volatile processPool = nullptr;
volatile DWORD idleTimeout = ZrPoolWorkerIdleTimeout;

void DiscardMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

unsigned __stdcall WorkerMain(void* parameter) {
    ZrPoolWorker* worker = static_cast<ZrPoolWorker*>(parameter);
    WaitForSingleObject(worker->startEvent, INFINITE);
    while (worker->function) {
        // Acknowledge, then wait for the borrower's go (it suspends us between).
        ResetEvent(worker->startEvent);
        SetEvent(worker->doneEvent);
        WaitForSingleObject(worker->startEvent, INFINITE);
        ResetEvent(worker->startEvent);
        DiscardMessages();
        worker->function(worker->argument);
        worker->function = nullptr;
        worker->argument = nullptr;
        SetEvent(worker->doneEvent);
        if (WaitForSingleObject(worker->startEvent, idleTimeout) == WAIT_TIMEOUT) {
            worker->pool->Retire(worker);
            return 0;
        }
    }
    return 0;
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

ZrPoolWorker::ZrPoolWorker()
    : function(nullptr), argument(nullptr), thread(nullptr), startEvent(nullptr),
      doneEvent(nullptr), threadId(0), pool(nullptr) {}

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
                thread =
                    reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WorkerMain, this, 0, &id));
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
    SetEvent(startEvent);
    SetThreadPriority(thread, THREAD_PRIORITY_NORMAL);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(startEvent);
    CloseHandle(doneEvent);
    function = nullptr;
    argument = nullptr;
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
    if (!worker)
        return;
    if (worker->thread)
        SetThreadPriority(worker->thread, THREAD_PRIORITY_IDLE);
    EnterCriticalSection(&lock);
    if (freeCount < ZrThreadPoolSize && IndexOf(freeStack, freeCount, worker) < 0)
        freeStack[freeCount++] = worker;
    LeaveCriticalSection(&lock);
}

void ZrThreadPoolAddRef() {
    if (InterlockedIncrement(&poolReferences) == 0)
        processPool = new ZrThreadPool();
}

void ZrThreadPoolRelease() {
    if (InterlockedDecrement(&poolReferences) < 0) {
        ZrThreadPool* pool = processPool;
        processPool = nullptr;
        delete pool;
    }
}

ZrThreadPool* ZrThreadPoolGet() {
    return processPool;
}

HANDLE ZrThreadPoolBeginThread(ZrThreadFunction work, void* workArgument, DWORD* outThreadId,
                               ZrPoolWorker** outWorker) {
    if (ZrThreadPool* pool = processPool)
        return pool->Acquire(work, workArgument, outThreadId, outWorker);
    return BeginPlainThread(work, workArgument, outThreadId, outWorker);
}

void ZrThreadPoolEndThread(HANDLE thread, ZrPoolWorker* worker) {
    if (worker) {
        if (worker->pool)
            worker->pool->GiveBack(worker);
    } else if (thread) {
        CloseHandle(thread);
    }
}

HANDLE ZrThreadPoolGetWaitHandle(HANDLE thread, ZrPoolWorker* worker) {
    return worker ? worker->doneEvent : thread;
}

void ZrThreadPoolSetIdleTimeoutForTests(DWORD milliseconds) {
    idleTimeout = milliseconds;
}
