/*
 * Keeps a wrapper's reference count and update-pending word, and ties its lifetime to the
 * live-wrapper list of its record.
 */
#include "gix/host/plugin_wrapper.h"

#include "gix/host/plugin_record.h"

IZrGixWrapper::IZrGixWrapper(ZrGix* owner, bool runner) : viaRunner(runner ? 1 : 0), record(owner) {
    if (!runner)
        record->AddLiveWrapper(this, true);
}

IZrGixWrapper::~IZrGixWrapper() {
    record->RemoveLiveWrapper(this, viaRunner == 0);
}

uint32_t IZrGixWrapper::RequestConfigUpdate() {
    updatePending = true;
    return 0;
}

bool IZrGixWrapper::TakeConfigUpdate() {
    return updatePending.exchange(false);
}

uint32_t IZrGixWrapper::AddRef() {
    return static_cast<uint32_t>(++refCount);
}

bool IZrGixWrapper::TryAddRef() {
    LONG count = refCount.load();
    while (count > 0) {
        // A failed exchange reloads count, so a count that fell to 0 meanwhile ends the loop
        // instead of being raised to 1.
        if (refCount.compare_exchange_weak(count, count + 1))
            return true;
    }
    return false;
}

uint32_t IZrGixWrapper::Release() {
    const LONG count = --refCount;
    if (count == 0)
        delete this;
    return static_cast<uint32_t>(count);
}
