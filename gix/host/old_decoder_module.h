// The adapter that presents a library of the older (hux) decoder interface as
// a gix decoder module of interface version 100. Its settings are the
// plug-in's own window, or an ini file beside the library opened for editing.
#pragma once

#include <windows.h>

#include "gix/abi/gix_config.h"
#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/abi/hux_api.h"

// {A206B951-214D-402A-93B1-639019910D5D}: answered by the adapter's module.
inline constexpr GUID IID_ZrGixOldDecoderModule = {
    0xA206B951, 0x214D, 0x402A, {0x93, 0xB1, 0x63, 0x90, 0x19, 0x91, 0x0D, 0x5D}};

class ZrGixOldDecoderModule : public ZrGixUnknownImpl<IGixDecoderModule> {
public:
    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    uint32_t GIX_CALL GetModuleInfo(const GixDecoderModuleInfo** out) override;
    // Without a request (song count or tags only) a single-song file is not
    // opened by the plug-in; a file of the host's multi-song extensions is.
    uint32_t GIX_CALL Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder,
                           IGixDecoder** out) override;
    // One button: the plug-in's settings window, or its ini file.
    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) override;
    // The button was pressed: 3 after the settings window (the module
    // information is to be read again), 0 otherwise.
    int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                 double floatValue, const wchar_t* strValue) override;

private:
    friend ZrGixOldDecoderModule* ZrLoadHuxModule(HMODULE library, const wchar_t* multiSongExts,
                                                  IGixUnkProvider* record);

    ZrGixOldDecoderModule(const HuxModule* module, HMODULE library, const wchar_t* multiSongExts,
                          IGixUnkProvider* record);
    ~ZrGixOldDecoderModule() override;

    // Whether extension ("." and a name) is one of the host's multi-song extensions.
    bool IsHostMultiSong(const wchar_t* extension) const;
    // The ini file beside the library exists.
    bool HasIniFile() const;

    const HuxModule* module;
    GixDecoderModuleInfo info = {};
    HuxGetTestTagInfoProc tagFunction;
    HuxConfigProc configFunction;
    HMODULE library;
    IGixConfig* config = nullptr;
    wchar_t* hostMultiSong = nullptr;  // NUL-separated, ends with two NULs
    wchar_t* description = nullptr;
    wchar_t* credits = nullptr;
    wchar_t* extensions = nullptr;
    wchar_t* multiSongExtensions = nullptr;
    wchar_t libraryPath[MAX_PATH] = {};
    wchar_t iniPath[MAX_PATH] = {};
};

// The adapter for library, or null when it is no older plug-in: no
// "hux_GetTestModule", no record, another interface version, or a required
// part missing. multiSongExts: the host's '/'-separated list without dots.
// record provides the plug-in's settings store (needed with "hux_Config").
// The library stays loaded while the adapter lives; its owner frees it.
ZrGixOldDecoderModule* ZrLoadHuxModule(HMODULE library, const wchar_t* multiSongExts,
                                       IGixUnkProvider* record);

// How the adapter opens a plug-in's ini file for editing: the shell by
// default; tests record the call.
struct ZrShellOpenApi {
    HINSTANCE(WINAPI* open)
    (HWND owner, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
     const wchar_t* folder, int show);
};
extern ZrShellOpenApi ZrShellOpen;
