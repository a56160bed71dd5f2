// What a plug-in in the runner receives as its host: the settings store
// served by the player, local and memory files made in the runner, and the
// decoder service: another decoder plug-in of the same plug-in tree, loaded
// in this runner, opens a file for the asking plug-in.
#pragma once

#include <windows.h>

#include <cstdint>

#include "gix/abi/gix_unk_provider.h"
#include "gix/abi/gix_unknown_impl.h"

class ZrDecGixManager;
class ZrRemoteConfigClient;

class ZrRunnerProvider : public ZrGixUnknownImpl<IGixUnkProvider> {
public:
    uint32_t GIX_CALL CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                                     void** out) override;
    // The settings store the plug-in gets (a reference is taken), or none.
    void SetConfig(ZrRemoteConfigClient* config);
    // The full path of the plug-in the runner loaded (empty: none).
    void SetPluginPath(const wchar_t* path);
    // The player's MIDI settings for the decoder service: the GS map mode,
    // the port mode and port A (a decoder plug-in's relative path, or empty).
    void SetMidiSettings(int32_t mapMode, int32_t portMode, const wchar_t* portA);

protected:
    ~ZrRunnerProvider() override;

private:
    uint32_t OpenThroughDecoderService(void* request, void* file, void* folder, void** out);

    ZrRemoteConfigClient* config = nullptr;
    ZrDecGixManager* decoders = nullptr;
    wchar_t pluginPath[MAX_PATH] = {};
    int32_t midiMapMode = 0;
    int32_t midiPortMode = 0;
    wchar_t midiPortA[MAX_PATH] = {};
};
