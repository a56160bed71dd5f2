/*
 * Decodes one Musepack stream through libmpcdec for the host. Open ties the demuxer to the host's
 * file through static callbacks and fills the sound info that Select hands out. Render decodes a
 * frame when none is waiting, gives the caller what fits and keeps the rest for the next call.
 * Seek drops that rest and moves the demuxer. Render and Seek share the demuxer, the sample buffer
 * and its two frame counters without a lock, so calls on one decoder must not overlap.
 */
#include "plugins/zrmpc/mpc_decoder.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "plugins/zrmpc/mpc_tag_text.h"

namespace {

constexpr uint32_t kSongCount = 1;
constexpr int64_t kSeekFailed = -1;
constexpr uint64_t kLargestReportedSize = 0x7FFFFFFF;

// The callbacks are static and get only the reader, so the file travels in its data field, which
// the constructor sets.
IGixFile* FileOf(mpc_reader* reader) {
    return static_cast<IGixFile*>(reader->data);
}

// Frames of the stream that are meant to be heard; a header whose leading
// silence exceeds its samples has none.
uint64_t AudibleFrames(const mpc_streaminfo& stream) {
    return stream.samples > stream.beg_silence ? stream.samples - stream.beg_silence : 0;
}

// Exact: every float is a double. Four at a time with SSE2, which every x64
// processor has. The target never overlaps the floats still to be read: the
// sample buffer's doubles end where its floats begin.
void WidenToDoubles(const float* from, double* to, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 four = _mm_loadu_ps(from + i);
        // The conversion takes only the two lower floats, so the upper pair is moved down for the
        // second store. With a count of 6, one pass handles four values and the loop below the
        // last two.
        _mm_storeu_pd(to + i, _mm_cvtps_pd(four));
        _mm_storeu_pd(to + i + 2, _mm_cvtps_pd(_mm_movehl_ps(four, four)));
    }
    for (; i < count; ++i)
        to[i] = from[i];
}

void SetTag(IGixTagInfo* tags, const wchar_t* name, const wchar_t* value) {
    tags->SetValueWW(name, -1, value, -1);
}

}  // namespace

ZrMpcDecoder::ZrMpcDecoder(IGixFile* file) {
    info_.size = sizeof(GixSoundInfo);
    reader_.read = ReadFile;
    reader_.seek = SeekFile;
    reader_.tell = TellFile;
    reader_.get_size = GetFileSize;
    reader_.canseek = CanSeekFile;
    reader_.data = file;
    // This reference keeps the file alive for the callbacks; the destructor gives it back.
    file->AddRef();
}

ZrMpcDecoder::~ZrMpcDecoder() {
    // The demuxer goes before the file because it reads through it. It is null when Open failed.
    if (demux_)
        mpc_demux_exit(demux_);
    FileOf(&reader_)->Release();
}

ZrMpcDecoder* ZrMpcDecoder::Open(IGixFile* file) {
    auto* decoder = new ZrMpcDecoder(file);
    decoder->demux_ = mpc_demux_init(&decoder->reader_);
    if (!decoder->demux_) {
        // Drops the only reference, so the destructor runs and releases the file too.
        decoder->Release();
        return nullptr;
    }
    mpc_streaminfo stream;
    mpc_demux_get_info(decoder->demux_, &stream);
    GixSoundInfo& info = decoder->info_;
    info.song = 1;
    info.songCount = kSongCount;
    info.sampleRate = stream.sample_freq;
    info.sampleKind = GixSamplePcm;
    info.sampleFormat = GixSampleFloat64;
    info.channels = stream.channels;
    // The length is in units of 100 ns: 441000 audible frames at 44100 Hz are 10 s, or 100000000.
    info.length = static_cast<uint64_t>(static_cast<double>(AudibleFrames(stream)) /
                                        stream.sample_freq * 10000000.0);
    info.maxRenderFrames = 0;
    info.capabilities = GixCanSeek;
    return decoder;
}

uint32_t GIX_CALL ZrMpcDecoder::Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                                       uint32_t flags) {
    if (info)
        *info = nullptr;
    // Both 0 and 1 pass and mean the single song.
    if (song > kSongCount)
        return 0;
    if (tags && (flags & GixTagOthers)) {
        mpc_streaminfo stream;
        mpc_demux_get_info(demux_, &stream);
        wchar_t text[kMpcTagTextChars];
        MpcBitrateText(stream.average_bitrate, text);
        SetTag(tags, L"Bitrate", text);
        // A stored value of 0 means the stream carries none.
        const struct {
            const wchar_t* name;
            uint16_t stored;
            void (*format)(uint16_t, wchar_t (&)[kMpcTagTextChars]);
        } replayGain[] = {
            {L"Replaygain_Track_Gain", stream.gain_title, MpcGainText},
            {L"Replaygain_Album_Gain", stream.gain_album, MpcGainText},
            {L"Replaygain_Track_Peak", stream.peak_title, MpcPeakText},
            {L"Replaygain_Album_Peak", stream.peak_album, MpcPeakText},
        };
        for (const auto& value : replayGain) {
            if (value.stored == 0)
                continue;
            value.format(value.stored, text);
            SetTag(tags, value.name, text);
        }
    }
    if (info)
        *info = &info_;
    return 1;
}

