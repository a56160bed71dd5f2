// The host's service interface handed to every plug-in, and the one entry
// point a plug-in library exports.
#pragma once

#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

struct IGixUnkProvider : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixUnkProvider;
    // 3: 1 when *out holds a new object (one reference, the caller's), else 0;
    // *out is cleared first, a null out gives 0. By iid:
    //   IGixConfig: p1 = GUID naming the store (null: the plug-in's own), p2 =
    //     optional i32 that receives 0; the same store on every call.
    //   IGixFile with p1 = &CLSID_GixLocalFile: p2 = UTF-16 path, opened for
    //     shared reading.
    //   IGixFile with p1 = &CLSID_GixMemoryFile: p2 = buffer, p3 = the
    //     buffer's size in bytes itself (a pointer-sized argument carries any
    //     size a process can hold), p4 = name; all non-null, so an empty
    //     buffer gives 0; the buffer must outlive the file.
    //   IGixDecoder (decoder plug-ins): p1 = GixOpenRequest or null, p2 =
    //     IGixFile, p3 = IGixFolder or null; returns the number of songs.
    virtual uint32_t GIX_CALL CreateInstance(const GUID* iid, void* p1, void* p2, void* p3,
                                             void* p4, void** out) = 0;
};

// gix_CreateInstance(iid, out, host): 0 after storing a new module of the kind
// iid names (one reference); E_NOINTERFACE with *out null when the library has
// none. host stays valid while the module lives; a plug-in may ignore it.
typedef HRESULT(GIX_CALL* GixCreateInstanceProc)(const GUID* iid, void** out,
                                                 IGixUnkProvider* host);

// Name of the export that a host looks up.
#define GIX_CREATE_INSTANCE_NAME "gix_CreateInstance"
