#include "gix/remote/remote_decoder_client.h"

#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"

uint32_t ZrDecoderFrameBytes(int32_t sampleFormat, uint32_t channels) {
    switch (sampleFormat) {
    case GixSampleFloat64:
    case GixSampleFloat32:
    case GixSampleInt32:
    case GixSampleInt24:
    case GixSampleInt16:
    case GixSampleUInt8: break;
    default: return 0;
    }
    if (channels == 0 || channels > 256)
        return 0;
    const uint32_t bits = static_cast<uint32_t>(sampleFormat < 0 ? -sampleFormat : sampleFormat);
    return bits / 8 * channels;
}

uint32_t ZrDecoderRenderUnit(uint32_t frameBytes, uint32_t pluginLimit) {
    uint32_t unit = frameBytes ? ZrDecoderUnitBytes / frameBytes : ZrDecoderLeastRenderUnit;
    if (unit < ZrDecoderLeastRenderUnit)
        unit = ZrDecoderLeastRenderUnit;
    if (unit > ZrDecoderMaxRenderUnit)
        unit = ZrDecoderMaxRenderUnit;
    return pluginLimit && pluginLimit < unit ? pluginLimit : unit;
}

ZrRemoteDecoderClient::ZrRemoteDecoderClient()
    : ZrRemoteKindClient(ZrKindAreaDecoder, L"RemoteDecoderServer") {}

ZrRemoteDecoderClient::~ZrRemoteDecoderClient() {
    CloseSampleMapping();
}

void ZrRemoteDecoderClient::CloseSampleMapping() {
    if (sampleView)
        UnmapViewOfFile(sampleView);
    if (sampleMapping)
        CloseHandle(sampleMapping);
    sampleView = nullptr;
    sampleMapping = nullptr;
    sampleFrames = 0;
    sampleFrameBytes = 0;
    sampleName[0] = 0;
    DropBlock();
}

void ZrRemoteDecoderClient::ResetKind() {
    // The view of the runner's sample mapping stays for the next song the
    // pooled channel plays: the runner keeps the mapping, and opening and
    // mapping it again costs a few hundred microseconds a song under Wine.
    DropBlock();
    frameBytes = 0;
    midiSet = false;
}

bool ZrRemoteDecoderClient::Load(ZrGixModuleInfo* info, const wchar_t* path,
                                 const wchar_t* multiSongList, uint32_t bitness,
                                 IGixUnkProvider* provider) {
    if (!LoadModule(L"decoder", path, bitness, provider))
        return false;
    bool ok = true;
    uint32_t wantsList;
    memcpy(&wantsList, KindArea() + ZrDecoderRequestFlagAt, 4);
    if (wantsList) {
        Lock();
        wchar_t* list = reinterpret_cast<wchar_t*>(KindArea() + ZrDecoderSamplesAt);
        const wchar_t* source = multiSongList ? multiSongList : L"";
        ZrStrCpy(list, source, ZrDecoderMultiSongListBytes);
        // A list that does not fit ends at its last whole extension, so that
        // no cut extension reaches the plug-in.
        const size_t kept = wcslen(list);
        if (source[kept] && source[kept] != L'/') {
            wchar_t* slash = wcsrchr(list, L'/');
            if (slash)
                *slash = 0;
            else
                list[0] = 0;
        }
        ok = Call(ZrDecoderMultiSongList, 0, 0, 0) && Answer() != 0;
        Unlock();
    }
    if (ok && info)
        ok = GetModuleInfo(info);
    return ok;
}

void ZrRemoteDecoderClient::SetMidiSettings(int32_t mapMode, int32_t portMode,
                                            const wchar_t* portA) {
    midiSet = true;
    midiMapMode = mapMode;
    midiPortMode = portMode;
    ZrStrCpy(midiPortA, portA ? portA : L"", sizeof(midiPortA));
}

void ZrRemoteDecoderClient::SendMidiSettings() {
    // The runner starts every load with the defaults: only others are sent.
    if (!midiSet || (!midiMapMode && !midiPortMode && !midiPortA[0]))
        return;
    ZrStrCpy(reinterpret_cast<wchar_t*>(KindArea() + ZrDecoderSamplesAt), midiPortA,
             ZrDecoderMidiPortBytes);
    Call(ZrDecoderMidiSettings, static_cast<uint64_t>(static_cast<uint32_t>(midiMapMode)),
         static_cast<uint64_t>(static_cast<uint32_t>(midiPortMode)), 0);
}

