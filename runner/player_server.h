// The runner's player kind: one player module and at most one open player
// per channel; every player operation is one command.
#pragma once

#include "gix/gix_player.h"
#include "runner/module_server.h"

class ZrRunnerPlayerServer : public ZrRunnerModuleServer {
public:
    ZrRunnerPlayerServer();

protected:
    ~ZrRunnerPlayerServer() override;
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
    void Select();

    IGixPlayerModule* module = nullptr;
    IGixPlayer* player = nullptr;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
};
