// The runner's archive kind: one archive module and at most one open
// archive per channel; entries are described in the kind area one at a time
// and each opened entry is served back to the player.
#pragma once

#include "gix/gix_unarc.h"
#include "runner/module_server.h"

class ZrRunnerUnArcServer : public ZrRunnerModuleServer {
public:
    ZrRunnerUnArcServer();

protected:
    ~ZrRunnerUnArcServer() override;
    bool CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) override;
    bool GetModuleInfo(ZrGixModuleInfo* out) override;
    uint32_t EnumConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text) override;
    uint64_t UpdateInstanceConfig() override;
    void ReleaseInstance() override;
    void ReleaseModule() override;
    void DispatchKind(int32_t command) override;

private:
    void Open();
    void GetEntry();
    void OpenEntry();

    IGixUnArcModule* module = nullptr;
    IGixUnArc* archive = nullptr;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
};
