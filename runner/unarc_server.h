// The runner's archive kind: one archive module and at most one open
// archive per channel; entries are described in the kind area one at a time
// and each opened entry is served back to the player.
#pragma once

#include "gix/abi/gix_module_factory.h"
#include "gix/abi/gix_unarc.h"
#include "runner/kind_server.h"

struct ZrRunnerUnArcKind {
    using Module = IGixUnArcModule;
    using Instance = IGixUnArc;
    using Info = GixUnArcModuleInfo;
    static HRESULT Create(GixCreateInstanceProc entry, IGixUnkProvider* provider, Module** out) {
        return ZrCreateUnArcModule(entry, provider, out);
    }
    static bool TakesVersion(uint32_t version) { return version == GixUnArcInterfaceVersion; }
    static bool SetInfo(ZrGixModuleInfo* out, const Info& info);
};

class ZrRunnerUnArcServer : public ZrRunnerKindServer<ZrRunnerUnArcKind> {
public:
    ZrRunnerUnArcServer();

protected:
    ~ZrRunnerUnArcServer() override;
    void DispatchKind(int32_t command) override;

private:
    void Open();
    void GetEntry();
    void OpenEntry();
};
