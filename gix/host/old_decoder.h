// One song of an older (hux) plug-in presented as a gix decoder: it keeps the
// handle of the plug-in's Open and turns frames into the plug-in's bytes and
// milliseconds.
#pragma once

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/abi/hux_api.h"

// {87768DCE-2EC5-4B38-ACD9-922F7BC506C6}: answered by the adapter's decoders,
// so the host can reach the plug-in's own handle.
inline constexpr GUID IID_ZrGixOldDecoder = {
    0x87768DCE, 0x2EC5, 0x4B38, {0xAC, 0xD9, 0x92, 0x2F, 0x7B, 0xC5, 0x06, 0xC6}};

class ZrGixOldDecoder : public ZrGixUnknownImpl<IGixDecoder> {
public:
    ZrGixOldDecoder(const HuxModule* module, HuxGetTestTagInfoProc tagFunction);

    // Opens the song of file with the request's rate and format; the song
    // count, 0 when the plug-in refuses it or reports a song that cannot be
    // played (no channels, a format below 8 bits, rate 0).
    uint32_t OpenSong(const GixOpenRequest* request, IGixFile* file);
    // Keeps file for tags only: the plug-in is not asked to open it. Song count 1.
    uint32_t KeepUnopened(IGixFile* file);

    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    // Without a handle from the plug-in (kept for tags only) the song number
    // is answered with *info left null: there is no sound information.
    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                             uint32_t flags) override;
    // Render, Seek: 0 without a handle.
    uint32_t GIX_CALL Render(void* buffer, uint32_t frames) override;
    uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) override;
    uint64_t GIX_CALL UpdateConfig(void*) override { return 0; }

    // The plug-in's handle of the song, null before it was opened.
    void* GetHandle() const { return handle; }

protected:
    ~ZrGixOldDecoder() override;

private:
    const HuxModule* module;
    void* handle = nullptr;
    IGixFile* file = nullptr;
    HuxGetTestTagInfoProc tagFunction;
    GixSoundInfo info = {};
    int32_t multiSong = 0;
    uint32_t frameBytes = 0;
};
