#pragma once
#include <windows.h>

#include <atomic>

class ZrPoolWorker;

// Base of every long-lived thread of the program. The thread runs on a worker
// borrowed from the process-wide pool while it exists, else on a thread of its
// own.
//
// Rule for derived classes: the destructor first calls Terminate, wakes the
// thread through its own events where it may be blocked and calls Wait
// (INFINITE), before it frees anything ThreadProc uses. ThreadProc polls
// terminated at its safe points and returns when it is set.
//
// Pause protocol (pausable threads only), lock order: a controller takes the
// pause lock, then the run lock; the thread holds the run lock while it runs
// and hands it over only inside CheckPause.
class ZrThread {
public:
    explicit ZrThread(bool pausable = false);
    virtual void ThreadProc() = 0;
    virtual ~ZrThread();
    ZrThread(const ZrThread&) = delete;
    ZrThread& operator=(const ZrThread&) = delete;

    // Runs ThreadProc once; later calls do nothing. A pausable thread's
    // ThreadProc already holds the run lock when Start returns.
    void Start();
    // Sets the terminate flag and starts a thread that never ran, so that its
    // ThreadProc can see the flag and return.
    void Terminate();
    // Starts the thread if needed and waits for the end of ThreadProc; the
    // wait result, 0 when there is nothing to wait on.
    DWORD Wait(DWORD milliseconds);
    // 0..6: idle, lowest, below normal, normal, above normal, highest, time
    // critical. Larger indexes are ignored.
    void SetPriority(unsigned index);

    bool IsPauseRequested() const;
    // For ThreadProc: parks while a pause is requested; true when it parked.
    bool CheckPause();
    // For a controlling thread: returns once ThreadProc is parked in CheckPause
    // (or has returned). event, when given, is set to wake a blocked thread.
    void Pause(HANDLE event = nullptr);
    // Undoes Pause: event, when given, is reset first.
    void Resume(HANDLE event = nullptr);

    static int PriorityValue(unsigned index);

protected:
    HANDLE thread;
    DWORD threadId;
    ZrPoolWorker* worker;
    std::atomic<LONG> pauseCounter;  // -2 not pausable, -1 running, 0.. pauses requested
    CRITICAL_SECTION runLock;
    CRITICAL_SECTION pauseLock;
    HANDLE startEvent;
    unsigned priority;
    std::atomic<bool> terminated;

private:
    bool IsPausable() const { return pauseCounter != -2; }
    static unsigned __stdcall Entry(void* self);
};
