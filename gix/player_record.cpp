/*
 * Runs playback plug-ins in process and reads file tags through them. OnLoad creates the module
 * and accepts it only with the expected interface version; CreateWrapper checks the instance limit
 * and hands out a wrapper, whose Open makes the player for one file. ReadTags follows the same
 * path for a short time: load, wrap, open, select a song, release. Wrappers hold their own module
 * reference, so they do not depend on the record keeping its one.
 */
#include "gix/player_record.h"

#include <cstring>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/config_store.h"
#include "gix/gix_file.h"
#include "gix/gix_module_factory.h"
#include "gix/gix_null_folder.h"
#include "gix/player_manager.h"

namespace {

void SayRunnerMissing(const wchar_t* why) {
    wchar_t text[256];
    ZrSPrintf(text, sizeof(text), L"gix: %s needs the plug-in runner, which is not available\n",
              why);
    OutputDebugStringW(text);
}

}  // namespace

ZrGixPlayerWrapper::ZrGixPlayerWrapper(ZrGix* owner, IGixPlayerModule* playerModule)
    : IGixPlayerWrapper(owner, false), module(playerModule) {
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
    // A count without a player and a player without a count are both failures. The stray player is
    // released and the member stays null, so a later Open is still possible.
    if (!songs || !opened) {
        if (opened)
            opened->Release();
        return 0;
    }
    player = opened;
    return songs;
}

ZrPlyGix::ZrPlyGix(ZrPlyGixManager* owner, const wchar_t* relativePath, const wchar_t* baseFolder)
    : ZrGix(owner, relativePath, baseFolder) {}

ZrPlyGix::~ZrPlyGix() {
    ReleaseModule();
}

bool ZrPlyGix::OnLoad(HMODULE, GixCreateInstanceProc entryPoint) {
    if (!entryPoint)
        return false;
    IGixPlayerModule* created = nullptr;
    if (ZrCreatePlayerModule(entryPoint, this, &created) != GixOk || !created)
        return false;
    const GixPlayerModuleInfo* info = nullptr;
    // The version is checked before the module is stored, so the record's other methods work only
    // with a module of the known interface.
    if (!created->GetModuleInfo(&info) || !info ||
        info->interfaceVersion != GixPlayerInterfaceVersion) {
        created->Release();
        return false;
    }
    module = created;
    return true;
}

void ZrPlyGix::ReleaseModule() {
    if (module) {
        module->Release();
        module = nullptr;
    }
}

bool ZrPlyGix::QueryModuleInfo() {
    const GixPlayerModuleInfo* info = nullptr;
    // The information is fetched from the module again at each call; on failure the record's
    // stored copy is not updated.
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixPlayerModuleInfo copy;
    memcpy(&copy, info, sizeof(copy));
    ZrGixModuleInfo flat;
    if (!flat.Set(64, copy.interfaceVersion, copy.pluginVersion, copy.instanceLimit, copy.pluginId,
                  copy.hasConfig, copy.tagFlags, copy.description, copy.credits, copy.extensions,
                  copy.multiSongExtensions))
        return false;
    UpdateModuleInfo(flat);
    return true;
}

uint32_t ZrPlyGix::EnumKindConfig(IGixConfigEnumerator* enumerator) {
    // Host settings are listed even when no module is loaded. The plug-in's own answer is ignored:
    // 1 means only that it was asked.
    EnumHostConfig(enumerator, true);
    if (!module)
        return 0;
    module->EnumConfig(enumerator);
    return 1;
}

int32_t ZrPlyGix::ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                  double floatValue, const wchar_t* text) {
    // Host section keys stop here with 0 and never reach the plug-in.
    if (section && ZrStrCmp(section, ZrGixHostSection) == 0)
        return 0;
    if (!module)
        return 0;
    return module->ApplyConfig(section, key, intValue, floatValue, text);
}

IGixPlayerWrapper* ZrPlyGix::CreateWrapper() {
    if (!Load())
        return nullptr;
    const GixPlayerModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return nullptr;
    int32_t limit;
    memcpy(&limit, &info->instanceLimit, sizeof(limit));
    // With -1 a single live wrapper blocks the next one, and the refusal is silent.
    if (limit == -1) {
        if (GetLiveCount() > 0)
            return nullptr;
        return new ZrGixPlayerWrapper(this, module);
    }
    // Unsigned arithmetic: a limit of 3 refuses from a live count of 2 on, a limit of 1 refuses at
    // once, and a limit of 0 becomes 4294967295, which does not restrict.
    if (AlwaysViaExe ||
        static_cast<uint32_t>(GetLiveCount()) >= static_cast<uint32_t>(limit) - 1u) {
        SayRunnerMissing(L"a player instance");
        return nullptr;
    }
    return new ZrGixPlayerWrapper(this, module);
}

uint32_t ZrPlyGix::ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags) {
    if (!Load())
        return 0;
    // Asked before the file is looked at, so a plug-in that reads no tags gives 1 even for a null
    // file.
    if (!(GetModuleInfo().TagFlags() & GixPlayerReadsTags))
        return 1;
    if (!file)
        return 0;
    // Tag reading takes a wrapper like playback does and falls under the same limit: with a limit
    // of -1 and a wrapper already live, the answer is 0.
    IGixPlayerWrapper* wrapper = CreateWrapper();
    if (!wrapper)
        return 0;
    uint32_t result = 0;
    if (wrapper->Open(nullptr, file, folder)) {
        wchar_t name[MAX_PATH];
        // Emptied first, so the extension test has a valid text even if GetFileName writes
        // nothing.
        name[0] = 0;
        file->GetFileName(name, sizeof(name));
        // A file with a multi-song extension is asked for song 0, any other for song 1.
        const uint32_t song = IsMultiSongExt(ZrGetExt(name)) ? 0 : 1;
        const GixSoundInfo* info = nullptr;
        const uint32_t selected = wrapper->GetPlayer()->Select(song, &info, tags, flags);
        // Song 0 equals a failed Select's answer: it counts only when the
        // player also gave its sound information.
        result = selected == song && (song != 0 || info) ? 1 : 0;
    }
    // Reached whether Open succeeded or not; info belongs to the player and is not used after
    // this.
    wrapper->Release();
    return result;
}
