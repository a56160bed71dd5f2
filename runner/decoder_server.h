// The runner's decoder kind: one decoder module and at most one open decoder
// per channel. Samples go back through a page-file mapping of two slots of
// one render unit each (the player reads one while the runner renders the
// next into the other, on the serving thread, so that every plug-in call
// stays on that thread; another command waits for the piece being rendered
// to end). After a select or a seek the runner renders a first part of a
// unit before it is asked for. A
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
    // Answers with the frames rendered ahead into a slot of the mapping, or
    // a first part of a unit rendered now when there are none; after the
    // answer, the next unit into the other slot.
    void RenderSlots();
    // After the answer to a select or a seek: a unit into slot 0, of which
    // the first render is answered with what is there (at least a first
    // part), so that it comes at once.
    // placeKnown: the frames from the plug-in begin at the frame delivered.
    void StartFirstPart(bool placeKnown);
    uint32_t FirstPart() const;
    // Frames ahead start into slot: a unit is wanted there, and a render
    // that comes waits for the first ready frames only.
    void StartUnit(uint32_t slot, uint32_t ready);
    // Renders into the slot ahead, in pieces, up to upTo frames or the
    // song's end; between pieces it stops when the player sent a command
    // other than a render (a seek, a settings change, the next song), which
    // then waits no longer than one piece, or a render once the ready frames
    // are there. The frames rendered stay ahead.
    void RenderAhead(uint32_t upTo);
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
    // The frames rendered ahead: their slot (-1: none), how many, how many
    // are wanted there (a unit), how many a render waits for, and whether
    // the song ended in them.
    int aheadSlot = -1;
    uint32_t aheadFrames = 0;
    uint32_t aheadWanted = 0;
    uint32_t aheadReady = 0;
    bool aheadEnded = false;
    // Nothing was handed to the player since the seek (or the select of an
    // untouched song): the player's next frame is the frame delivered, where
    // the frames ahead begin.
    bool fresh = false;
    // Nothing was rendered or sought of the open instance: a song selected
    // now starts at its first frame.
    bool untouched = false;
    // The frame after the last one the player received, and whether the
    // selected song can seek and how long it is (~0: not known).
    uint64_t delivered = 0;
    bool seekable = false;
    uint64_t songLength = 0;
    wchar_t samplePath[ZrChannelNameLetters + 1] = {};
};
