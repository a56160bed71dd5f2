// The output-device lock of the whole program. Every call into an opened
// output device (except its blocking Wait, which the play thread makes
// without any lock), the listing of a device plug-in's devices, each probing
// Open, and every copy of the current device record happen under it.
//
// Lock order of the sound path: a play thread's lock, then its decode-ahead
// thread's lock, then this lock; nothing is taken while it is held.
//
// It is the lock of the output-device plug-in manager; the manager takes this
// same critical section, so that it exists before and after the manager.
#pragma once
#include <windows.h>

CRITICAL_SECTION* ZrOutputDeviceLock();

// Holds the output-device lock for a scope.
class ZrOutputDeviceGuard {
public:
    ZrOutputDeviceGuard() { EnterCriticalSection(ZrOutputDeviceLock()); }
    ~ZrOutputDeviceGuard() { LeaveCriticalSection(ZrOutputDeviceLock()); }
    ZrOutputDeviceGuard(const ZrOutputDeviceGuard&) = delete;
    ZrOutputDeviceGuard& operator=(const ZrOutputDeviceGuard&) = delete;
};
