/*
 * Turns player commands from the channel into calls on one plug-in player object. Open() must
 * succeed before the other operations do anything; until then they answer 0. Arguments come packed
 * in the header's two 64-bit fields, results go back in argument3, and larger records pass through
 * the kind area. Loading, settings and release come from the base classes, which this server
 * extends with a copy of the module information.
 */
#include "runner/player_server.h"

#include <cstring>

#include "gix/remote/remote_player_client.h"
#include "gix/remote/remote_tag_info.h"

bool ZrRunnerPlayerKind::SetInfo(ZrGixModuleInfo* out, const Info& info) {
    return out->Set(sizeof(void*) * 8, info.interfaceVersion, info.pluginVersion,
                    info.instanceLimit, info.pluginId, info.hasConfig, info.tagFlags,
                    info.description, info.credits, info.extensions, info.multiSongExtensions);
}

ZrRunnerPlayerServer::ZrRunnerPlayerServer()
    : ZrRunnerKindServer(ZrKindAreaPlayer, ZrChannelKindPlayer) {}

// Covers the case where the module is still held; after OnStop() its pointers are already null and
// nothing happens.
ZrRunnerPlayerServer::~ZrRunnerPlayerServer() {
    ReleaseModule();
}

bool ZrRunnerPlayerServer::CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) {
    if (!ZrRunnerKindServer::CreateModule(entry, provider))
        return false;
    // The player reads the module information from the kind area.
    ZrGixModuleInfo info;
    // The bytes left between the record's place and the end of the channel data; a larger record
    // makes the load fail.
    const uint32_t room = dataSize - ZrModuleKindArea - ZrPlayerModuleInfoAt;
    if (!GetModuleInfo(&info) || info.Size() > room) {
        ReleaseModule();
        return false;
    }
    memcpy(KindArea() + ZrPlayerModuleInfoAt, info.Bytes(), info.Size());
    return true;
}

// Closes the current player first, so a failed open leaves none. The file and folder attached for
// a failed open stay until the next ReleaseInstance().
void ZrRunnerPlayerServer::Open() {
    header->argument3 = 0;
    ReleaseInstance();
    if (!module)
        return;
    if (!AttachFileAndFolder())
        return;
    GixOpenRequest request;
    memcpy(&request, KindArea() + ZrPlayerInfoAt, sizeof(request));
    IGixPlayer* opened = nullptr;
    const uint32_t songs =
        module->Open(header->argument1 ? &request : nullptr, file, folder, &opened);
    // Success takes both a song count and an object; an object that comes with a count of 0 is
    // released here.
    if (!songs || !opened) {
        if (opened)
            opened->Release();
        return;
    }
    instance = opened;
    header->argument3 = songs;
}

void ZrRunnerPlayerServer::Select() {
    const uint64_t argument1 = header->argument1;
    header->argument3 = 0;
    if (!instance)
        return;
    ZrRemoteTagInfoClient* tags = nullptr;
    if (!AttachServedTags(&tags))
        return;
    const GixSoundInfo* info = nullptr;
    // argument1 carries two values: 0x0000000200000005 passes 5 as the first parameter and 2 as
    // the last.
    const uint32_t selected = instance->Select(static_cast<uint32_t>(argument1), &info, tags,
                                               static_cast<uint32_t>(argument1 >> 32));
    // Drops the one reference that AttachServedTags() handed over.
    if (tags)
        tags->Release();
    // Goes to the same place Open() reads its request from, and only when the selection succeeded.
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
    // The answer for a command without an open player, and for an unknown one, which returns
    // before the result is stored.
    header->argument3 = 0;
    if (!instance)
        return;
    uint32_t result = 0;
    switch (command) {
    case ZrPlayerPlay: result = instance->Play(low, static_cast<uint32_t>(a2)); break;
    case ZrPlayerPause: result = instance->Pause(); break;
    case ZrPlayerResume: result = instance->Resume(); break;
    case ZrPlayerStop: result = instance->Stop(); break;
    case ZrPlayerGetPosition: result = instance->GetPosition(); break;
    case ZrPlayerGetState: result = instance->GetState(); break;
    case ZrPlayerSetSpeed: result = instance->SetSpeed(low); break;
    case ZrPlayerSetVolume: result = instance->SetVolume(low); break;
    case ZrPlayerSetVisible: result = instance->SetVisible(low); break;
    case ZrPlayerGetWindowRect: {
        int32_t values[4] = {};
        result = instance->GetWindowRect(&values[0], &values[1], &values[2], &values[3]);
        // Shares its place with the module information written by CreateModule(), so that record
        // is overwritten from here on.
        memcpy(KindArea() + ZrPlayerModuleInfoAt, values, sizeof(values));
        break;
    }
    case ZrPlayerSetWindowRect:
        // Each argument holds two signed values, high half first: 0x0000000AFFFFFFF6 gives 10 and
        // then -10. Going through uint32_t keeps the sign bits intact.
        result = instance->SetWindowRect(static_cast<int32_t>(static_cast<uint32_t>(a1 >> 32)),
                                         static_cast<int32_t>(low),
                                         static_cast<int32_t>(static_cast<uint32_t>(a2 >> 32)),
                                         static_cast<int32_t>(static_cast<uint32_t>(a2)));
        break;
    case ZrPlayerShowWindow: result = instance->ShowWindow(low); break;
    case ZrPlayerSetLoop: result = instance->SetLoop(low); break;
    default: return;
    }
    header->argument3 = result;
}
