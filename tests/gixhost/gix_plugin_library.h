// A gix plug-in library loaded by its full path, and the decoder module it
// creates. The module is released before the library is unloaded.
#pragma once

#include <windows.h>

#include <string>

#include "gix/abi/gix_decoder.h"

class ZrTestPluginLibrary {
public:
    ZrTestPluginLibrary() = default;
    ~ZrTestPluginLibrary();
    ZrTestPluginLibrary(const ZrTestPluginLibrary&) = delete;
    ZrTestPluginLibrary& operator=(const ZrTestPluginLibrary&) = delete;

    // Loads the library at path (a full path, never a bare name) and asks its
    // gix_CreateInstance for a decoder module; false with Error() set otherwise.
    bool Load(const std::wstring& path);

    HMODULE Handle() const { return library; }
    IGixDecoderModule* Module() const { return decoderModule; }
    const std::wstring& Error() const { return error; }

private:
    void Unload();

    HMODULE library = nullptr;
    IGixDecoderModule* decoderModule = nullptr;
    std::wstring error;
};
