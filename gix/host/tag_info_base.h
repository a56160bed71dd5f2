// The base of every object that receives a song's tags from plug-ins: the
// reference count, the older interface's tag setter, and the nine encoding
// variants of SetValue, which all end in SetValue(name, value) with UTF-16
// texts that the derived class supplies.
#pragma once

#include <atomic>

#include "gix/abi/gix_tag_info.h"

class ZrGixTagInfo : public IGixTagInfo, public IHuxTagInfo {
public:
    // IGixTagInfo and IUnknown give the object with one reference;
    // IHuxTagInfo gives the second base without one (it has no Release).
    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    uint32_t GIX_CALL AddRef() override;
    uint32_t GIX_CALL Release() override;

    uint32_t GIX_CALL SetValueAA(const char* name, int32_t nameBytes, const char* value,
                                 int32_t valueBytes) override;
    uint32_t GIX_CALL SetValueAW(const char* name, int32_t nameBytes, const wchar_t* value,
                                 int32_t valueBytes) override;
    uint32_t GIX_CALL SetValueAU8(const char* name, int32_t nameBytes, const char* value,
                                  int32_t valueBytes) override;
    uint32_t GIX_CALL SetValueWA(const wchar_t* name, int32_t nameBytes, const char* value,
                                 int32_t valueBytes) override;
    uint32_t GIX_CALL SetValueWW(const wchar_t* name, int32_t nameBytes, const wchar_t* value,
                                 int32_t valueBytes) override;
    uint32_t GIX_CALL SetValueWU8(const wchar_t* name, int32_t nameBytes, const char* value,
                                  int32_t valueBytes) override;
    uint32_t GIX_CALL SetValueU8A(const char* name, int32_t nameBytes, const char* value,
                                  int32_t valueBytes) override;
    uint32_t GIX_CALL SetValueU8W(const char* name, int32_t nameBytes, const wchar_t* value,
                                  int32_t valueBytes) override;
    uint32_t GIX_CALL SetValueU8U8(const char* name, int32_t nameBytes, const char* value,
                                   int32_t valueBytes) override;

    // Zero-terminated forms for the program's own readers.
    uint32_t GIX_CALL SetValueA(const char* name, const char* value) override;
    uint32_t GIX_CALL SetValueW(const char* name, const wchar_t* value) override;
    uint32_t GIX_CALL SetValueU8(const char* name, const char* value) override;

    // Every variant ends here. Both null: the plug-in read the tags itself
    // and the host's own reader is not to run.
    virtual uint32_t SetValue(const wchar_t* name, const wchar_t* value) = 0;

protected:
    ZrGixTagInfo() = default;
    ZrGixTagInfo(const ZrGixTagInfo&) = delete;
    ZrGixTagInfo& operator=(const ZrGixTagInfo&) = delete;
    virtual ~ZrGixTagInfo() = default;

private:
    std::atomic<LONG> refCount{1};
};
