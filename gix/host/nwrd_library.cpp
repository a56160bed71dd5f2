/*
 * Holds one process-wide record of the module, its factory and the engine made from it. The first
 * need fills the record, later calls return the same engine, and unloading deletes the record, so
 * a later need starts afresh.
 */
#include "gix/host/nwrd_library.h"

#include <windows.h>

#include <atomic>

#include "base/files/program_library.h"
#include "base/settings/app_init.h"
#include "base/threads/scope_guards.h"

namespace {

struct NwrdLibrary {
    HMODULE module = nullptr;
    ZrCreateNwrd create = nullptr;
    std::atomic<ZrNwrdEngine*> engine{nullptr};
};
NwrdLibrary* library = nullptr;

}  // namespace

ZrNwrdEngine* ZrNwrdLoadedEngine() {
    return library ? library->engine.load() : nullptr;
}

ZrNwrdEngine* ZrNwrdNeedEngine() {
    if (ZrNwrdEngine* engine = ZrNwrdLoadedEngine())
        return engine;
    if (!library)
        library = new NwrdLibrary();
    // A module without an engine means the factory already answered null.
    if (library->module)
        return nullptr;
    {
        // A missing or broken library shows no system box.
        ZrErrorModeGuard quiet;
        library->module = ZrLoadFolderLibrary(ZrProgramFolder, L"zrnwdll.dll");
    }
    if (!library->module)
        return nullptr;
    library->create = reinterpret_cast<ZrCreateNwrd>(
        reinterpret_cast<void*>(GetProcAddress(library->module, "CreateNWRD")));
    if (!library->create) {
        FreeLibrary(library->module);
        // Cleared so that the next need tries the load again instead of taking this for a refusal.
        library->module = nullptr;
        return nullptr;
    }
    library->engine = library->create(1);
    return library->engine.load();
}

void ZrUnloadNwrdLibrary() {
    if (!library)
        return;
    // The engine goes first, because its code lives in the library freed below.
    if (ZrNwrdEngine* engine = library->engine.exchange(nullptr))
        engine->Release();
    if (library->module)
        FreeLibrary(library->module);
    delete library;
    library = nullptr;
}
