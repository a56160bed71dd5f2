#include "runner/decoder_server.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/host/old_decoder.h"
#include "gix/host/old_decoder_module.h"
#include "gix/remote/remote_decoder_client.h"
#include "gix/remote/remote_tag_info.h"
#include "runner/runner_provider.h"

bool ZrRunnerDecoderKind::SetInfo(ZrGixModuleInfo* out, const Info& info) {
    return out->Set(sizeof(void*) * 8, info.interfaceVersion, info.pluginVersion,
                    info.instanceLimit, info.pluginId, info.hasConfig, info.tagFlags,
                    info.description, info.credits, info.extensions, info.multiSongExtensions);
}

ZrRunnerDecoderServer::ZrRunnerDecoderServer()
    : ZrRunnerKindServer(ZrKindAreaDecoder, ZrChannelKindDecoder) {}

ZrRunnerDecoderServer::~ZrRunnerDecoderServer() {
    ReleaseModule();
    CloseSamples();
}

bool ZrRunnerDecoderServer::CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) {
    // A gix module never asks for the host's multi-song extensions.
    memset(KindArea() + ZrDecoderRequestFlagAt, 0, 4);
    return ZrRunnerKindServer::CreateModule(entry, provider);
}

bool ZrRunnerDecoderServer::CreateOlderModule(HMODULE library, IGixUnkProvider* provider) {
    // The adapter needs the host's multi-song extensions, which the player
    // sends after this load when the flag asks for them.
    IGixDecoderModule* created = ZrLoadHuxModule(library, L"", provider);
    if (!created || !TakeModule(created))
        return false;
    older = true;
    const uint32_t wanted = 1;
    memcpy(KindArea() + ZrDecoderRequestFlagAt, &wanted, 4);
    return true;
}

void ZrRunnerDecoderServer::TakeMultiSongList() {
    header->argument3 = module ? 1 : 0;
    if (!older || instance)
        return;
    wchar_t list[ZrDecoderMultiSongListBytes / 2];
    if (!ZrCopyPeerText(list, sizeof(list),
                        reinterpret_cast<const wchar_t*>(KindArea() + ZrDecoderSamplesAt),
                        ZrDecoderMultiSongListBytes))
        list[0] = 0;
    IGixDecoderModule* created = ZrLoadHuxModule(Library(), list, Provider());
    ReleaseModule();
    older = false;
    header->argument3 = created && TakeModule(created) ? 1 : 0;
    older = module != nullptr;
}

void ZrRunnerDecoderServer::CloseSamples() {
    if (samples)
        UnmapViewOfFile(samples);
    if (sampleMapping)
        CloseHandle(sampleMapping);
    samples = nullptr;
    sampleMapping = nullptr;
    unitFrames = 0;
    frameBytes = 0;
    aheadSlot = -1;
}

void ZrRunnerDecoderServer::ReleaseInstance() {
    // The sample mapping stays for the next song of the same size: making
    // it and touching its pages again costs about a millisecond a song.
    aheadSlot = -1;
    selected = false;
    ZrRunnerKindServer::ReleaseInstance();
}

void ZrRunnerDecoderServer::ReleaseModule() {
    ZrRunnerKindServer::ReleaseModule();
    older = false;
}

void ZrRunnerDecoderServer::Open() {
    header->argument3 = 0;
    ReleaseInstance();
    if (!module)
        return;
    if (!AttachFileAndFolder())
        return;
    GixOpenRequest request;
    memcpy(&request, KindArea() + ZrDecoderInfoAt, sizeof(request));
    unsigned char* samplesField = KindArea() + ZrDecoderSamplesAt;
    memset(samplesField, 0, ZrChannelNameBytes);
    IGixDecoder* opened = nullptr;
    const uint32_t songs =
        module->Open(header->argument1 ? &request : nullptr, file, folder, &opened);
    if (!songs || !opened) {
        if (opened)
            opened->Release();
        return;
    }
    instance = opened;
    untouched = true;
    // An older plug-in's song is named by the plug-in's own handle.
    const void* handle = instance;
    ZrGixOldDecoder* inner = nullptr;
    if (older &&
        instance->QueryInterface(&IID_ZrGixOldDecoder, reinterpret_cast<void**>(&inner)) == GixOk &&
        inner) {
        handle = inner->GetHandle();
        inner->Release();
    }
    ZrSPrintf(reinterpret_cast<wchar_t*>(KindArea() + ZrDecoderStatusNameAt), ZrChannelNameBytes,
              L"hux_status_filemapping_%lu_%llu_%llu",
              static_cast<unsigned long>(GetCurrentProcessId()),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(Library())),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
    header->argument3 = songs;
}