uint32_t ZrRemoteDecoderClient::Open(const GixOpenRequest* request, IGixFile* file,
                                     IGixFolder* folder) {
    if (!data || !file || !ServeFileAndFolder(file, folder))
        return 0;
    Lock();
    DropBlock();
    SendMidiSettings();
    ZrPutOpenRequest(KindArea() + ZrDecoderInfoAt, request);
    uint32_t songs = 0;
    if (Call(ZrDecoderOpen, request ? 1 : 0, 0, 0))
        songs = static_cast<uint32_t>(Answer());
    Unlock();
    return songs;
}

namespace {

// Skips the decimal digits at text; null when there are none.
const wchar_t* SkipDigits(const wchar_t* text) {
    const wchar_t* at = text;
    while (*at >= L'0' && *at <= L'9')
        ++at;
    return at == text ? nullptr : at;
}

// Whether name is a status mapping name as the runner of runnerId makes
// them: "hux_status_filemapping_<runner id>_<number>_<number>".
bool IsStatusMappingName(const wchar_t* name, DWORD runnerId) {
    wchar_t prefix[64];
    ZrSPrintf(prefix, sizeof(prefix), L"hux_status_filemapping_%lu_",
              static_cast<unsigned long>(runnerId));
    const size_t length = wcslen(prefix);
    if (wcsncmp(name, prefix, length) != 0)
        return false;
    const wchar_t* at = SkipDigits(name + length);
    if (!at || *at != L'_')
        return false;
    at = SkipDigits(at + 1);
    return at && *at == 0;
}

}  // namespace

void ZrRemoteDecoderClient::GetStatusMappingName(wchar_t* buffer, int bytes) {
    if (!buffer || bytes < 2)
        return;
    buffer[0] = 0;
    if (!IsAlive())
        return;
    // The player opens this mapping for writing: only the runner's own form is taken.
    wchar_t name[ZrChannelNameBytes / 2];
    if (ZrCopyPeerText(name, sizeof(name),
                       reinterpret_cast<const wchar_t*>(KindArea() + ZrDecoderStatusNameAt),
                       ZrChannelNameBytes) &&
        IsStatusMappingName(name, ServingProcessId()))
        ZrStrCpy(buffer, name, bytes);
}

uint32_t ZrRemoteDecoderClient::Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                                       uint32_t flags) {
    if (info)
        *info = nullptr;
    if (!data)
        return 0;
    // A store given and not served fails the select: its song's tags would
    // be lost without a word.
    if (!ServeTagInfo(tags))
        return 0;
    const bool served = tags != nullptr;
    Lock();
    DropBlock();
    uint32_t answer = 0;
    if (Call(ZrDecoderSelect, (static_cast<uint64_t>(flags) << 32) | song,
             uint64_t{info ? ZrDecoderSelectInfo : 0u} |
                 uint64_t{served ? ZrDecoderSelectTags : 0u},
             0, ZrDecoderSongCallSpinMicroseconds))
        answer = static_cast<uint32_t>(Answer());
    if (answer) {
        // A private copy: the runner can change the kind area at any time.
        memcpy(&soundInfo, KindArea() + ZrDecoderInfoAt, sizeof(soundInfo));
        frameBytes = ZrDecoderFrameBytes(soundInfo.sampleFormat, soundInfo.channels);
        wchar_t name[ZrChannelNameBytes / 2];
        const bool named = ZrCopyPeerText(
            name, sizeof(name), reinterpret_cast<const wchar_t*>(KindArea() + ZrDecoderSamplesAt),
            ZrChannelNameBytes);
        const uint32_t unit = soundInfo.maxRenderFrames;
        // The runner keeps its mapping for the next song of the same size:
        // the view held stays.
        const bool same = sampleView && named && frameBytes && frameBytes == sampleFrameBytes &&
                          unit == sampleFrames && ZrStrCmp(name, sampleName) == 0;
        if (!same)
            CloseSampleMapping();
        if (!frameBytes || !named) {
            answer = 0;
        } else if (name[0] && !same) {
            // Only a name of the form the runner makes: never another
            // object of the player's session.
            if (unit == 0 || unit > ZrDecoderMaxRenderUnit || !ZrIsChannelName(name)) {
                answer = 0;
            } else {
                const SIZE_T bytes = static_cast<SIZE_T>(frameBytes) * unit * 2;
                sampleMapping = OpenFileMappingW(FILE_MAP_READ, FALSE, name);
                if (sampleMapping)
                    sampleView = static_cast<const unsigned char*>(
                        MapViewOfFile(sampleMapping, FILE_MAP_READ, 0, 0, bytes));
                if (sampleView) {
                    sampleFrames = unit;
                    sampleFrameBytes = frameBytes;
                    ZrStrCpy(sampleName, name, sizeof(sampleName));
                } else {
                    answer = 0;
                }
            }
        }
        if (!answer) {
            CloseSampleMapping();
            frameBytes = 0;
        }
    }
    Unlock();
    if (answer && soundInfo.maxRenderFrames > ZrDecoderCallerRenderLimit)
        soundInfo.maxRenderFrames = ZrDecoderCallerRenderLimit;
    if (answer && info)
        *info = &soundInfo;
    DropTagInfo();
    return answer;
}

