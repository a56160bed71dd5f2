/*
 * Opens songs with player plug-ins, in process through a loaded module or, for 32-bit ones,
 * through a client of the runner. A wrapper gains its player in its first successful Open and
 * refuses another after that. ReadTags takes the same road as playing: it loads the plug-in, makes
 * a wrapper, opens the file and selects a song with the tag receiver attached, then releases the
 * wrapper.
 */
#include "gix/host/player_record.h"

#include <cstring>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/host/config_store.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_module_factory.h"
#include "gix/abi/gix_null_folder.h"
#include "gix/host/kind_record_steps.h"
#include "gix/host/player_manager.h"
#include "gix/remote/remote_channel.h"
#include "gix/remote/remote_player_client.h"

ZrGixPlayerWrapper::ZrGixPlayerWrapper(ZrGix* owner, IGixPlayerModule* playerModule)
    : IGixPlayerWrapper(owner, false), module(playerModule) {
    // The wrapper's own reference, so the module stays while a player made by it is in use.
    module->AddRef();
}

ZrGixPlayerWrapper::~ZrGixPlayerWrapper() {
    if (player)
        player->Release();
    module->Release();
}

uint32_t ZrGixPlayerWrapper::Open(const GixOpenRequest* request, IGixFile* file,
                                  IGixFolder* folder) {
    // A second Open would lose the player opened first.
    if (player || !file)
        return 0;
    IGixPlayer* opened = nullptr;
    const uint32_t songs = module->Open(request, file, folder, &opened);
    // A song count without a player is a failure too. A player that arrives with a zero count is
    // released here, or its reference would leak.
    if (!songs || !opened) {
        if (opened)
            opened->Release();
        return 0;
    }
    player = opened;
    return songs;
}

// Builds a path beside the runner by cutting the runner's path after its last backslash and adding
// the relative path. A runner at C:\Zr\run.exe and Player\a.dll give C:\Zr\Player\a.dll.
bool ZrPlayerPathForRunner(const wchar_t* relativePath, uint32_t bits, wchar_t* buffer, int bytes) {
    if (!buffer || bytes < 2)
        return false;
    // Emptied before the remaining checks, so a later failure leaves an empty text and not a stale
    // path.
    buffer[0] = 0;
    wchar_t runner[MAX_PATH];
    ZrGetRunnerPath(runner, sizeof(runner), bits);
    wchar_t* slash = wcsrchr(runner, L'\\');
    if (!slash || !relativePath)
        return false;
    slash[1] = 0;
    wchar_t path[MAX_PATH];
    const int room = static_cast<int>(sizeof(path) / sizeof(path[0]));
    const int written = _snwprintf(path, room, L"%s%s", runner, relativePath);
    // _snwprintf answers with a negative number when the text does not fit, and writes no
    // terminator when it fills the buffer exactly. Both cases are refused, which also keeps the
    // index in the terminator's line below within the array.
    if (written < 0 || written >= room)
        return false;  // a cut path would name another file
    path[written] = 0;
    // The buffer size is in bytes: the 18 characters of C:\Zr\Player\a.dll need (18 + 1) * 2 = 38.
    // A smaller buffer is refused here, because a bounded copy would shorten the path.
    if ((written + 1) * 2 > bytes)
        return false;
    ZrStrCpy(buffer, path, bytes);
    return true;
}

ZrGixPlayerWrapperViaExe::ZrGixPlayerWrapperViaExe(ZrPlyGix* owner, uint32_t bitness)
    : IGixPlayerWrapper(owner, true), bits(bitness) {}

ZrGixPlayerWrapperViaExe::~ZrGixPlayerWrapperViaExe() {
    // The player is the client: its last release pools the connection.
    player = nullptr;
    if (client)
        client->Release();
}

bool ZrGixPlayerWrapperViaExe::Connect(ZrGixModuleInfo* info) {
    // A client is kept only after a successful Load, so all that can be left to do is to fetch the
    // information.
    if (client)
        return !info || client->GetModuleInfo(info);
    wchar_t path[MAX_PATH];
    // The path is settled before the client exists, so this failure has nothing to release.
    if (!ZrPlayerPathForRunner(record->GetRelativePath(), bits, path, sizeof(path)))
        return false;
    client = ZrRemotePlayerClient::Create();
    // info goes along with the load, so a first connection needs no separate query. On failure the
    // pointer returns to null and a later call can try again.
    if (!client->Load(info, path, bits, record)) {
        client->Release();
        client = nullptr;
        return false;
    }
    return true;
}

bool ZrGixPlayerWrapperViaExe::GetModuleInfo(ZrGixModuleInfo* info) {
    return Connect(nullptr) && client->GetModuleInfo(info);
}

uint32_t ZrGixPlayerWrapperViaExe::Open(const GixOpenRequest* request, IGixFile* file,
                                        IGixFolder* folder) {
    // The player and file tests come before Connect, so a call that is bound to fail makes no
    // connection.
    if (player || !file || !Connect(nullptr))
        return 0;
    const uint32_t songs = client->Open(request, file, folder);
    // With no songs the client is given up, and the next Open begins with a new connection.
    if (!songs) {
        client->Release();
        client = nullptr;
        return 0;
    }
    // No reference is added for this second pointer, so the destructor must release the object
    // through client alone.
    player = client;
    if (!registered) {
        // Done after the song is open, so a wrapper used only for settings or module information
        // is not added here.
        record->AddLiveWrapper(this, false);
        registered = true;
    }
    return songs;
}

