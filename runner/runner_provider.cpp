/*
 * Answers a plug-in's requests for host objects through one entry, CreateInstance, which picks by
 * interface id. The settings store is shared by reference, files are made anew for each request,
 * and a decoder request goes to the plug-in tree loaded in this process. The decoder path depends
 * on what SetPluginPath and SetMidiSettings stored before: with no plug-in path it opens nothing.
 * Results are 1 or 0, or the decoder's own result, and out is cleared before a request is looked
 * at.
 */
#include "runner/runner_provider.h"

#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "gix/host/decoder_manager.h"
#include "gix/abi/gix_config.h"
#include "gix/abi/gix_file.h"
#include "gix/files/local_file.h"
#include "gix/files/memory_file.h"
#include "gix/remote/remote_config.h"
#ifdef ORVAN_RUNNER_DECODER_SERVICE
#include "playback/midi_out_settings.h"
#endif

ZrRunnerProvider::~ZrRunnerProvider() {
    // Drops the reference SetConfig took on the store.
    SetConfig(nullptr);
#ifdef ORVAN_RUNNER_DECODER_SERVICE
    delete decoders;
#endif
}

void ZrRunnerProvider::SetPluginPath(const wchar_t* path) {
    pluginPath[0] = 0;
    if (path && !GetFullPathNameW(path, MAX_PATH, pluginPath, nullptr))
        pluginPath[0] = 0;
    pluginPath[MAX_PATH - 1] = 0;
}

void ZrRunnerProvider::SetMidiSettings(int32_t mapMode, int32_t portMode, const wchar_t* portA) {
    midiMapMode = mapMode;
    midiPortMode = portMode;
    ZrStrCpy(midiPortA, portA ? portA : L"", sizeof(midiPortA));
}

uint32_t ZrRunnerProvider::OpenThroughDecoderService(void* request, void* file, void* folder,
                                                     void** out) {
#ifndef ORVAN_RUNNER_DECODER_SERVICE
    // A build without the media layer (the x86 runner) has no decoder records.
    (void)request;
    (void)file;
    (void)folder;
    (void)out;
    return 0;
#else
    if (!pluginPath[0])
        return 0;
    // The tree is loaded at the first decoder request that gets here and kept until the
    // destructor, so later requests skip the scan.
    if (!decoders) {
        // The plug-in tree beside this runner, which is the player's; its
        // cache file spares loading every library.
        decoders = new ZrDecGixManager;
        wchar_t name[MAX_PATH];
        wchar_t cache[MAX_PATH];
        decoders->GetCacheFileName(name, sizeof(name), sizeof(void*) * 8);
        // If the cache path cannot be put together, Load gets null in its place and the request
        // still goes on.
        const bool named =
            ZrSPrintf(cache, sizeof(cache), L"%scache\\%s", ZrSettingsFolder, name) > 0;
        decoders->Load(named ? cache : nullptr, nullptr, nullptr);
    }
    // A MIDI song is made a flat file and goes to port A's plug-in, as in the player.
    ZrSeqSettings sequencer;
    // Handed over at each request, so that a SetMidiSettings call made after the tree was loaded
    // still counts.
    sequencer.mapMode = midiMapMode;
    sequencer.portMode = midiPortMode;
    ZrMidiOutSettings ports;
    ports.SetPort(0, midiPortA);
    decoders->SetMidiSettings(&sequencer, &ports);
    // The asking plug-in's own record: the service never hands a plug-in its own files.
    for (int i = 0; i < decoders->GetCount(); ++i) {
        ZrDecGix* record = decoders->GetAt(i);
        wchar_t full[MAX_PATH];
        if (record && GetFullPathNameW(record->GetFullPath(), MAX_PATH, full, nullptr) &&
            ZrStrCmpI(full, pluginPath) == 0)
            return record->CreateInstance(&IID_IGixDecoder, request, file, folder, nullptr, out);
    }
    return 0;
#endif
}

void ZrRunnerProvider::SetConfig(ZrRemoteConfigClient* next) {
    // The new reference is taken before the old one is dropped: setting the same client again
    // could otherwise destroy it in between.
    if (next)
        next->AddRef();
    if (config)
        config->Release();
    config = next;
}

uint32_t ZrRunnerProvider::CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                                          void** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (!iid)
        return 0;
    if (GixIsEqualId(*iid, IID_IGixConfig)) {
        // Cleared before the store is looked for, so the caller finds 0 here even when there is
        // none.
        if (p2)
            *static_cast<int32_t*>(p2) = 0;
        if (!config)
            return 0;
        config->AddRef();
        *out = static_cast<IGixConfig*>(config);
        return 1;
    }
    if (GixIsEqualId(*iid, IID_IGixDecoder))
        return OpenThroughDecoderService(p1, p2, p3, out);
    if (!GixIsEqualId(*iid, IID_IGixFile) || !p1)
        return 0;
    const GUID& kind = *static_cast<const GUID*>(p1);
    if (GixIsEqualId(kind, CLSID_GixLocalFile)) {
        ZrGixLocalFile* file = new ZrGixLocalFile;
        // On failure Release drops the one reference to the new object, and out stays null.
        if (!p2 || !file->Open(static_cast<const wchar_t*>(p2))) {
            file->Release();
            return 0;
        }
        *out = static_cast<IGixFile*>(file);
        return 1;
    }
    if (GixIsEqualId(kind, CLSID_GixMemoryFile)) {
        if (!p2 || !p3 || !p4)
            return 0;
        // The size travels in the pointer argument itself; p3 is not an address to read from.
        const uint64_t size = reinterpret_cast<uintptr_t>(p3);
        *out =
            static_cast<IGixFile*>(new ZrGixMemoryFile(p2, size, static_cast<const wchar_t*>(p4)));
        return 1;
    }
    return 0;
}