void ZrRunnerDecoderServer::Select() {
    const uint64_t argument1 = header->argument1;
    header->argument3 = 0;
    aheadSlot = -1;
    if (!instance)
        return;
    ZrRemoteTagInfoClient* tags = nullptr;
    if ((header->argument2 & ZrDecoderSelectTags) && !AttachServedTags(&tags))
        return;
    const GixSoundInfo* info = nullptr;
    const uint32_t song = instance->Select(static_cast<uint32_t>(argument1), &info, tags,
                                           static_cast<uint32_t>(argument1 >> 32));
    if (tags)
        tags->Release();
    unsigned char* samplesField = KindArea() + ZrDecoderSamplesAt;
    memset(samplesField, 0, ZrChannelNameBytes);
    if (!song || !info)
        return;
    GixSoundInfo copy;
    memcpy(&copy, info, sizeof(copy));
    const uint32_t bytes = ZrDecoderFrameBytes(copy.sampleFormat, copy.channels);
    if (!bytes)
        return;
    const uint32_t unit = ZrDecoderRenderUnit(bytes, copy.maxRenderFrames);
    copy.maxRenderFrames = unit;
    if (!samples || unit != unitFrames || bytes != frameBytes) {
        CloseSamples();
        wchar_t mappingName[ZrChannelNameLetters + 1];
        ZrMakeChannelName(mappingName, sizeof(mappingName));
        sampleMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           unit * bytes * 2, mappingName);
        if (sampleMapping && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseHandle(sampleMapping);
            sampleMapping = nullptr;
        }
        if (sampleMapping)
            samples = static_cast<unsigned char*>(
                MapViewOfFile(sampleMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!samples) {
            CloseSamples();
            return;
        }
        unitFrames = unit;
        frameBytes = bytes;
        ZrStrCpy(samplePath, mappingName, sizeof(samplePath));
    }
    ZrStrCpy(reinterpret_cast<wchar_t*>(samplesField), samplePath, ZrChannelNameBytes);
    memcpy(KindArea() + ZrDecoderInfoAt, &copy, sizeof(copy));
    header->argument3 = song;
    selected = true;
    delivered = 0;
    seekable = (copy.capabilities & GixCanSeek) != 0;
    songLength = copy.length;
    // Only a song that nothing was rendered of since the open is known to be
    // at its first frame: a plug-in may select a song again where it was.
    StartFirstPart(untouched);
}

void ZrRunnerDecoderServer::StartFirstPart(bool placeKnown) {
    fresh = placeKnown;
    AnswerNow();
    if (!instance || !samples || !selected)
        return;
    StartUnit(0, FirstPart());
    RenderAhead(aheadWanted);
}

uint32_t ZrRunnerDecoderServer::FirstPart() const {
    return unitFrames > ZrDecoderFirstPartFrames ? ZrDecoderFirstPartFrames : unitFrames;
}

void ZrRunnerDecoderServer::StartUnit(uint32_t slot, uint32_t ready) {
    aheadSlot = static_cast<int>(slot);
    aheadFrames = 0;
    aheadEnded = false;
    aheadWanted = unitFrames;
    aheadReady = ready;
}

void ZrRunnerDecoderServer::RenderAhead(uint32_t upTo) {
    unsigned char* slot = Slot(static_cast<uint32_t>(aheadSlot));
    while (aheadFrames < upTo && !aheadEnded) {
        // A render waits for the frames it is to be answered with.
        int32_t next = 0;
        if (NextCommandWaiting(&next) && (next != ZrDecoderRender || aheadFrames >= aheadReady))
            break;
        const uint32_t left = upTo - aheadFrames;
        const uint32_t piece = left < ZrDecoderAheadPieceFrames ? left : ZrDecoderAheadPieceFrames;
        untouched = false;
        uint32_t got =
            instance->Render(slot + static_cast<size_t>(aheadFrames) * frameBytes, piece);
        if (got > piece)
            got = piece;
        aheadFrames += got;
        aheadEnded = got < piece;
    }
}

