// Asking a host for its services: a plug-in's settings store, another
// plug-in's decoder, and files by path or over memory. Each comes in two
// forms: with the provider itself, or with any object, which is asked for
// IGixUnkProvider (0 and nothing when it has none).
#pragma once

#include "gix/abi/gix_config.h"
#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_null_config.h"
#include "gix/abi/gix_unk_provider.h"

namespace gix_host_services_detail {

// Calls use(provider) with object's provider, or returns fallback without one.
template <class Use>
uint32_t WithProvider(IGixUnknown* object, uint32_t fallback, Use use) {
    IGixUnkProvider* provider = nullptr;
    if (!object ||
        object->QueryInterface(&IID_IGixUnkProvider, reinterpret_cast<void**>(&provider)) !=
            GixOk ||
        !provider) {
        return fallback;
    }
    uint32_t result = use(provider);
    provider->Release();
    return result;
}

}  // namespace gix_host_services_detail

// The settings store named by guid (null: the plug-in's own). *out always
// receives a usable store: a ZrGixNullConfig with *status -1 when the host
// gave none; *status 0 tells that it is the plug-in's real store. Returns the
// provider's result, 1 when it gave no store.
inline uint32_t ZrGetGixConfig(IGixUnkProvider* provider, const GUID* guid, int32_t* status,
                               IGixConfig** out) {
    if (status)
        *status = -1;
    *out = nullptr;
    uint32_t result = provider->CreateInstance(&IID_IGixConfig, const_cast<GUID*>(guid), status,
                                               nullptr, nullptr, reinterpret_cast<void**>(out));
    if (!*out) {
        *out = new ZrGixNullConfig;
        if (status)
            *status = -1;
        return 1;
    }
    return result;
}

// As above; an object without a provider gives a ZrGixNullConfig, *status -1 and 0.
inline uint32_t ZrGetGixConfig(IGixUnknown* object, const GUID* guid, int32_t* status,
                               IGixConfig** out) {
    *out = nullptr;
    uint32_t result =
        gix_host_services_detail::WithProvider(object, 0, [&](IGixUnkProvider* provider) {
            return ZrGetGixConfig(provider, guid, status, out);
        });
    if (!*out) {
        *out = new ZrGixNullConfig;
        if (status)
            *status = -1;
    }
    return result;
}

// Another plug-in's decoder opened on file; the number of songs, 0 on failure.
inline uint32_t ZrGetGixDecoder(IGixUnkProvider* provider, const GixOpenRequest* request,
                                IGixFile* file, IGixFolder* folder, IGixDecoder** out) {
    *out = nullptr;
    return provider->CreateInstance(&IID_IGixDecoder, const_cast<GixOpenRequest*>(request), file,
                                    folder, nullptr, reinterpret_cast<void**>(out));
}

inline uint32_t ZrGetGixDecoder(IGixUnknown* object, const GixOpenRequest* request, IGixFile* file,
                                IGixFolder* folder, IGixDecoder** out) {
    *out = nullptr;
    return gix_host_services_detail::WithProvider(object, 0, [&](IGixUnkProvider* provider) {
        return ZrGetGixDecoder(provider, request, file, folder, out);
    });
}

// A file on disk opened for shared reading; 1 or 0.
inline uint32_t ZrGetGixLocalFile(IGixUnkProvider* provider, const wchar_t* path, IGixFile** out) {
    *out = nullptr;
    return provider->CreateInstance(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixLocalFile),
                                    const_cast<wchar_t*>(path), nullptr, nullptr,
                                    reinterpret_cast<void**>(out));
}

inline uint32_t ZrGetGixLocalFile(IGixUnknown* object, const wchar_t* path, IGixFile** out) {
    *out = nullptr;
    return gix_host_services_detail::WithProvider(object, 0, [&](IGixUnkProvider* provider) {
        return ZrGetGixLocalFile(provider, path, out);
    });
}

// A file reading buffer without copying it (the buffer must outlive the
// file); name must not be null. 1 or 0. The size reaches the provider by
// value, as the pointer-sized argument p3.
inline uint32_t ZrGetGixMemoryFile(IGixUnkProvider* provider, const void* buffer, uint64_t size,
                                   const wchar_t* name, IGixFile** out) {
    *out = nullptr;
    return provider->CreateInstance(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixMemoryFile),
                                    const_cast<void*>(buffer),
                                    reinterpret_cast<void*>(static_cast<uintptr_t>(size)),
                                    const_cast<wchar_t*>(name), reinterpret_cast<void**>(out));
}

inline uint32_t ZrGetGixMemoryFile(IGixUnknown* object, const void* buffer, uint64_t size,
                                   const wchar_t* name, IGixFile** out) {
    *out = nullptr;
    return gix_host_services_detail::WithProvider(object, 0, [&](IGixUnkProvider* provider) {
        return ZrGetGixMemoryFile(provider, buffer, size, name, out);
    });
}
