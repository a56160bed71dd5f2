/*
 * Feeds a stream in memory to libmpcdec through the callbacks of an mpc_reader and hands back each
 * frame as interleaved floats. Open points the callbacks at the caller's bytes and builds the
 * demuxer, which then pulls its input by way of position_, the read offset they share. Until Open
 * succeeds, and again after Close, decoding and seeking return false.
 */
#include "tests/mpc_reference/mpc_reference_decoder.h"

#include <algorithm>
#include <cstring>

// reader_ carries this object's address to the static callbacks, so a copied object would still
// read through the first one.
MpcReferenceDecoder::MpcReferenceDecoder() {
    reader_.read = ReadCallback;
    reader_.seek = SeekCallback;
    reader_.tell = TellCallback;
    reader_.get_size = GetSizeCallback;
    reader_.canseek = CanSeekCallback;
    reader_.data = this;
}

MpcReferenceDecoder::~MpcReferenceDecoder() {
    Close();
}

bool MpcReferenceDecoder::Open(const void* data, size_t size) {
    Close();
    data_ = static_cast<const unsigned char*>(data);
    size_ = size;
    position_ = 0;
    demux_ = mpc_demux_init(&reader_);
    if (!demux_)
        return false;
    mpc_demux_get_info(demux_, &info_);
    return true;
}

// Can be called repeatedly: the null demux_ makes a second call skip the exit, and Channels() is 0
// afterwards.
void MpcReferenceDecoder::Close() {
    if (demux_)
        mpc_demux_exit(demux_);
    demux_ = nullptr;
    info_ = mpc_streaminfo{};
}

bool MpcReferenceDecoder::DecodeFrame(std::vector<float>* frame) {
    frame->clear();
    if (!demux_)
        return false;
    mpc_frame_info info{};
    info.buffer = buffer_;
    if (mpc_demux_decode(demux_, &info) != MPC_STATUS_OK || info.bits == -1)
        return false;
    // samples counts per channel: 1152 in stereo make 2304 floats. A frame of 0 samples still
    // returns true, with an empty vector.
    frame->assign(buffer_, buffer_ + size_t{info.samples} * info_.channels);
    return true;
}

uint64_t MpcReferenceDecoder::DecodeRest(std::vector<float>* out) {
    uint64_t frames = 0;
    std::vector<float> frame;
    while (DecodeFrame(&frame)) {
        out->insert(out->end(), frame.begin(), frame.end());
        frames += frame.size() / info_.channels;
    }
    return frames;
}

bool MpcReferenceDecoder::SeekSample(uint64_t sample) {
    return demux_ && mpc_demux_seek_sample(demux_, sample) == MPC_STATUS_OK;
}

mpc_int32_t MpcReferenceDecoder::ReadCallback(mpc_reader* reader, void* buffer, mpc_int32_t size) {
    auto* self = static_cast<MpcReferenceDecoder*>(reader->data);
    if (size <= 0 || self->position_ >= self->size_)
        return 0;
    // The test above keeps this subtraction from wrapping after a seek past the end. With 100
    // bytes, position 96 and 16 requested, 4 are copied.
    size_t count = std::min(static_cast<size_t>(size), self->size_ - self->position_);
    std::memcpy(buffer, self->data_ + self->position_, count);
    self->position_ += count;
    return static_cast<mpc_int32_t>(count);
}

mpc_bool_t MpcReferenceDecoder::SeekCallback(mpc_reader* reader, mpc_int32_t offset) {
    // As on disk: a position past the end is taken, and reads there give nothing.
    auto* self = static_cast<MpcReferenceDecoder*>(reader->data);
    if (offset < 0)
        return MPC_FALSE;
    self->position_ = static_cast<size_t>(offset);
    return MPC_TRUE;
}

mpc_int32_t MpcReferenceDecoder::TellCallback(mpc_reader* reader) {
    return static_cast<mpc_int32_t>(static_cast<MpcReferenceDecoder*>(reader->data)->position_);
}

mpc_int32_t MpcReferenceDecoder::GetSizeCallback(mpc_reader* reader) {
    return static_cast<mpc_int32_t>(static_cast<MpcReferenceDecoder*>(reader->data)->size_);
}

mpc_bool_t MpcReferenceDecoder::CanSeekCallback(mpc_reader*) {
    return MPC_TRUE;
}
