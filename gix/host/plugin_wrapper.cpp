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

uint32_t IZrGixWrapper::Release() {
    const LONG count = --refCount;
    if (count == 0)
        delete this;
    return static_cast<uint32_t>(count);
}
