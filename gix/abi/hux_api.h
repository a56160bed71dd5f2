// The older decoder interface (hux): plain libraries with C exports and ANSI
// file names. The host presents such a library as a gix decoder module of
// interface version 100 through its adapter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gix/abi/gix_tag_info.h"
#include "gix/abi/gix_unknown.h"

// Names of the exports; only the first is required.
#define HUX_GET_TEST_MODULE_NAME   "hux_GetTestModule"
#define HUX_CONFIG_NAME            "hux_Config"
#define HUX_GET_TEST_TAG_INFO_NAME "hux_GetTestTagInfo"

// Plain C functions of the C run time's default convention.
#define HUX_CALL __cdecl

// The only interface version an older module may carry.
constexpr uint32_t HuxInterfaceVersion = 100;

// HuxModule::reentrancy values with a meaning of their own; any other value
// allows any number of songs at once.
constexpr uint32_t HuxOneAtATime = 0xFFFFFFFFu;
constexpr uint32_t HuxTwoAtATime = 0;

// HuxSoundInfo::length when the plug-in does not give one.
constexpr uint32_t HuxLengthUnknown = 0xFFFFFFFFu;

// Filled by the plug-in's Open; zero-filled by the host before the call, with
// the requested rate and format put in. 32 bytes.
struct HuxSoundInfo {
    uint32_t sampleRate;      // in: requested (0 any); out: actual
    uint32_t channels;        // out
    int32_t sampleFormat;     // in: requested (0 any); out: actual (gix format codes)
    uint32_t length;          // milliseconds, HuxLengthUnknown; a multi-song file: songs x 1000
    uint32_t canSeek;         // non-zero when the song can be sought
    uint32_t preferredBytes;  // bytes per Render call the plug-in prefers
    uint32_t endless;         // non-zero for a song without a defined end
    uint32_t multiSong;       // non-zero for a file of several songs
};
static_assert(sizeof(HuxSoundInfo) == 32);

// The module record, owned by the plug-in and valid while it is loaded.
struct HuxModule {
    uint32_t interfaceVersion;  // HuxInterfaceVersion
    uint32_t pluginVersion;
    const char* credits;
    const char* description;
    const char* const* extensions;  // ".ext" texts up to a null pointer (required)
    uint32_t reentrancy;            // HuxOneAtATime, HuxTwoAtATime, else no limit
    void(HUX_CALL* Init)();         // optional: once when the host adapts the module
    void(HUX_CALL* Deinit)();       // optional: when the adapter ends
    // Required: a handle for the song at path (ANSI), null on failure.
    void*(HUX_CALL* Open)(const char* path, HuxSoundInfo* info);
    void* unused;
    void(HUX_CALL* Close)(void* handle);                                     // required
    uint32_t(HUX_CALL* Render)(void* handle, void* buffer, uint32_t bytes);  // bytes written
    // Required: the position reached in milliseconds; for a multi-song file
    // a position of song x 1000 selects that song.
    uint32_t(HUX_CALL* SetPosition)(void* handle, uint32_t milliseconds);
};
static_assert(offsetof(HuxModule, pluginVersion) == 4);
static_assert(offsetof(HuxModule, credits) == 8);
static_assert(offsetof(HuxModule, description) == GixLayout(16, 12));
static_assert(offsetof(HuxModule, extensions) == GixLayout(24, 16));
static_assert(offsetof(HuxModule, reentrancy) == GixLayout(32, 20));
static_assert(offsetof(HuxModule, Init) == GixLayout(40, 24));
static_assert(offsetof(HuxModule, Deinit) == GixLayout(48, 28));
static_assert(offsetof(HuxModule, Open) == GixLayout(56, 32));
static_assert(offsetof(HuxModule, unused) == GixLayout(64, 36));
static_assert(offsetof(HuxModule, Close) == GixLayout(72, 40));
static_assert(offsetof(HuxModule, Render) == GixLayout(80, 44));
static_assert(offsetof(HuxModule, SetPosition) == GixLayout(88, 48));

typedef const HuxModule*(HUX_CALL* HuxGetTestModuleProc)();
// The plug-in's settings window; the host passes three zeros.
typedef intptr_t(HUX_CALL* HuxConfigProc)(void* reserved1, void* reserved2, intptr_t reserved3);
// Fills the tags of the file at path (ANSI).
typedef uint32_t(HUX_CALL* HuxGetTestTagInfoProc)(const char* path, IHuxTagInfo* tags);
