// Slots 0 to 2 for an object that implements one gix interface: a vtable
// pointer, then the 32-bit reference count. Header-only, so a plug-in that
// builds with the interface headers alone can use it.
#pragma once

#include <atomic>

#include "gix/abi/gix_unknown.h"

template <class Interface>
class ZrGixUnknownImpl : public Interface {
public:
    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override {
        if (!out)
            return GixInvalidArg;
        if (iid && (GixIsEqualId(*iid, Interface::kIid) || GixIsEqualId(*iid, IID_IGixUnknown))) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return GixOk;
        }
        *out = nullptr;
        return GixNoInterface;
    }

    uint32_t GIX_CALL AddRef() override { return static_cast<uint32_t>(++refCount); }

    uint32_t GIX_CALL Release() override {
        LONG count = --refCount;
        if (count == 0)
            delete this;
        return static_cast<uint32_t>(count);
    }

protected:
    ZrGixUnknownImpl() = default;
    ZrGixUnknownImpl(const ZrGixUnknownImpl&) = delete;
    ZrGixUnknownImpl& operator=(const ZrGixUnknownImpl&) = delete;
    // Placed after the interface's last slot; reached only through Release.
    virtual ~ZrGixUnknownImpl() = default;

private:
    // A new object belongs to its creator. Lock-free, so it is the plain
    // 32-bit count that follows the vtable pointer.
    std::atomic<LONG> refCount{1};
    static_assert(sizeof(std::atomic<LONG>) == sizeof(LONG) &&
                  std::atomic<LONG>::is_always_lock_free);
};