uint32_t ZrRemoteDecoderClient::Render(void* buffer, uint32_t frames) {
    if (!buffer || !frames || !frameBytes)
        return 0;
    Lock();
    const uint32_t copied = sampleView
                                ? RenderFromBlocks(static_cast<unsigned char*>(buffer), frames)
                                : RenderInline(buffer, frames);
    Unlock();
    return copied;
}

uint32_t ZrRemoteDecoderClient::RenderInline(void* buffer, uint32_t frames) {
    if (!Call(ZrDecoderRender, frames, 0, 0))
        return 0;
    // Never more than asked for, than the runner may have written, or than
    // the caller's buffer holds.
    const uint64_t answer = Answer();
    const uint32_t capacity = ZrDecoderInlineBytes / frameBytes;
    uint64_t count = answer < frames ? answer : frames;
    if (count > capacity)
        count = capacity;
    memcpy(buffer, KindArea() + ZrDecoderSamplesAt, static_cast<size_t>(count) * frameBytes);
    return static_cast<uint32_t>(count);
}

namespace {

int64_t MicrosecondsNow() {
    static const int64_t ticksPerSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart > 0 ? frequency.QuadPart : int64_t{1000000};
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart / ticksPerSecond * 1000000 +
           now.QuadPart % ticksPerSecond * 1000000 / ticksPerSecond;
}

}  // namespace

uint32_t ZrRemoteDecoderClient::RenderFromBlocks(unsigned char* buffer, uint32_t frames) {
    uint32_t copied = 0;
    while (copied < frames) {
        if (blockTaken == blockFrames) {
            // A block that came back short ends this call: the caller learns
            // of the end (or the plug-in's short answer) as it would in
            // process, and the next call asks the runner again.
            if (blockShort && copied)
                break;
            DropBlock();
            // The next unit of a fast plug-in is watched for rather than
            // slept for; one that took longer than the longest watch is not.
            const int64_t spin = unitWait > ZrRequesterLongSpinMicroseconds
                                     ? ZrRequesterSpinMicroseconds
                                     : unitWait + unitWait / 2 + ZrRequesterSpinMicroseconds;
            const int64_t asked = MicrosecondsNow();
            if (!Call(ZrDecoderRender, sampleFrames, ZrDecoderRenderSlots, 0,
                      static_cast<int>(spin)))
                break;
            unitWait = MicrosecondsNow() - asked;
            ++unitsFetched;
            const uint64_t answer = Answer();
            const uint64_t slot = (answer & ~ZrDecoderMoreFollows) >> 32;
            const uint32_t frames = static_cast<uint32_t>(answer);
            if (slot > 1)
                break;  // a broken answer: nothing of it is used
            blockData = sampleView + static_cast<size_t>(slot) * sampleFrames * frameBytes;
            blockFrames = frames < sampleFrames ? frames : sampleFrames;
            blockShort = blockFrames < sampleFrames && !(answer & ZrDecoderMoreFollows);
            if (!blockFrames)
                break;
        }
        uint32_t take = blockFrames - blockTaken;
        if (take > frames - copied)
            take = frames - copied;
        memcpy(buffer + static_cast<size_t>(copied) * frameBytes,
               blockData + static_cast<size_t>(blockTaken) * frameBytes,
               static_cast<size_t>(take) * frameBytes);
        blockTaken += take;
        copied += take;
    }
    return copied;
}

void ZrRemoteDecoderClient::DropBlock() {
    blockFrames = 0;
    blockTaken = 0;
    blockShort = false;
}

uint64_t ZrRemoteDecoderClient::Seek(uint64_t frame, uint32_t flags) {
    uint64_t answer = 0;
    Lock();
    DropBlock();
    KindCall(ZrDecoderSeek, frame, flags, 0, &answer, ZrDecoderSongCallSpinMicroseconds);
    Unlock();
    return answer;
}

uint64_t ZrRemoteDecoderClient::UpdateConfig(void*) {
    Lock();
    const uint32_t unread = blockFrames - blockTaken;
    uint64_t answer = 0;
    if (Call(ZrModuleUpdateConfig, unread, 0, 0)) {
        answer = Answer();
        // The runner says in argument 1 whether it went back to the first
        // frame not handed out.
        if (header && header->argument1 == ZrDecoderRenderedAgain)
            DropBlock();
    }
    Unlock();
    return answer;
}
