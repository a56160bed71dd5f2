// The IGixDecoder of a decoder plug-in that runs in a runner, and the
// decoder kind's part of the module channel. Samples come back through a
// page-file mapping that the runner creates for the selected song (two
// slots of one render unit each), or inline in the kind area. With a
// mapping, every render command asks for a whole unit and callers are served
// from it, so that a caller asking for a few frames at a time does not pay a
// round trip each; the runner answers with a unit it rendered ahead and names
// its slot, then renders the next unit into the other slot while the player
// reads this one.
//
// Decoder kind area (65768 bytes): u32 request flag at 0 (the runner asks for
// the host's multi-song extension list), the open request and then the sound
// information at 4 (100 bytes), at 104 the multi-song list, the sample
// mapping's name or inline frames (65536 bytes), at 65640 the name of the
// runner's status mapping (128 bytes).
#pragma once

#include "gix/abi/gix_decoder.h"
#include "gix/remote/remote_kind_client.h"

enum : int32_t {
    ZrDecoderMultiSongList = 0,
    ZrDecoderOpen = 1,
    ZrDecoderSelect = 2,
    ZrDecoderRender = 3,
    ZrDecoderSeek = 4,
    // The player's MIDI settings for the runner's decoder service: GS map
    // mode in argument 1, port mode in argument 2, port A's plug-in at the
    // samples field (at most ZrDecoderMidiPortBytes).
    ZrDecoderMidiSettings = 5,
};

enum : uint32_t {
    ZrDecoderRequestFlagAt = 0,
    ZrDecoderInfoAt = 4,
    ZrDecoderSamplesAt = 104,
    // The multi-song list travels at ZrDecoderSamplesAt in at most this many bytes.
    ZrDecoderMultiSongListBytes = 1024,
    ZrDecoderMidiPortBytes = 520,
    ZrDecoderInlineBytes = 65536,
    ZrDecoderStatusNameAt = 65640,
    // The render unit of a plug-in that sets no limit of its own is as many
    // frames as fill ZrDecoderUnitBytes, at least ZrDecoderLeastRenderUnit
    // and at most ZrDecoderMaxRenderUnit frames; a plug-in's own limit is
    // cut to the same. Each unit costs a round trip of the render command
    // (the player's ask seen by the runner, the answer seen by the player),
    // each a wake-up or a wait for a processor under load, 0.1-0.3 ms: a
    // unit of 65,536 frames of a one-minute song in 64-bit stereo paid 40 of
    // them, a tenth of the song's decoding time.
    ZrDecoderUnitBytes = 4 * 1024 * 1024,
    ZrDecoderLeastRenderUnit = 65536,
    // No sample mapping is made larger than this many frames.
    ZrDecoderMaxRenderUnit = 262144,
    // The caller of a client is told a render limit of at most this many
    // frames: the client serves any count from the units it holds, and a
    // caller that kept a whole large unit of its own would hold seconds of
    // sound rendered before a settings change.
    ZrDecoderCallerRenderLimit = 65536,
    // Argument 2 of a render command into the mapping: the answer carries the
    // frames in its low 32 bits and the slot (0 or 1) in bit 32.
    ZrDecoderRenderSlots = 1,
    // The first answer after a select, a seek or a settings change holds
    // this many frames (when the unit is larger), so that the player starts
    // at once while the runner renders the rest ahead.
    ZrDecoderFirstPartFrames = 16384,
    // The runner renders ahead in pieces of this many frames, and between
    // them looks whether the player sent a command that does not wait for
    // the frames ahead (a seek, a settings change, the next song).
    ZrDecoderAheadPieceFrames = 4096,
    // Bits of argument 2 of a select: the sound information is asked for,
    // and the player serves a tag store (without it the runner does not
    // look for one, which costs a few kernel calls).
    ZrDecoderSelectInfo = 1,
    ZrDecoderSelectTags = 2,
    // Argument 1 after a settings update of a decoder: the runner went back
    // to the frames the client held unread and renders them again.
    ZrDecoderRenderedAgain = 1,
};

