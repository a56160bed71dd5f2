// The runner's converter kind: one converter module and at most one open
// converter per channel; each converted file is served back to the player.
#pragma once

#include "gix/gix_converter.h"
#include "runner/module_server.h"

class ZrRunnerConverterServer : public ZrRunnerModuleServer {
public:
    ZrRunnerConverterServer();

protected:
    ~ZrRunnerConverterServer() override;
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
    void Convert();

    IGixConverterModule* module = nullptr;
    IGixConverter* converter = nullptr;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
};