uint32_t ZrGixPlayerWrapperViaExe::EnumConfig(IGixConfigEnumerator* enumerator) {
    return Connect(nullptr) && client->EnumConfig(enumerator) ? 1 : 0;
}

int32_t ZrGixPlayerWrapperViaExe::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                              int64_t intValue, double floatValue,
                                              const wchar_t* text) {
    return Connect(nullptr) ? client->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

void ZrGixPlayerWrapperViaExe::Unload() {
    if (client)
        client->UnloadModule();
}

ZrPlyGix::ZrPlyGix(ZrPlyGixManager* owner, const wchar_t* relativePath, const wchar_t* baseFolder)
    : ZrGix(owner, relativePath, baseFolder) {}

ZrPlyGix::~ZrPlyGix() {
    // Drops whatever the record still holds, be it a module or a runner wrapper that was prepared
    // and kept.
    ReleaseModule();
}

bool ZrPlyGix::OnLoad(HMODULE, GixCreateInstanceProc entryPoint) {
    return ZrLoadKindModule<GixPlayerModuleInfo>(ZrCreatePlayerModule, entryPoint, this,
                                                 GixPlayerInterfaceVersion, &module);
}

// A wrapper already prepared counts as success, and no further one is created.
bool ZrPlyGix::PrepareViaExe() {
    // A 32-bit plug-in always runs in the 32-bit runner.
    return prepared || ZrPrepareKindRunnerWrapper(new ZrGixPlayerWrapperViaExe(this, 32),
                                                  GixPlayerInterfaceVersion, &prepared);
}

void ZrPlyGix::ReleaseModule() {
    ZrReleasePreparedWrapper(&prepared);
    ZrReleaseKindModule(&module);
}

bool ZrPlyGix::QueryModuleInfo() {
    // The prepared wrapper is asked only when there is no in-process module; if both were set, the
    // module's record would be used.
    if (!module && prepared) {
        ZrGixModuleInfo info;
        if (!prepared->GetModuleInfo(&info))
            return false;
        UpdateModuleInfo(info);
        return true;
    }
    const GixPlayerModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixPlayerModuleInfo copy;
    // Reading the module's record once means that the version checked below belongs to the same
    // values that are stored.
    memcpy(&copy, info, sizeof(copy));
    // Checked again: a module may change its record after the load's check.
    if (copy.interfaceVersion != GixPlayerInterfaceVersion)
        return false;
    ZrGixModuleInfo flat;
    if (!flat.Set(64, copy.interfaceVersion, copy.pluginVersion, copy.instanceLimit, copy.pluginId,
                  copy.hasConfig, copy.tagFlags, copy.description, copy.credits, copy.extensions,
                  copy.multiSongExtensions))
        return false;
    // Earlier information stays in place when any check above fails.
    UpdateModuleInfo(flat);
    return true;
}

uint32_t ZrPlyGix::EnumKindConfig(IGixConfigEnumerator* enumerator) {
    EnumHostConfig(enumerator, true);
    if (module) {
        // The module's answer is not used: the call reports success for the host's items listed
        // above.
        module->EnumConfig(enumerator);
        return 1;
    }
    if (prepared) {
        // The host's items stand even when the runner cannot list the plug-in's.
        prepared->EnumConfig(enumerator);
        return 1;
    }
    // With neither source there the answer is 0, although the host's items have already been
    // listed.
    return 0;
}

int32_t ZrPlyGix::ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                  double floatValue, const wchar_t* text) {
    // Settings of the host's own section are not passed to the plug-in. A null section is, since
    // the comparison is skipped for it.
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0)
        return 0;
    if (module)
        return module->ApplyConfig(section, key, intValue, floatValue, text);
    if (prepared)
        return prepared->ApplyConfig(section, key, intValue, floatValue, text);
    return 0;
}

IGixPlayerWrapper* ZrPlyGix::CreateWrapper() {
    return ZrCreateKindWrapper<IGixPlayerWrapper, ZrGixPlayerWrapper, ZrGixPlayerWrapperViaExe,
                               GixPlayerModuleInfo>(this, &module, &prepared);
}

uint32_t ZrPlyGix::ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags) {
    if (!Load())
        return 0;
    // A plug-in without this flag gives 1 with the tags untouched. The test stands before the file
    // check, so even a null file gets 1 here.
    if (!(GetModuleInfo().TagFlags() & GixPlayerReadsTags))
        return 1;
    if (!file)
        return 0;
    IGixPlayerWrapper* wrapper = CreateWrapper();
    if (!wrapper)
        return 0;
    uint32_t result = 0;
    if (wrapper->Open(nullptr, file, folder)) {
        wchar_t name[MAX_PATH];
        // Keeps name a valid empty text should GetFileName write nothing.
        name[0] = 0;
        file->GetFileName(name, sizeof(name));
        // An extension listed as multi-song asks for song 0, any other for song 1.
        const uint32_t song = IsMultiSongExt(ZrGetExt(name)) ? 0 : 1;
        const GixSoundInfo* info = nullptr;
        // For song 1 an answer of 1 is enough, even with info still null. For song 0 an answer of
        // 0 gives result 1 only when info was set.
        const uint32_t selected = wrapper->GetPlayer()->Select(song, &info, tags, flags);
        // Song 0 equals a failed Select's answer: it counts only when the
        // player also gave its sound information.
        result = selected == song && (song != 0 || info) ? 1 : 0;
    }
    // Reached after a failed Open as well, so the wrapper is released on every path that created
    // one.
    wrapper->Release();
    return result;
}