// Bit 33 of a render answer into the mapping: fewer frames than a unit
// came on purpose, not at the song's end.
constexpr uint64_t ZrDecoderMoreFollows = uint64_t{1} << 33;

// How long the player watches for the answer to a select or a seek, which
// run the plug-in (a tenth of a millisecond or so for most), before it
// sleeps: being woken costs more than that under Wine, and both come once a
// song or a seek.
constexpr int ZrDecoderSongCallSpinMicroseconds = 1000;

// Bytes of one frame for a sound information record, 0 when its sample
// format or channel count cannot be carried.
uint32_t ZrDecoderFrameBytes(int32_t sampleFormat, uint32_t channels);
// The render unit through the runner for frames of frameBytes (not 0) and
// the plug-in's own limit (0: none), as ZrDecoderUnitBytes describes.
uint32_t ZrDecoderRenderUnit(uint32_t frameBytes, uint32_t pluginLimit);

class ZrRemoteDecoderClient : public ZrRemoteKindClient<ZrRemoteDecoderClient, IGixDecoder> {
public:
    static constexpr const GUID& ChannelKind = ZrChannelKindDecoder;

    // The MIDI settings the runner's decoder service uses when the plug-in
    // opens a MIDI song through the host: sent before each open when they
    // are not the defaults, which the runner takes at every load.
    void SetMidiSettings(int32_t mapMode, int32_t portMode, const wchar_t* portA);
    bool Load(ZrGixModuleInfo* info, const wchar_t* path, const wchar_t* multiSongList,
              uint32_t bitness, IGixUnkProvider* provider);
    uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder);
    void GetStatusMappingName(wchar_t* buffer, int bytes);
    void CloseSampleMapping();

    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                             uint32_t flags) override;
    uint32_t GIX_CALL Render(void* buffer, uint32_t frames) override;
    uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) override;
    // Tells the runner how many frames of the unit held were not handed out
    // yet: when the song can seek there, the runner renders them again with
    // the new settings and the client drops them, so that the change is
    // heard in the next frame asked for and none is lost.
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;
    // Frames of one render unit through the runner for the selected song.
    uint32_t UnitFrames() const { return sampleView ? sampleFrames : 0; }
    // Render units (or parts of one) asked of the runner so far, and the
    // frames of the last one not handed out yet.
    uint64_t UnitsFetched() const { return unitsFetched; }
    uint32_t FramesHeld() const { return blockFrames - blockTaken; }

    void ResetKind() override;

    ZrRemoteDecoderClient();
    ~ZrRemoteDecoderClient() override;

private:
    uint32_t RenderInline(void* buffer, uint32_t frames);
    // Sends the MIDI settings when there are any; under the lock.
    void SendMidiSettings();

    bool midiSet = false;
    int32_t midiMapMode = 0;
    int32_t midiPortMode = 0;
    wchar_t midiPortA[ZrDecoderMidiPortBytes / 2] = {};
    // Serves the caller from whole render units fetched from the runner.
    uint32_t RenderFromBlocks(unsigned char* buffer, uint32_t frames);
    void DropBlock();

    HANDLE sampleMapping = nullptr;
    const unsigned char* sampleView = nullptr;
    uint32_t sampleFrames = 0;                          // frames of one of the view's two slots
    uint32_t sampleFrameBytes = 0;                      // bytes of a frame in the view
    wchar_t sampleName[ZrChannelNameLetters + 1] = {};  // the mapping the view shows
    const unsigned char* blockData = nullptr;           // the slot of the current block
    uint32_t frameBytes = 0;                            // of the selected song, 0 before a Select
    // The unit last rendered into the view: its frames, those handed out,
    // and whether the runner answered fewer frames than asked.
    uint32_t blockFrames = 0;
    uint32_t blockTaken = 0;
    bool blockShort = false;
    // How long the latest render unit took to come back, in microseconds:
    // the watch for the next one follows it.
    int64_t unitWait = ZrRequesterLongSpinMicroseconds / 2;
    uint64_t unitsFetched = 0;
    GixSoundInfo soundInfo = {};
};
