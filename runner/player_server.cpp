#include "runner/player_server.h"

#include <cstring>

#include "gix/gix_module_factory.h"
#include "gix/remote_file.h"
#include "gix/remote_player_client.h"
#include "gix/remote_tag_info.h"

ZrRunnerPlayerServer::ZrRunnerPlayerServer()
    : ZrRunnerModuleServer(ZrKindAreaPlayer, ZrChannelKindPlayer) {}

ZrRunnerPlayerServer::~ZrRunnerPlayerServer() {
    ReleaseModule();
}

bool ZrRunnerPlayerServer::CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) {
    IGixPlayerModule* created = nullptr;
    if (ZrCreatePlayerModule(entry, provider, &created) != GixOk || !created)
        return false;
    module = created;
    ZrGixModuleInfo info;
    const uint32_t room = dataSize - ZrModuleKindArea - ZrPlayerModuleInfoAt;
    if (!GetModuleInfo(&info) || info.InterfaceVersion() != GixPlayerInterfaceVersion ||
        info.Size() > room) {
        ReleaseModule();
        return false;
    }
    memcpy(KindArea() + ZrPlayerModuleInfoAt, info.Bytes(), info.Size());
    return true;
}

bool ZrRunnerPlayerServer::GetModuleInfo(ZrGixModuleInfo* out) {
    const GixPlayerModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixPlayerModuleInfo copy;
    memcpy(&copy, info, sizeof(copy));
    return out->Set(sizeof(void*) * 8, copy.interfaceVersion, copy.pluginVersion,
                    copy.instanceLimit, copy.pluginId, copy.hasConfig, copy.tagFlags,
                    copy.description, copy.credits, copy.extensions, copy.multiSongExtensions);
}

uint32_t ZrRunnerPlayerServer::EnumConfig(IGixConfigEnumerator* enumerator) {
    return module ? module->EnumConfig(enumerator) : 0;
}

int32_t ZrRunnerPlayerServer::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                          int64_t intValue, double floatValue,
                                          const wchar_t* text) {
    return module ? module->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

uint64_t ZrRunnerPlayerServer::UpdateInstanceConfig() {
    return player ? player->UpdateConfig(nullptr) : 0;
}

void ZrRunnerPlayerServer::ReleaseInstance() {
    if (player)
        player->Release();
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    player = nullptr;
    file = nullptr;
    folder = nullptr;
}

void ZrRunnerPlayerServer::ReleaseModule() {
    ReleaseInstance();
    if (module)
        module->Release();
    module = nullptr;
}

void ZrRunnerPlayerServer::Open() {
    header->argument3 = 0;
    ReleaseInstance();
    if (!module)
        return;
    wchar_t name[ZrChannelNameBytes / 2];
    ServedName(0, name, sizeof(name));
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
    memcpy(&request, KindArea() + ZrPlayerInfoAt, sizeof(request));
    IGixPlayer* opened = nullptr;
    const uint32_t songs =
        module->Open(header->argument1 ? &request : nullptr, file, folder, &opened);
    if (!songs || !opened) {
        if (opened)
            opened->Release();
        return;
    }
    player = opened;
    header->argument3 = songs;
}

void ZrRunnerPlayerServer::Select() {
    const uint64_t argument1 = header->argument1;
    header->argument3 = 0;
    if (!player)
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
    const uint32_t selected = player->Select(static_cast<uint32_t>(argument1), &info, tags,
                                             static_cast<uint32_t>(argument1 >> 32));
    if (tags)
        tags->Release();
    if (selected && info)
        memcpy(KindArea() + ZrPlayerInfoAt, info, sizeof(GixSoundInfo));
    header->argument3 = selected;
}

void ZrRunnerPlayerServer::DispatchKind(int32_t command) {
    const uint64_t a1 = header->argument1;
    const uint64_t a2 = header->argument2;
    const uint32_t low = static_cast<uint32_t>(a1);
    if (command == ZrPlayerOpen) {
        Open();
        return;
    }
    if (command == ZrPlayerSelect) {
        Select();
        return;
    }
    header->argument3 = 0;
    if (!player)
        return;
    uint32_t result = 0;
    switch (command) {
    case ZrPlayerPlay: result = player->Play(low, static_cast<uint32_t>(a2)); break;
    case ZrPlayerPause: result = player->Pause(); break;
    case ZrPlayerResume: result = player->Resume(); break;
    case ZrPlayerStop: result = player->Stop(); break;
    case ZrPlayerGetPosition: result = player->GetPosition(); break;
    case ZrPlayerGetState: result = player->GetState(); break;
    case ZrPlayerSetSpeed: result = player->SetSpeed(low); break;
    case ZrPlayerSetVolume: result = player->SetVolume(low); break;
    case ZrPlayerSetVisible: result = player->SetVisible(low); break;
    case ZrPlayerGetWindowRect: {
        int32_t values[4] = {};
        result = player->GetWindowRect(&values[0], &values[1], &values[2], &values[3]);
        memcpy(KindArea() + ZrPlayerModuleInfoAt, values, sizeof(values));
        break;
    }
    case ZrPlayerSetWindowRect:
        result = player->SetWindowRect(static_cast<int32_t>(static_cast<uint32_t>(a1 >> 32)),
                                       static_cast<int32_t>(low),
                                       static_cast<int32_t>(static_cast<uint32_t>(a2 >> 32)),
                                       static_cast<int32_t>(static_cast<uint32_t>(a2)));
        break;
    case ZrPlayerShowWindow: result = player->ShowWindow(low); break;
    case ZrPlayerSetLoop: result = player->SetLoop(low); break;
    default: return;
    }
    header->argument3 = result;
}
