// The library's entry points: the host's one export and the loader's DllMain.
#include <windows.h>

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_library_unload.h"
#include "gix/abi/gix_unk_provider.h"
#include "plugins/zrmpc/mpc_decoder_module.h"

// Exported by name through zrmpc.def. The host provider is not used.
extern "C" HRESULT GIX_CALL gix_CreateInstance(const GUID* iid, void** out,
                                               IGixUnkProvider* /*host*/) {
    if (!out)
        return GixInvalidArg;
    *out = nullptr;
    if (!iid || !GixIsEqualId(*iid, IID_IGixDecoderModule))
        return GixNoInterface;
    *out = static_cast<IGixDecoderModule*>(new ZrMpcDecoderModule());
    return GixOk;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    else if (reason == DLL_PROCESS_DETACH)
        ZrReleaseRuntimeOnUnload(reserved);
    return TRUE;
}
