// What a plug-in in the runner receives as its host: the settings store
// served by the player, local and memory files made in the runner, and the
// decoder service: another decoder plug-in of the same plug-in tree, loaded
// in this runner, opens a file for the asking plug-in.
#pragma once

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

protected:
    ~ZrRunnerProvider() override;

private:
    uint32_t OpenThroughDecoderService(void* request, void* file, void* folder, void** out);

    ZrRemoteConfigClient* config = nullptr;
    ZrDecGixManager* decoders = nullptr;
    wchar_t pluginPath[MAX_PATH] = {};
};
