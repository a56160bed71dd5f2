// A gix plug-in library loaded by its full path, and the decoder module it
// creates. The module is released before the library is unloaded.
#pragma once

#include <windows.h>

#include <string>

#include "gix/gix_decoder.h"

class GixPluginLibrary {
public:
    GixPluginLibrary() = default;
    ~GixPluginLibrary();
    GixPluginLibrary(const GixPluginLibrary&) = delete;
    GixPluginLibrary& operator=(const GixPluginLibrary&) = delete;

    // Loads the library at path (a full path, never a bare name) and asks its
    // gix_CreateInstance for a decoder module; false with error() set otherwise.
    bool Load(const std::wstring& path);

    HMODULE handle() const { return library_; }
    IGixDecoderModule* module() const { return module_; }
    const std::wstring& error() const { return error_; }

private:
    void Unload();

    HMODULE library_ = nullptr;
    IGixDecoderModule* module_ = nullptr;
    std::wstring error_;
};
