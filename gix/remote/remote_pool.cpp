/*
 * Keeps idle runner connections for reuse, one slot per channel kind. A client enters through
 * ZrRemotePoolPut and leaves through ZrRemotePoolTake, and while it is in a slot the pool owns it.
 * The spin lock guards just the slot list; calls to a runner and deletions happen after it is
 * dropped, so a slow runner does not hold up other threads.
 */
#include "gix/remote/remote_pool.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "gix/remote/remote_channel.h"

namespace {

struct PoolEntry {
    ZrRemoteClientBase* object;
    GUID kind;
};

// -1 when free; a taker increments it and owns the lock when it was -1.
std::atomic<LONG> poolLock{-1};
std::vector<PoolEntry>* entries = nullptr;

void TakeLock() {
    for (;;) {
        // With the lock held the count is 0: a waiter reads 0, makes it 1, takes its own step back
        // and yields. The lock cannot be taken twice by one thread.
        const LONG before = poolLock.fetch_add(1);
        if (before == -1)
            return;
        poolLock.fetch_sub(1);
        Sleep(0);
    }
}

void DropLock() {
    poolLock.fetch_sub(1);
}

bool SameKind(const GUID& a, const GUID& b) {
    return memcmp(&a, &b, sizeof(GUID)) == 0;
}

}  // namespace

ZrRemoteClientBase* ZrRemotePoolTake(const GUID& kind) {
    ZrRemoteClientBase* found = nullptr;
    TakeLock();
    if (entries) {
        for (PoolEntry& entry : *entries) {
            if (entry.object && SameKind(entry.kind, kind)) {
                found = entry.object;
                // The emptied slot keeps its kind, so a later put of that kind fills it again
                // instead of adding an entry.
                entry.object = nullptr;
                break;
            }
        }
    }
    DropLock();
    if (!found)
        return nullptr;
    if (found->Header() && found->Header()->closed == 0)
        found->Call(ZrRemoteIdleCommand, 1, 0, 0);
    // Tested after the idle command, since the runner may have ended before or during that call.
    const bool usable = found->IsAlive() && found->Header()->closed == 0 && found->PeerProcess() &&
                        WaitForSingleObject(found->PeerProcess(), 0) != WAIT_OBJECT_0;
    if (!usable) {
        delete found;
        return nullptr;
    }
    // Pooled objects have a count of 0; this gives the taker its one reference.
    found->AddRefChannel();
    return found;
}

void ZrRemotePoolPut(ZrRemoteClientBase* object) {
    if (!object)
        return;
    ZrRemoteClientBase* replaced = nullptr;
    TakeLock();
    if (!entries)
        entries = new std::vector<PoolEntry>;
    bool placed = false;
    for (PoolEntry& entry : *entries) {
        if (SameKind(entry.kind, object->Kind())) {
            replaced = entry.object;
            entry.object = object;
            placed = true;
            break;
        }
    }
    if (!placed)
        entries->push_back({object, object->Kind()});
    DropLock();
    // Deleted outside the lock: a destructor talks to its runner.
    delete replaced;
}

void ZrShutdownRemotePool() {
    // The list is detached under the lock and emptied outside it. A put that comes later starts a
    // new list.
    TakeLock();
    std::vector<PoolEntry>* taken = entries;
    entries = nullptr;
    DropLock();
    if (!taken)
        return;
    for (PoolEntry& entry : *taken)
        delete entry.object;
    delete taken;
}

int ZrRemotePoolCount() {
    int count = 0;
    TakeLock();
    if (entries) {
        for (const PoolEntry& entry : *entries)
            count += entry.object ? 1 : 0;
    }
    DropLock();
    return count;
}
