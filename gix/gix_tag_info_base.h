// The host's base of every tag store handed to plug-ins: reference counting,
// the older interface's three setters, and the nine encoding variants of
// SetValue, which all end in one UTF-16 SetValue that the derived store
// supplies.
#pragma once

#include "gix/gix_tag_info.h"

class ZrGixTagInfo : public IGixTagInfo, public IHuxTagInfo {
public:
    // IHuxTagInfo's identifier gives the second base without a reference (that
    // interface has no Release); IGixTagInfo and IUnknown give the object.
    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    uint32_t GIX_CALL AddRef() override;
    uint32_t GIX_CALL Release() override;

    // Lengths in bytes; any negative length means a zero-terminated text.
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

    // The older interface's setters, also the program's own setters with a
    // zero-terminated ANSI name: ANSI, UTF-16 or UTF-8 value.
    uint32_t GIX_CALL SetValueA(const char* name, const char* value) override;
    uint32_t GIX_CALL SetValueW(const char* name, const wchar_t* value) override;
    uint32_t GIX_CALL SetValueU8(const char* name, const char* value) override;

    // Where every variant ends: zero-terminated UTF-16 name and value. Both
    // null means that the plug-in read the tags itself.
    virtual void SetValue(const wchar_t* name, const wchar_t* value) = 0;

protected:
    ZrGixTagInfo() = default;
    virtual ~ZrGixTagInfo() = default;
    ZrGixTagInfo(const ZrGixTagInfo&) = delete;
    ZrGixTagInfo& operator=(const ZrGixTagInfo&) = delete;

private:
    volatile LONG refCount = 1;
};
