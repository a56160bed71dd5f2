// The IGixDecoder of a decoder plug-in that runs in a runner, and the
// decoder kind's part of the module channel. Samples come back through a
// page-file mapping that the runner creates for the selected song (one
// render unit), or inline in the kind area.
//
// Decoder kind area (65768 bytes): u32 request flag at 0 (the runner asks for
// the host's multi-song extension list), the open request and then the sound
// information at 4 (100 bytes), at 104 the multi-song list, the sample
// mapping's name or inline frames (65536 bytes), at 65640 the name of the
// runner's status mapping (128 bytes).
#pragma once

#include "gix/gix_decoder.h"
#include "gix/remote_gix_client.h"

enum : int32_t {
    ZrDecoderMultiSongList = 0,
    ZrDecoderOpen = 1,
    ZrDecoderSelect = 2,
    ZrDecoderRender = 3,
    ZrDecoderSeek = 4,
};

enum : uint32_t {
    ZrDecoderRequestFlagAt = 0,
    ZrDecoderInfoAt = 4,
    ZrDecoderSamplesAt = 104,
    // The multi-song list travels at ZrDecoderSamplesAt in at most this many bytes.
    ZrDecoderMultiSongListBytes = 1024,
    ZrDecoderInlineBytes = 65536,
    ZrDecoderStatusNameAt = 65640,
    // The render unit of a plug-in that sets no limit of its own, in frames:
    // the most the player asks for in one call.
    ZrDecoderDefaultRenderUnit = 8192,
    // No sample mapping is made larger than this many frames.
    ZrDecoderMaxRenderUnit = 65536,
};

// Bytes of one frame for a sound information record, 0 when its sample
// format or channel count cannot be carried.
uint32_t ZrDecoderFrameBytes(int32_t sampleFormat, uint32_t channels);

class ZrRemoteDecoderClient : public ZrRemoteGixClient, public IGixDecoder {
public:
    // A pooled client of the decoder kind, else a new one; one reference.
    static ZrRemoteDecoderClient* Create();

    bool Load(ZrGixModuleInfo* info, const wchar_t* path, const wchar_t* multiSongList,
              uint32_t bitness, IGixUnkProvider* provider);
    uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder);
    void GetStatusMappingName(wchar_t* buffer, int bytes);
    void CloseSampleMapping();

    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    uint32_t GIX_CALL AddRef() override;
    uint32_t GIX_CALL Release() override;
    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                             uint32_t flags) override;
    uint32_t GIX_CALL Render(void* buffer, uint32_t frames) override;
    uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) override;
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

    wchar_t* GetDescription(wchar_t* buffer, int bytes) override;
    void ResetKind() override;

    ZrRemoteDecoderClient();
    ~ZrRemoteDecoderClient() override;

private:
    HANDLE sampleMapping = nullptr;
    const unsigned char* sampleView = nullptr;
    uint32_t sampleFrames = 0;  // frames the view holds
    uint32_t frameBytes = 0;    // of the selected song, 0 before a Select
    GixSoundInfo soundInfo = {};
};
