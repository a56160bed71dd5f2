// The runner's converter kind: one converter module and at most one open
// converter per channel; each converted file is served back to the player.
#pragma once

#include "gix/abi/gix_converter.h"
#include "gix/abi/gix_module_factory.h"
#include "runner/kind_server.h"

struct ZrRunnerConverterKind {
    using Module = IGixConverterModule;
    using Instance = IGixConverter;
    using Info = GixConverterModuleInfo;
    static HRESULT Create(GixCreateInstanceProc entry, IGixUnkProvider* provider, Module** out) {
        return ZrCreateConverterModule(entry, provider, out);
    }
    static bool TakesVersion(uint32_t version) { return version == GixConverterInterfaceVersion; }
    static bool SetInfo(ZrGixModuleInfo* out, const Info& info);
};

class ZrRunnerConverterServer : public ZrRunnerKindServer<ZrRunnerConverterKind> {
public:
    ZrRunnerConverterServer();

protected:
    ~ZrRunnerConverterServer() override;
    void DispatchKind(int32_t command) override;

private:
    void Open();
    void Convert();
};
