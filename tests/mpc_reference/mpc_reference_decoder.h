// Decodes a Musepack stream held in memory by calling libmpcdec directly, with
// no plug-in around it: the reference for the plug-in's samples and speed.
#pragma once

#include <mpc/mpcdec.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class MpcReferenceDecoder {
public:
    MpcReferenceDecoder();
    ~MpcReferenceDecoder();
    MpcReferenceDecoder(const MpcReferenceDecoder&) = delete;
    MpcReferenceDecoder& operator=(const MpcReferenceDecoder&) = delete;

    // Opens the stream in data (not copied: it must outlive the decoder); false
    // when libmpcdec does not accept it.
    bool Open(const void* data, size_t size);
    void Close();

    const mpc_streaminfo& Info() const { return info_; }
    uint32_t Channels() const { return info_.channels; }

    // Decodes the next frame of the stream into frame (interleaved samples);
    // false at the end of the stream or on a decoding error, which libmpcdec
    // reports alike.
    bool DecodeFrame(std::vector<float>* frame);

    // Appends every remaining sample to out and returns the frames appended.
    uint64_t DecodeRest(std::vector<float>* out);

    // libmpcdec's own seek; the next decoded frame starts at sample.
    bool SeekSample(uint64_t sample);

private:
    static mpc_int32_t ReadCallback(mpc_reader* reader, void* buffer, mpc_int32_t size);
    static mpc_bool_t SeekCallback(mpc_reader* reader, mpc_int32_t offset);
    static mpc_int32_t TellCallback(mpc_reader* reader);
    static mpc_int32_t GetSizeCallback(mpc_reader* reader);
    static mpc_bool_t CanSeekCallback(mpc_reader* reader);

    mpc_reader reader_{};
    mpc_demux* demux_ = nullptr;
    mpc_streaminfo info_{};
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    size_t position_ = 0;
    float buffer_[MPC_DECODER_BUFFER_LENGTH];
};
