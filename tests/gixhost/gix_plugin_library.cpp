#include "tests/gixhost/gix_plugin_library.h"

GixPluginLibrary::~GixPluginLibrary() { Unload(); }

bool GixPluginLibrary::Load(const std::wstring& path) {
  Unload();
  library_ = LoadLibraryW(path.c_str());
  if (!library_) {
    error_ = L"cannot load " + path + L" (error " + std::to_wstring(GetLastError()) + L")";
    return false;
  }
  auto create = reinterpret_cast<GixCreateInstanceFunction>(
      reinterpret_cast<void*>(GetProcAddress(library_, "gix_CreateInstance")));
  if (!create) {
    error_ = path + L" has no gix_CreateInstance";
    Unload();
    return false;
  }
  void* module = nullptr;
  HRESULT result = create(&IID_IGixDecoderModule, &module, nullptr);
  if (result != S_OK || !module) {
    error_ = path + L" has no decoder module";
    Unload();
    return false;
  }
  module_ = static_cast<IGixDecoderModule*>(module);
  return true;
}

void GixPluginLibrary::Unload() {
  if (module_) module_->Release();
  module_ = nullptr;
  if (library_) FreeLibrary(library_);
  library_ = nullptr;
}
