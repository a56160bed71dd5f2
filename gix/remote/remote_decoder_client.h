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
    // The render unit of a plug-in that sets no limit of its own, in frames:
    // large enough that the round trip of a render command (a few hundred
    // microseconds under load) is small beside the decoding of the unit.
    ZrDecoderDefaultRenderUnit = 65536,
    // No sample mapping is made larger than this many frames.
    ZrDecoderMaxRenderUnit = 65536,
    // Argument 2 of a render command into the mapping: the answer carries the
    // frames in its low 32 bits and the slot (0 or 1) in bit 32.
    ZrDecoderRenderSlots = 1,
};

// How long the player watches for the answer to a select or a seek, which
// run the plug-in (a tenth of a millisecond or so for most), before it
// sleeps: being woken costs more than that under Wine, and both come once a
// song or a seek.
constexpr int ZrDecoderSongCallSpinMicroseconds = 1000;

// Bytes of one frame for a sound information record, 0 when its sample
// format or channel count cannot be carried.
uint32_t ZrDecoderFrameBytes(int32_t sampleFormat, uint32_t channels);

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
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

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
    GixSoundInfo soundInfo = {};
};
