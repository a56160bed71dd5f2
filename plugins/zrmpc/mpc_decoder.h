// One opened Musepack file: libmpcdec's demuxer over the host's IGixFile,
// handing out the decoded samples as interleaved 64-bit floats.
#pragma once

#include <mpc/mpcdec.h>

#include <cstdint>

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_unknown_impl.h"

class ZrMpcDecoder : public ZrGixUnknownImpl<IGixDecoder> {
public:
    // Opens a demuxer over file (adding a reference to it); null when libmpcdec
    // does not recognise the stream. The result holds one reference.
    static ZrMpcDecoder* Open(IGixFile* file);

    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                             uint32_t flags) override;
    uint32_t GIX_CALL Render(void* buffer, uint32_t frames) override;
    uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) override;
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

private:
    // One decoded frame of up to two channels, 1152 samples each, as doubles;
    // libmpcdec writes its floats into the upper half first (it asks for room
    // for MPC_DECODER_BUFFER_LENGTH of them).
    static constexpr uint32_t kBufferDoubles = 4608;
    static_assert(MPC_DECODER_BUFFER_LENGTH * sizeof(float) <= kBufferDoubles * sizeof(double) / 2);

    explicit ZrMpcDecoder(IGixFile* file);
    ~ZrMpcDecoder() override;

    // Decodes the next frame into the buffer as floats (framesInBuffer_ frames);
    // false at the end of the stream or on a decoding error.
    bool DecodeNextFrame();
    float* DecodedFloats();

    static mpc_int32_t ReadFile(mpc_reader* reader, void* buffer, mpc_int32_t size);
    static mpc_bool_t SeekFile(mpc_reader* reader, mpc_int32_t offset);
    static mpc_int32_t TellFile(mpc_reader* reader);
    static mpc_int32_t GetFileSize(mpc_reader* reader);
    static mpc_bool_t CanSeekFile(mpc_reader* reader);

    GixSoundInfo info_{};
    mpc_reader reader_{};  // data is the IGixFile, one reference held
    mpc_demux* demux_ = nullptr;
    double samples_[kBufferDoubles];
    uint32_t framesLeft_ = 0;
    uint32_t framesInBuffer_ = 0;
};
