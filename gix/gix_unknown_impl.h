// Slots 0 to 2 for an object that implements one gix interface: a vtable
// pointer, then the 32-bit reference count. Header-only, so a plug-in that
// builds with the interface headers alone can use it.
#pragma once

#include "gix/gix_unknown.h"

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

    uint32_t GIX_CALL AddRef() override {
        return static_cast<uint32_t>(InterlockedIncrement(&refCount_));
    }

    uint32_t GIX_CALL Release() override {
        LONG count = InterlockedDecrement(&refCount_);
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
    volatile LONG refCount_ = 1;  // a new object belongs to its creator
};
