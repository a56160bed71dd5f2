// Creating a plug-in's module of one kind through its gix_CreateInstance.
// Each returns the entry point's HRESULT; host is the plug-in record's provider.
#pragma once

#include "gix/abi/gix_converter.h"
#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_out_device.h"
#include "gix/abi/gix_player.h"
#include "gix/abi/gix_unarc.h"
#include "gix/abi/gix_unk_provider.h"

// Asks a plug-in's entry point for one kind of module, each function pairing an interface ID with
// the matching type of out. The cast to void** hides that type from the compiler, so the two must
// change together: a mismatched pair would still build, and later calls would go through the wrong
// vtable.
inline HRESULT ZrCreateDecoderModule(GixCreateInstanceProc createInstance, IGixUnkProvider* host,
                                     IGixDecoderModule** out) {
    return createInstance(&IID_IGixDecoderModule, reinterpret_cast<void**>(out), host);
}

inline HRESULT ZrCreateConverterModule(GixCreateInstanceProc createInstance, IGixUnkProvider* host,
                                       IGixConverterModule** out) {
    return createInstance(&IID_IGixConverterModule, reinterpret_cast<void**>(out), host);
}

inline HRESULT ZrCreateOutDeviceModule(GixCreateInstanceProc createInstance, IGixUnkProvider* host,
                                       IGixOutDeviceModule** out) {
    // *out is not cleared beforehand, so after a failed HRESULT it holds whatever the caller or
    // the entry point left there.
    return createInstance(&IID_IGixOutDeviceModule, reinterpret_cast<void**>(out), host);
}

inline HRESULT ZrCreatePlayerModule(GixCreateInstanceProc createInstance, IGixUnkProvider* host,
                                    IGixPlayerModule** out) {
    return createInstance(&IID_IGixPlayerModule, reinterpret_cast<void**>(out), host);
}

inline HRESULT ZrCreateUnArcModule(GixCreateInstanceProc createInstance, IGixUnkProvider* host,
                                   IGixUnArcModule** out) {
    // The entry point takes out before host, the reverse of this function's parameters.
    return createInstance(&IID_IGixUnArcModule, reinterpret_cast<void**>(out), host);
}