// Returns fewer frames than asked only when no further frame could be decoded. Counts are in
// frames; the buffer offsets multiply them by the channels.
uint32_t GIX_CALL ZrMpcDecoder::Render(void* buffer, uint32_t frames) {
    auto* out = static_cast<double*>(buffer);
    const uint32_t channels = info_.channels;
    uint32_t written = 0;
    while (written < frames) {
        const uint32_t wanted = frames - written;
        if (framesLeft_ == 0) {
            if (!DecodeNextFrame())
                break;
            // The part that the caller takes goes straight to its buffer; only the
            // rest waits in the sample buffer, at its place in the frame.
            const uint32_t count = std::min(framesInBuffer_, wanted);
            // Of a 1152-frame block with 500 wanted, frames 0 to 499 go to the caller and 500 to
            // 1151 are widened into the sample buffer at index 500 times channels.
            const float* floats = DecodedFloats();
            WidenToDoubles(floats, out + size_t{written} * channels, size_t{count} * channels);
            WidenToDoubles(floats + size_t{count} * channels, samples_ + size_t{count} * channels,
                           size_t{framesInBuffer_ - count} * channels);
            written += count;
            // May be 0, when the caller took the whole frame or the frame held no samples; the
            // loop then decodes another if more is wanted.
            framesLeft_ = framesInBuffer_ - count;
            continue;
        }
        const uint32_t count = std::min(framesLeft_, wanted);
        // The waiting frames are the last ones of the block: with 1152 in the buffer and 652 left,
        // copying resumes at frame 500.
        std::memcpy(out + size_t{written} * channels,
                    samples_ + size_t{framesInBuffer_ - framesLeft_} * channels,
                    size_t{count} * channels * sizeof(double));
        written += count;
        framesLeft_ -= count;
    }
    return written;
}

float* ZrMpcDecoder::DecodedFloats() {
    // The upper half starts at double 2304, which leaves the lower half free for the widened
    // samples.
    return reinterpret_cast<float*>(samples_ + kBufferDoubles / 2);
}

bool ZrMpcDecoder::DecodeNextFrame() {
    mpc_frame_info frame{};
    frame.buffer = DecodedFloats();
    // Cleared before decoding, so a failure leaves no stale frames for Render to hand out.
    framesLeft_ = framesInBuffer_ = 0;
    // libmpcdec marks the end of the stream with bits of -1 while the status is still OK, so both
    // are tested.
    if (mpc_demux_decode(demux_, &frame) != MPC_STATUS_OK || frame.bits == -1)
        return false;
    // At most 2304 values, such as 1152 stereo frames, fit below the floats. A larger frame would
    // make the widening overwrite floats that are not read yet.
    if (size_t{frame.samples} * info_.channels > kBufferDoubles / 2)
        return false;
    framesInBuffer_ = frame.samples;
    return true;
}

uint64_t GIX_CALL ZrMpcDecoder::Seek(uint64_t frame, uint32_t /*flags*/) {
    // Frames waiting from the old position must not be played after the jump.
    framesLeft_ = framesInBuffer_ = 0;
    // libmpcdec stops a seek past the end at the end and reports success; the
    // frame reached is what the caller must hear about.
    mpc_streaminfo stream;
    mpc_demux_get_info(demux_, &stream);
    // With 1000 samples and 200 of leading silence, 800 are audible, so a request for 900 goes to
    // 800 and reports 800.
    const uint64_t reached = std::min(frame, AudibleFrames(stream));
    if (mpc_demux_seek_sample(demux_, reached) != MPC_STATUS_OK) {
        // After a failed seek the position is not known, so decoding is sent back to the start,
        // which matches the 0 returned.
        mpc_demux_seek_sample(demux_, 0);
        return 0;
    }
    return reached;
}

uint64_t GIX_CALL ZrMpcDecoder::UpdateConfig(void* /*reserved*/) {
    return 0;
}

mpc_int32_t ZrMpcDecoder::ReadFile(mpc_reader* reader, void* buffer, mpc_int32_t size) {
    // A negative size would become a huge count in the unsigned cast.
    if (size <= 0)
        return 0;
    return static_cast<mpc_int32_t>(FileOf(reader)->Read(buffer, static_cast<uint32_t>(size)));
}

mpc_bool_t ZrMpcDecoder::SeekFile(mpc_reader* reader, mpc_int32_t offset) {
    return FileOf(reader)->Seek(offset, GixSeekBegin) != kSeekFailed;
}

mpc_int32_t ZrMpcDecoder::TellFile(mpc_reader* reader) {
    return static_cast<mpc_int32_t>(FileOf(reader)->Seek(0, GixSeekCurrent));
}

mpc_int32_t ZrMpcDecoder::GetFileSize(mpc_reader* reader) {
    // libmpcdec keeps sizes in 32 signed bits.
    int64_t size = FileOf(reader)->GetSize();
    // A size that is negative or above 2147483647 is reported as 0 rather than cut to a wrong
    // 32-bit value.
    return size >= 0 && static_cast<uint64_t>(size) <= kLargestReportedSize
               ? static_cast<mpc_int32_t>(size)
               : 0;
}

mpc_bool_t ZrMpcDecoder::CanSeekFile(mpc_reader*) {
    return MPC_TRUE;
}
