// The library's entry points: the host's one export and the loader's DllMain.
#include <windows.h>

#include "GIX_DECODER_HEADER"
#include "plugins/zrmpc/mpc_decoder_module.h"

extern "C" HRESULT gix_CreateInstance(const GUID* iid, void** out, IGixUnkProvider* /*host*/) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!iid || !IsEqualGUID(*iid, IID_IGixDecoderModule)) return E_NOINTERFACE;
  *out = static_cast<IGixDecoderModule*>(new ZrMpcDecoderModule());
  return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
