/*
 * Translates between the frame-based decoder interface and a plug-in that counts in bytes and
 * milliseconds. OpenSong or KeepUnopened is called once, before the other calls: the first gets a
 * handle from the plug-in and fills info and frameBytes, on which Render and Seek depend; the
 * second keeps just the file, enough for Select to read tags. A multi-song file uses the plug-in's
 * position as a song selector, 1000 per song, instead of a time.
 */
#include "gix/host/old_decoder.h"

#include <cstring>

namespace {

constexpr uint64_t Unknown = ~0ull;

void SayRefused(const char* why) {
    char text[160];
    wsprintfA(text, "gix: an older plug-in's song is refused: %s\n", why);
    OutputDebugStringA(text);
}

}  // namespace

ZrGixOldDecoder::ZrGixOldDecoder(const HuxModule* record, HuxGetTestTagInfoProc tags)
    : module(record), tagFunction(tags) {
    info.size = sizeof(info);
}

ZrGixOldDecoder::~ZrGixOldDecoder() {
    // Tested separately from file: a song refused after the plug-in opened it has a handle but no
    // file.
    if (handle)
        module->Close(handle);
    if (file)
        file->Release();
}

HRESULT ZrGixOldDecoder::QueryInterface(const GUID* iid, void** out) {
    if (out && iid && GixIsEqualId(*iid, IID_ZrGixOldDecoder)) {
        *out = this;
        AddRef();
        return GixOk;
    }
    return ZrGixUnknownImpl<IGixDecoder>::QueryInterface(iid, out);
}

uint32_t ZrGixOldDecoder::KeepUnopened(IGixFile* source) {
    if (handle || file || !source)
        return 0;
    file = source;
    file->AddRef();
    info.songCount = 1;
    return 1;
}

uint32_t ZrGixOldDecoder::OpenSong(const GixOpenRequest* request, IGixFile* source) {
    if (handle || file || !source)
        return 0;
    const char* path = nullptr;
    if (!source->GetRealFileA(&path) || !path)
        return 0;
    HuxSoundInfo sound = {};
    if (request) {
        // The bits are copied as they are, without any conversion.
        memcpy(&sound.sampleRate, &request->sampleRate, sizeof(sound.sampleRate));
        memcpy(&sound.sampleFormat, &request->sampleFormat, sizeof(sound.sampleFormat));
    }
    handle = module->Open(path, &sound);
    if (!handle)
        return 0;
    // The frame size and the rate divide every Render and Seek: a song that
    // makes either 0 cannot be played and is refused here (the handle is
    // closed when the decoder ends).
    const int64_t format = sound.sampleFormat;
    // A negative format counts by its magnitude: -32 with 2 channels gives 4 * 2 = 8 bytes a
    // frame. A magnitude below 8 gives 0 and is refused below.
    const uint64_t sampleBytes = static_cast<uint64_t>(format < 0 ? -format : format) / 8;
    const uint64_t bytes = static_cast<uint64_t>(sound.channels) * sampleBytes;
    if (sound.channels == 0) {
        SayRefused("it has no channels");
        return 0;
    }
    if (bytes == 0 || bytes > 0xFFFFFFFFull) {
        SayRefused("its sample format has fewer than 8 bits or too many channels");
        return 0;
    }
    if (sound.sampleRate == 0) {
        SayRefused("its sample rate is 0");
        return 0;
    }
    frameBytes = static_cast<uint32_t>(bytes);
    info.sampleKind = GixSamplePcm;
    info.sampleRate = sound.sampleRate;
    info.sampleFormat = sound.sampleFormat;
    info.channels = sound.channels;
    // Milliseconds become units of 100 ns, so 3000 gives 30000000; the 64-bit factor keeps long
    // songs from overflowing.
    info.length = sound.length == HuxLengthUnknown ? Unknown : sound.length * 10000ull;
    info.capabilities = sound.canSeek ? 7u : 0u;
    if (sound.endless) {
        info.loopLength = -1;
        info.fadeOutLength = -1;
    }
    info.maxRenderFrames = sound.preferredBytes / frameBytes;
    if (sound.multiSong) {
        multiSong = 1;
        // A length of 5000 means 5 songs. Below 1000 the count is 0, which the caller takes as a
        // refusal.
        info.songCount = sound.length / 1000;
        info.length = Unknown;
        info.capabilities = 0;
    } else {
        info.songCount = 1;
    }
    file = source;
    file->AddRef();
    return info.songCount;
}

uint32_t ZrGixOldDecoder::Select(uint32_t song, const GixSoundInfo** out, IGixTagInfo* tags,
                                 uint32_t) {
    if (out)
        *out = nullptr;
    if (song > info.songCount)
        return 0;
    // Tags are read through the path, not the handle, so this also works for a file that was kept
    // unopened.
    if (tags && tagFunction) {
        const char* path = nullptr;
        if (!file || !file->GetRealFileA(&path) || !path)
            return 0;
        IHuxTagInfo* older = nullptr;
        // The older setter has no reference count: nothing to release.
        if (tags->QueryInterface(&IID_IHuxTagInfo, reinterpret_cast<void**>(&older)) == GixOk &&
            older)
            tagFunction(path, older);
    }
    if (!out || !handle)
        return song;
    // A single song is rewound and answered as song 1, whatever number was asked for.
    if (!multiSong) {
        module->SetPosition(handle, 0);
        info.song = 1;
        *out = &info;
        return 1;
    }
    // Song 3 is position 3000.
    module->SetPosition(handle, song * 1000);
    info.song = song;
    *out = &info;
    return song;
}

uint32_t ZrGixOldDecoder::Render(void* buffer, uint32_t frames) {
    if (!handle || !buffer || frames == 0)
        return 0;
    // Keeps the byte count below within 32 bits: with 4 bytes a frame, at most 1073741823 frames.
    // frameBytes is not 0 for any song OpenSong accepted.
    const uint32_t most = 0xFFFFFFFFu / frameBytes;
    if (frames > most)
        frames = most;
    // A partial frame at the end is dropped, and a count above the request is cut to it.
    const uint32_t written = module->Render(handle, buffer, frames * frameBytes) / frameBytes;
    return written > frames ? frames : written;
}

uint64_t ZrGixOldDecoder::Seek(uint64_t frame, uint32_t) {
    if (!handle)
        return 0;
    // Positions choose songs here, so the frame is ignored and the plug-in's answer is returned
    // unconverted.
    if (multiSong)
        return module->SetPosition(handle, 0);
    // Whole seconds and the rest are converted apart, so that a large frame is not multiplied by
    // 1000. Frame 66150 at 44100 Hz gives 1000 + 500 = 1500 ms.
    uint64_t milliseconds =
        frame / info.sampleRate * 1000 + frame % info.sampleRate * 1000 / info.sampleRate;
    // The plug-in takes a 32-bit position, so later times stop at its largest value.
    if (milliseconds > 0xFFFFFFFFull)
        milliseconds = 0xFFFFFFFFull;
    const uint64_t reached = module->SetPosition(handle, static_cast<uint32_t>(milliseconds));
    return reached * info.sampleRate / 1000;
}
