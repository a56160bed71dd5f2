// What a plug-in in the runner receives as its host: the settings store
// served by the player, and local and memory files made in the runner.
#pragma once

#include "gix/gix_unk_provider.h"
#include "gix/gix_unknown_impl.h"

class ZrRemoteConfigClient;

class ZrRunnerProvider : public ZrGixUnknownImpl<IGixUnkProvider> {
public:
    uint32_t GIX_CALL CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                                     void** out) override;
    // The settings store the plug-in gets (a reference is taken), or none.
    void SetConfig(ZrRemoteConfigClient* config);

protected:
    ~ZrRunnerProvider() override;

private:
    ZrRemoteConfigClient* config = nullptr;
};
