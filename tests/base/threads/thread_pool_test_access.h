// Test-only access to the thread pool's internals: the process-wide pool, its
// free stack and retired list, a worker's thread, and a shorter idle time-out.
#pragma once

#include <windows.h>

#include "base/threads/thread_pool.h"

// The process-wide pool while it exists, else null. Defined beside the pool.
ZrThreadPool* ZrThreadPoolGet();

class ZrThreadPoolTestAccess {
public:
    static ZrPoolWorker* Worker(ZrThreadPool* pool, int index) { return &pool->workers[index]; }
    static HANDLE Thread(const ZrPoolWorker* worker) { return worker->thread; }

    // Snapshots taken under the pool's lock.
    template <typename Read>
    static auto Locked(ZrThreadPool* pool, Read read) {
        EnterCriticalSection(&pool->lock);
        auto value = read();
        LeaveCriticalSection(&pool->lock);
        return value;
    }
    static int FreeCount(ZrThreadPool* pool) {
        return Locked(pool, [pool] { return pool->freeCount; });
    }
    static ZrPoolWorker* FreeAt(ZrThreadPool* pool, int index) {
        return Locked(pool, [=] { return pool->freeStack[index]; });
    }
    static ZrPoolWorker* FreeTop(ZrThreadPool* pool) {
        return Locked(pool, [pool] {
            return pool->freeCount ? pool->freeStack[pool->freeCount - 1] : nullptr;
        });
    }
    static int RetiredCount(ZrThreadPool* pool) {
        return Locked(pool, [pool] { return pool->retiredCount; });
    }
    static ZrPoolWorker* RetiredAt(ZrThreadPool* pool, int index) {
        return Locked(pool, [=] { return pool->retired[index]; });
    }
    static bool IsRetired(ZrThreadPool* pool, ZrPoolWorker* worker) {
        return Locked(pool, [=] {
            for (int i = 0; i < pool->retiredCount; ++i)
                if (pool->retired[i] == worker)
                    return true;
            return false;
        });
    }

    static void SetIdleTimeout(DWORD milliseconds) { ZrThreadPool::idleTimeout = milliseconds; }
};

// Shortens the idle time-out of the pool's workers for a test.
struct IdleTimeout {
    explicit IdleTimeout(DWORD milliseconds) {
        ZrThreadPoolTestAccess::SetIdleTimeout(milliseconds);
    }
    ~IdleTimeout() { ZrThreadPoolTestAccess::SetIdleTimeout(ZrPoolWorkerIdleTimeout); }
};
