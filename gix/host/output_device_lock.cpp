/*
 * Owns the one critical section behind the output-device lock, as a function-local static whose
 * constructor initializes it before the first caller can enter it.
 */
#include "gix/host/output_device_lock.h"

namespace {

struct OutputDeviceLock {
    OutputDeviceLock() { InitializeCriticalSection(&section); }
    ~OutputDeviceLock() { DeleteCriticalSection(&section); }
    CRITICAL_SECTION section;
};

}  // namespace

CRITICAL_SECTION* ZrOutputDeviceLock() {
    static OutputDeviceLock lock;  // made on first use, thread-safe
    return &lock.section;
}
