// The runner's player kind: one player module and at most one open player
// per channel; every player operation is one command.
#pragma once

#include "gix/abi/gix_module_factory.h"
#include "gix/abi/gix_player.h"
#include "runner/kind_server.h"

struct ZrRunnerPlayerKind {
    using Module = IGixPlayerModule;
    using Instance = IGixPlayer;
    using Info = GixPlayerModuleInfo;
    static HRESULT Create(GixCreateInstanceProc entry, IGixUnkProvider* provider, Module** out) {
        return ZrCreatePlayerModule(entry, provider, out);
    }
    static bool TakesVersion(uint32_t version) { return version == GixPlayerInterfaceVersion; }
    static bool SetInfo(ZrGixModuleInfo* out, const Info& info);
};

class ZrRunnerPlayerServer : public ZrRunnerKindServer<ZrRunnerPlayerKind> {
public:
    ZrRunnerPlayerServer();

protected:
    ~ZrRunnerPlayerServer() override;
    bool CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) override;
    void DispatchKind(int32_t command) override;

private:
    void Open();
    void Select();
};
