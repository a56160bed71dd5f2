// The runner's decoder kind: one decoder module and at most one open decoder
// per channel. Samples go back through a page-file mapping of two slots of
// one render unit each (the player reads one while the runner renders the
// next into the other, on the serving thread, so that every plug-in call
// stays on that thread; any other command waits for that unit to end). A
// render unit is as ZrDecoderRenderUnit gives it (about 4 MB, the plug-in's
// own limit when smaller), written into the sound information the player
// receives so that it never asks for more. A library of the older
// (hux) interface is served through its adapter, made again with the
// player's multi-song extensions once they arrive.
#pragma once

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_module_factory.h"
#include "runner/kind_server.h"

struct ZrRunnerDecoderKind {
    using Module = IGixDecoderModule;
    using Instance = IGixDecoder;
    using Info = GixDecoderModuleInfo;
    static HRESULT Create(GixCreateInstanceProc entry, IGixUnkProvider* provider, Module** out) {
        return ZrCreateDecoderModule(entry, provider, out);
    }
    static bool TakesVersion(uint32_t version) {
        return version == GixDecoderInterfaceVersion100 || version == GixDecoderInterfaceVersion200;
    }
    static bool SetInfo(ZrGixModuleInfo* out, const Info& info);
};

class ZrRunnerDecoderServer : public ZrRunnerKindServer<ZrRunnerDecoderKind> {
public:
    ZrRunnerDecoderServer();

protected:
    ~ZrRunnerDecoderServer() override;
    bool CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) override;
    bool CreateOlderModule(HMODULE library, IGixUnkProvider* provider) override;
    // Keeps the sample mapping for the next song.
    void ReleaseInstance() override;
    void ReleaseModule() override;
    // Also drops the unit rendered ahead (it has the old settings).
    uint64_t UpdateInstanceConfig() override;
    void DispatchKind(int32_t command) override;

private:
    // The player's multi-song extensions for an older library's adapter.
    void TakeMultiSongList();
    void Open();
    void Select();
    void CloseSamples();
    // A whole unit into a slot of the mapping, the unit rendered ahead when
    // there is one; after the answer, the next unit into the other slot.
    void RenderSlots();
    unsigned char* Slot(uint32_t slot) const {
        return samples + static_cast<size_t>(slot) * unitFrames * frameBytes;
    }

    bool older = false;  // module is the adapter of an older library
    HANDLE sampleMapping = nullptr;
    unsigned char* samples = nullptr;
    uint32_t unitFrames = 0;
    uint32_t frameBytes = 0;
    // Whether a song of the open instance is selected into the mapping.
    bool selected = false;
    // The unit rendered ahead: its slot (-1: none) and frames.
    int aheadSlot = -1;
    uint32_t aheadFrames = 0;
    // The frame after the last one the player received, and whether the
    // selected song can seek and how long it is (~0: not known).
    uint64_t delivered = 0;
    bool seekable = false;
    uint64_t songLength = 0;
    wchar_t samplePath[ZrChannelNameLetters + 1] = {};
};
