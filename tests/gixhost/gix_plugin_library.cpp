/*
 * Loads a plug-in library, finds its creation function and keeps the decoder module that function
 * makes. Each failing step records its error text and leaves the object unloaded, and a new Load
 * first drops what the previous one held.
 */
#include "tests/gixhost/gix_plugin_library.h"

#include "gix/abi/gix_module_factory.h"
#include "gix/abi/gix_unk_provider.h"

ZrTestPluginLibrary::~ZrTestPluginLibrary() {
    Unload();
}

bool ZrTestPluginLibrary::Load(const std::wstring& path) {
    Unload();
    library = LoadLibraryW(path.c_str());
    if (!library) {
        error = L"cannot load " + path + L" (error " + std::to_wstring(GetLastError()) + L")";
        return false;
    }
    auto create = reinterpret_cast<GixCreateInstanceProc>(
        reinterpret_cast<void*>(GetProcAddress(library, GIX_CREATE_INSTANCE_NAME)));
    if (!create) {
        error = path + L" has no gix_CreateInstance";
        Unload();
        return false;
    }
    if (ZrCreateDecoderModule(create, nullptr, &decoderModule) != GixOk || !decoderModule) {
        // Cleared so that Unload does not call Release on whatever a failed creation left here.
        decoderModule = nullptr;
        error = path + L" has no decoder module";
        Unload();
        return false;
    }
    return true;
}

void ZrTestPluginLibrary::Unload() {
    // The module's code lies in the library, so its Release must run before FreeLibrary.
    if (decoderModule)
        decoderModule->Release();
    decoderModule = nullptr;
    if (library)
        FreeLibrary(library);
    library = nullptr;
}
