// The library's entry points: the host's one export and the loader's DllMain.
#include <windows.h>

#include <shlobj.h>

#include "gix/abi/gix_library_unload.h"
#include "gix/abi/gix_out_device.h"
#include "gix/abi/gix_unk_provider.h"
#include "plugins/zrwavout/wav_out_context.h"
#include "plugins/zrwavout/wav_out_module.h"

namespace {

HMODULE self = nullptr;

// The user's Music folder; the library's folder when there is none.
std::wstring DefaultFolder() {
    std::wstring folder;
    PWSTR music = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Music, 0, nullptr, &music)) && music)
        folder = music;
    CoTaskMemFree(music);
    return folder;
}

std::wstring LibraryPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    return path;
}

ZrWavRecipe ReadRecipe() {
    ZrWavRecipe recipe;
    const std::wstring library = LibraryPath();
    if (!library.empty())
        recipe.Read((library + L".recipe").c_str());
    return recipe;
}

std::wstring ChooseFolder(const ZrWavRecipe& recipe) {
    if (!recipe.folder.empty())
        return recipe.folder;
    std::wstring folder = DefaultFolder();
    if (folder.empty()) {
        const std::wstring library = LibraryPath();
        folder = library.substr(0, library.rfind(L'\\'));
    }
    return folder;
}

ZrWavOutContext& ZrWavOut() {
    // Made at the first call and ended when the library unloads; the host
    // keeps the library while any device of it lives.
    static const ZrWavRecipe recipe = ReadRecipe();
    static ZrWavOutContext context(recipe, ChooseFolder(recipe));
    return context;
}

}  // namespace

// Exported by name through zrwavout.def. The host provider is not used.
extern "C" HRESULT GIX_CALL gix_CreateInstance(const GUID* iid, void** out,
                                               IGixUnkProvider* /*host*/) {
    if (!out)
        return GixInvalidArg;
    *out = nullptr;
    if (!iid || !GixIsEqualId(*iid, IID_IGixOutDeviceModule))
        return GixNoInterface;
    *out = static_cast<IGixOutDeviceModule*>(new ZrWavOutModule(ZrWavOut()));
    return GixOk;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        ZrReleaseRuntimeOnUnload(reserved);
    }
    return TRUE;
}
