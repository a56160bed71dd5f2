// Converter plug-ins: turn a file into another file (such as a Standard MIDI
// File made from a MIDI variant) and report its tags.
#pragma once

#include "gix/gix_ids.h"
#include "gix/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixConverter;
struct IGixFile;
struct IGixFolder;
struct IGixTagInfo;

struct IGixConverterModule : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixConverterModule;
    // 3: the kind's own module-information record.
    virtual uint32_t GIX_CALL GetModuleInfo(const void** info) = 0;
    // 4: non-zero with a converter for file; outputFolder is a temporary folder
    // the host created for the results.
    virtual uint32_t GIX_CALL Open(IGixFile* file, IGixFolder* folder, const wchar_t* outputFolder,
                                   IGixConverter** out) = 0;
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;  // 5
    virtual uint32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                          int64_t intValue, double floatValue,
                                          const wchar_t* strValue) = 0;  // 6
};

struct IGixConverter : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixConverter;
    // 3: non-zero on success; with out null only the tags are written.
    virtual uint32_t GIX_CALL Convert(IGixFile** out, IGixTagInfo* tags, uint32_t flags) = 0;
    virtual uint32_t GIX_CALL UpdateConfig(void* reserved) = 0;  // 4
};
