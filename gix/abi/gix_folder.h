// The folder or archive folder that holds a file.
#pragma once

#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

struct IGixFile;

struct IGixFolder : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixFolder;
    // 3: bytes the folder's name needs ("C:" reads "C$"), copied when it fits;
    // 0 and an empty text when it has none.
    virtual uint32_t GIX_CALL GetName(wchar_t* buffer, uint32_t bytes) = 0;
    // 4: bytes the name of entry index (at most 8191) needs, copied when it
    // fits; 0 when there is none. depth counts the '/' the name may hold; an
    // archive is listed with a trailing '>'.
    virtual uint32_t GIX_CALL EnumEntries(uint32_t index, wchar_t* buffer, uint32_t bytes,
                                          uint32_t depth) = 0;
    // 5, 6: open by a name relative to the folder ("../" allowed up to the
    // root of the path); 1 or 0.
    virtual uint32_t GIX_CALL OpenFile(const wchar_t* name, IGixFile** out) = 0;
    virtual uint32_t GIX_CALL OpenFolder(const wchar_t* name, IGixFolder** out) = 0;
};
