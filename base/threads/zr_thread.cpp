/*
 * Runs a derived class's ThreadProc on a thread from the pool and lets other threads wait for it
 * or pause it. Entry holds runLock around a pausable ThreadProc, so a controller gets that lock
 * only while the work is parked in CheckPause or not running. Wait and Terminate go through Start
 * first.
 */
#include "base/threads/zr_thread.h"

#include "base/threads/thread_pool.h"

namespace {
const int priorityValues[7] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                               THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                               THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                               THREAD_PRIORITY_TIME_CRITICAL};
}

int ZrThread::PriorityValue(unsigned index) {
    return index < 7 ? priorityValues[index] : THREAD_PRIORITY_NORMAL;
}

ZrThread::ZrThread(bool pausable)
    : thread(nullptr), threadId(0), worker(nullptr), pauseCounter(pausable ? -1 : -2),
      startEvent(nullptr), priority(3), terminated(false) {
    if (pausable) {
        InitializeCriticalSection(&runLock);
        InitializeCriticalSection(&pauseLock);
    }
}

ZrThread::~ZrThread() {
    terminated = true;
    Start();
    // Entry still uses the object and runLock after ThreadProc returns, so the wait comes before
    // the locks are deleted.
    HANDLE wait = ZrThreadPoolGetWaitHandle(thread, worker);
    if (wait)
        WaitForSingleObject(wait, INFINITE);
    ZrThreadPoolEndThread(thread, worker);
    thread = nullptr;
    worker = nullptr;
    if (IsPausable()) {
        DeleteCriticalSection(&pauseLock);
        DeleteCriticalSection(&runLock);
    }
}

unsigned __stdcall ZrThread::Entry(void* self) {
    ZrThread* owner = static_cast<ZrThread*>(self);
    if (owner->IsPausable()) {
        EnterCriticalSection(&owner->runLock);
        // Signalled only once runLock is held, so a Pause made after Start returns cannot slip in
        // ahead of ThreadProc.
        SetEvent(owner->startEvent);
        owner->ThreadProc();
        LeaveCriticalSection(&owner->runLock);
    } else {
        owner->ThreadProc();
    }
    owner->terminated = true;
    return 0;
}

void ZrThread::Start() {
    if (thread)
        return;
    if (pauseCounter >= -1)
        startEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    thread = ZrThreadPoolBeginThread(Entry, this, &threadId, &worker);
    // thread stays null here, so a later Start tries again.
    if (!thread) {
        if (startEvent) {
            CloseHandle(startEvent);
            startEvent = nullptr;
        }
        return;
    }
    SetThreadPriority(thread, PriorityValue(priority));
    ResumeThread(thread);
    if (startEvent) {
        WaitForSingleObject(startEvent, INFINITE);
        CloseHandle(startEvent);
        startEvent = nullptr;
    }
}

void ZrThread::Terminate() {
    terminated = true;
    Start();
}

DWORD ZrThread::Wait(DWORD milliseconds) {
    Start();
    HANDLE wait = ZrThreadPoolGetWaitHandle(thread, worker);
    if (!wait)
        return 0;
    return WaitForSingleObject(wait, milliseconds);
}

void ZrThread::SetPriority(unsigned index) {
    if (index > 6)
        return;
    priority = index;
    if (thread)
        SetThreadPriority(thread, PriorityValue(index));
}

bool ZrThread::IsPauseRequested() const {
    return pauseCounter >= 0;
}

bool ZrThread::CheckPause() {
    if (pauseCounter < 0)
        return false;
    LeaveCriticalSection(&runLock);
    // The controller holds pauseLock until Resume, so the thread blocks here; retaking runLock at
    // once could shut out a controller still waiting for it.
    EnterCriticalSection(&pauseLock);
    EnterCriticalSection(&runLock);
    LeaveCriticalSection(&pauseLock);
    return true;
}

void ZrThread::Pause(HANDLE event) {
    if (!IsPausable())
        return;
    EnterCriticalSection(&pauseLock);
    // One Pause takes the count from -1 to 0, a nested one on the same thread to 1; CheckPause
    // parks from 0 up.
    ++pauseCounter;
    if (event)
        SetEvent(event);
    EnterCriticalSection(&runLock);
}

void ZrThread::Resume(HANDLE event) {
    if (!IsPausable())
        return;
    if (event)
        ResetEvent(event);
    // Lowered while both locks are still held; they belong to the thread that called Pause, so
    // Resume must run on that thread.
    --pauseCounter;
    LeaveCriticalSection(&pauseLock);
    LeaveCriticalSection(&runLock);
}