void ZrRunnerDecoderServer::RenderSlots() {
    // Nothing rendered ahead (a settings change dropped it): a first part of
    // the unit goes out, so that the player does not wait for a whole unit
    // before the rest comes rendered ahead. No command can come before the
    // answer: nothing stops the frames the answer waits for.
    if (aheadSlot < 0)
        StartUnit(0, FirstPart());
    RenderAhead(aheadReady);
    const uint32_t slot = static_cast<uint32_t>(aheadSlot);
    const uint32_t got = aheadFrames;
    // Fewer frames than a unit that are not the song's end: a first part,
    // or frames ahead cut short by a command.
    const bool more = !aheadEnded && got < unitFrames;
    aheadSlot = -1;
    delivered += got;
    fresh = false;
    header->argument3 =
        (more ? ZrDecoderMoreFollows : 0) | (static_cast<uint64_t>(slot) << 32) | got;
    AnswerNow();
    if (aheadEnded)
        return;  // the end of the song: nothing to render ahead
    StartUnit(1 - slot, unitFrames);
    RenderAhead(aheadWanted);
}

uint64_t ZrRunnerDecoderServer::UpdateInstanceConfig() {
    // Frames of the last unit the player's client holds unread (argument 1).
    const uint64_t unread = header->argument1;
    header->argument1 = 0;
    const uint64_t answer = ZrRunnerKindServer::UpdateInstanceConfig();
    // The unit rendered ahead and the frames the client has not handed out
    // have the old settings: they are rendered again from the frame the
    // player reached, so that the change is heard at once and no frame is
    // lost. A song that cannot seek there (no seeking, a length not known, a
    // loop that went on past the length) keeps them.
    if ((aheadSlot >= 0 || unread) && unread <= delivered && instance && seekable &&
        songLength != ~uint64_t(0) && delivered - unread < songLength) {
        aheadSlot = -1;
        untouched = false;
        delivered = instance->Seek(delivered - unread, 0);
        header->argument1 = ZrDecoderRenderedAgain;
    }
    return answer;
}

void ZrRunnerDecoderServer::DispatchKind(int32_t command) {
    switch (command) {
    case ZrDecoderMultiSongList: TakeMultiSongList(); break;
    case ZrDecoderOpen: Open(); break;
    case ZrDecoderMidiSettings: {
        wchar_t port[ZrDecoderMidiPortBytes / 2];
        if (!ZrCopyPeerText(port, sizeof(port),
                            reinterpret_cast<const wchar_t*>(KindArea() + ZrDecoderSamplesAt),
                            ZrDecoderMidiPortBytes))
            port[0] = 0;
        ZrRunnerProvider* provider = static_cast<ZrRunnerProvider*>(Provider());
        if (provider)
            provider->SetMidiSettings(static_cast<int32_t>(header->argument1),
                                      static_cast<int32_t>(header->argument2), port);
        header->argument3 = provider ? 1 : 0;
        break;
    }
    case ZrDecoderSelect: Select(); break;
    case ZrDecoderRender: {
        header->argument3 = 0;
        if (!instance || !samples || !selected)
            break;
        if (header->argument2 == ZrDecoderRenderSlots) {
            RenderSlots();
            break;
        }
        if (aheadSlot >= 0 && aheadFrames && seekable)
            instance->Seek(delivered, 0);  // the frames ahead are not lost
        aheadSlot = -1;
        fresh = false;
        untouched = false;
        const uint64_t wanted = header->argument1;
        const uint32_t frames = wanted < unitFrames ? static_cast<uint32_t>(wanted) : unitFrames;
        const uint32_t got = instance->Render(samples, frames);
        header->argument3 = got < frames ? got : frames;
        delivered += header->argument3;
        break;
    }
    case ZrDecoderSeek:
        if (instance && fresh && aheadSlot >= 0 && header->argument1 == delivered) {
            // Nothing was handed out since the seek or the select of a song
            // nothing was rendered of, and the frames ahead begin at the
            // frame asked for: they stay, and so does the plug-in's place
            // after them. A plug-in's seek to the start reaches it.
            header->argument3 = delivered;
            AnswerNow();
            RenderAhead(aheadWanted);
            break;
        }
        aheadSlot = -1;
        untouched = false;
        header->argument3 =
            instance ? instance->Seek(header->argument1, static_cast<uint32_t>(header->argument2))
                     : 0;
        delivered = header->argument3;
        StartFirstPart(true);
        break;
    default: break;
    }
}
