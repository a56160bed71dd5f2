#include "tests/gixhost/gix_plugin_library.h"

#include "gix/gix_module_factory.h"
#include "gix/gix_unk_provider.h"

GixPluginLibrary::~GixPluginLibrary() {
    Unload();
}

bool GixPluginLibrary::Load(const std::wstring& path) {
    Unload();
    library_ = LoadLibraryW(path.c_str());
    if (!library_) {
        error_ = L"cannot load " + path + L" (error " + std::to_wstring(GetLastError()) + L")";
        return false;
    }
    auto create = reinterpret_cast<GixCreateInstanceProc>(
        reinterpret_cast<void*>(GetProcAddress(library_, GIX_CREATE_INSTANCE_NAME)));
    if (!create) {
        error_ = path + L" has no gix_CreateInstance";
        Unload();
        return false;
    }
    if (ZrCreateDecoderModule(create, nullptr, &module_) != GixOk || !module_) {
        module_ = nullptr;
        error_ = path + L" has no decoder module";
        Unload();
        return false;
    }
    return true;
}

void GixPluginLibrary::Unload() {
    if (module_)
        module_->Release();
    module_ = nullptr;
    if (library_)
        FreeLibrary(library_);
    library_ = nullptr;
}
