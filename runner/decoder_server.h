// The runner's decoder kind: one decoder module and at most one open decoder
// per channel. Samples go back through a page-file mapping that holds one
// render unit: the plug-in's own limit, or, for a plug-in without one,
// ZrDecoderDefaultRenderUnit frames, written into the sound information the
// player receives so that it never asks for more. A library of the older
// (hux) interface is served through its adapter, made again with the
// player's multi-song extensions once they arrive.
#pragma once

#include "gix/gix_decoder.h"
#include "runner/module_server.h"

class ZrRemoteTagInfoClient;

class ZrRunnerDecoderServer : public ZrRunnerModuleServer {
public:
    ZrRunnerDecoderServer();

protected:
    ~ZrRunnerDecoderServer() override;
    bool CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) override;
    bool CreateOlderModule(HMODULE library, IGixUnkProvider* provider) override;
    bool GetModuleInfo(ZrGixModuleInfo* out) override;
    uint32_t EnumConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text) override;
    uint64_t UpdateInstanceConfig() override;
    void ReleaseInstance() override;
    void ReleaseModule() override;
    void DispatchKind(int32_t command) override;

private:
    // Takes created as the module when its interface version is one this host drives.
    bool TakeModule(IGixDecoderModule* created);
    // The player's multi-song extensions for an older library's adapter.
    void TakeMultiSongList();
    void Open();
    void Select();
    void CloseSamples();

    IGixDecoderModule* module = nullptr;
    bool older = false;  // module is the adapter of an older library
    IGixDecoder* decoder = nullptr;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    HANDLE sampleMapping = nullptr;
    unsigned char* samples = nullptr;
    uint32_t unitFrames = 0;
    uint32_t frameBytes = 0;
    wchar_t samplePath[ZrChannelNameLetters + 1] = {};
};
