#include "runner/decoder_server.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/gix_module_factory.h"
#include "gix/old_decoder.h"
#include "gix/old_decoder_module.h"
#include "gix/remote_decoder_client.h"
#include "gix/remote_file.h"
#include "gix/remote_tag_info.h"

ZrRunnerDecoderServer::ZrRunnerDecoderServer()
    : ZrRunnerModuleServer(ZrKindAreaDecoder, ZrChannelKindDecoder) {}

ZrRunnerDecoderServer::~ZrRunnerDecoderServer() {
    ReleaseInstance();
    ReleaseModule();
}

bool ZrRunnerDecoderServer::CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) {
    IGixDecoderModule* created = nullptr;
    if (ZrCreateDecoderModule(entry, provider, &created) != GixOk || !created)
        return false;
    memset(KindArea() + ZrDecoderRequestFlagAt, 0, 4);
    return TakeModule(created);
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

bool ZrRunnerDecoderServer::TakeModule(IGixDecoderModule* created) {
    const GixDecoderModuleInfo* info = nullptr;
    uint32_t version = 0;
    if (created->GetModuleInfo(&info) && info)
        memcpy(&version, &info->interfaceVersion, 4);
    if (version != GixDecoderInterfaceVersion100 && version != GixDecoderInterfaceVersion200) {
        created->Release();
        return false;
    }
    module = created;
    return true;
}

void ZrRunnerDecoderServer::TakeMultiSongList() {
    header->argument3 = module ? 1 : 0;
    if (!older || decoder)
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

bool ZrRunnerDecoderServer::GetModuleInfo(ZrGixModuleInfo* out) {
    const GixDecoderModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixDecoderModuleInfo copy;
    memcpy(&copy, info, sizeof(copy));
    return out->Set(sizeof(void*) * 8, copy.interfaceVersion, copy.pluginVersion,
                    copy.instanceLimit, copy.pluginId, copy.hasConfig, copy.tagFlags,
                    copy.description, copy.credits, copy.extensions, copy.multiSongExtensions);
}

uint32_t ZrRunnerDecoderServer::EnumConfig(IGixConfigEnumerator* enumerator) {
    return module ? module->EnumConfig(enumerator) : 0;
}

int32_t ZrRunnerDecoderServer::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                           int64_t intValue, double floatValue,
                                           const wchar_t* text) {
    return module ? module->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

uint64_t ZrRunnerDecoderServer::UpdateInstanceConfig() {
    return decoder ? decoder->UpdateConfig(nullptr) : 0;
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
}

void ZrRunnerDecoderServer::ReleaseInstance() {
    CloseSamples();
    if (decoder)
        decoder->Release();
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    decoder = nullptr;
    file = nullptr;
    folder = nullptr;
}

void ZrRunnerDecoderServer::ReleaseModule() {
    ReleaseInstance();
    if (module)
        module->Release();
    module = nullptr;
    older = false;
}

void ZrRunnerDecoderServer::Open() {
    header->argument3 = 0;
    ReleaseInstance();
    if (!module)
        return;
    wchar_t name[ZrChannelNameBytes / 2];
    ServedName(0, name, sizeof(name));
    // The player serves the song's file and folder: it is their serving side.
    if (!name[0] || !ZrRemoteFileClient::Attach(&file, name, PlayerId(), servingId))
        return;
    ServedName(1, name, sizeof(name));
    if (name[0]) {
        ZrRemoteFolderClient* served = new ZrRemoteFolderClient;
        if (served->Attach(name, PlayerId(), servingId))
            folder = served;
        else
            served->Release();
    }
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
    decoder = opened;
    // An older plug-in's song is named by the plug-in's own handle.
    const void* handle = decoder;
    ZrGixOldDecoder* inner = nullptr;
    if (older &&
        decoder->QueryInterface(&IID_ZrGixOldDecoder, reinterpret_cast<void**>(&inner)) == GixOk &&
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
    if (!decoder)
        return;
    ZrRemoteTagInfoClient* tags = nullptr;
    wchar_t name[ZrChannelNameBytes / 2];
    ServedName(2, name, sizeof(name));
    if (name[0]) {
        tags = new ZrRemoteTagInfoClient;
        if (!tags->Attach(name, PlayerId(), servingId)) {
            tags->Release();
            tags = nullptr;
        }
    }
    const GixSoundInfo* info = nullptr;
    const uint32_t selected = decoder->Select(static_cast<uint32_t>(argument1), &info, tags,
                                              static_cast<uint32_t>(argument1 >> 32));
    if (tags)
        tags->Release();
    unsigned char* samplesField = KindArea() + ZrDecoderSamplesAt;
    memset(samplesField, 0, ZrChannelNameBytes);
    if (!selected || !info)
        return;
    GixSoundInfo copy;
    memcpy(&copy, info, sizeof(copy));
    const uint32_t bytes = ZrDecoderFrameBytes(copy.sampleFormat, copy.channels);
    if (!bytes)
        return;
    uint32_t unit = copy.maxRenderFrames;
    if (unit == 0)
        unit = ZrDecoderDefaultRenderUnit;
    if (unit > ZrDecoderMaxRenderUnit)
        unit = ZrDecoderMaxRenderUnit;
    copy.maxRenderFrames = unit;
    if (!samples || unit != unitFrames || bytes != frameBytes) {
        CloseSamples();
        wchar_t mappingName[ZrChannelNameLetters + 1];
        ZrMakeChannelName(mappingName, sizeof(mappingName));
        sampleMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           unit * bytes, mappingName);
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
    header->argument3 = selected;
}

void ZrRunnerDecoderServer::DispatchKind(int32_t command) {
    switch (command) {
    case ZrDecoderMultiSongList: TakeMultiSongList(); break;
    case ZrDecoderOpen: Open(); break;
    case ZrDecoderSelect: Select(); break;
    case ZrDecoderRender: {
        header->argument3 = 0;
        if (!decoder || !samples)
            break;
        const uint64_t wanted = header->argument1;
        const uint32_t frames = wanted < unitFrames ? static_cast<uint32_t>(wanted) : unitFrames;
        const uint32_t got = decoder->Render(samples, frames);
        header->argument3 = got < frames ? got : frames;
        break;
    }
    case ZrDecoderSeek:
        header->argument3 =
            decoder ? decoder->Seek(header->argument1, static_cast<uint32_t>(header->argument2))
                    : 0;
        break;
    default: break;
    }
}
