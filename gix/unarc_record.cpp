/*
 * Runs archive plug-ins inside the player's process: the record checks and keeps the module, and
 * each wrapper opens one archive with it and forwards calls to that archive. OnLoad supplies the
 * module that CreateWrapper needs, and Open supplies the instance that the forwarding methods
 * need; before that they answer 0 and set the caller's pointer to null. A wrapper holds its own
 * module reference, so ReleaseModule on the record does not end the module under an open archive.
 */
#include "gix/unarc_record.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/folder_removal.h"
#include "gix/gix_module_factory.h"
#include "gix/unarc_manager.h"

// Runs after the derived destructor, which has normally released the archive already. The folder
// goes last, because Windows generally refuses to delete a file that is still open.
IGixUnArcWrapper::~IGixUnArcWrapper() {
    if (instance) {
        instance->Release();
        instance = nullptr;
    }
    if (tempFolder[0] && GetFileAttributesW(tempFolder) != INVALID_FILE_ATTRIBUTES)
        ZrRemoveFolderRecursive(tempFolder);
}

void IGixUnArcWrapper::SetTempFolder(const wchar_t* folder) {
    // Never cut: a cut path names another folder, which would be deleted.
    if (folder && ZrStrLen(folder) < MAX_PATH)
        ZrStrCpy(tempFolder, folder, sizeof(tempFolder));
    else
        tempFolder[0] = 0;
}

HRESULT IGixUnArcWrapper::QueryInterface(const GUID* iid, void** out) {
    if (!out)
        return GixInvalidArg;
    // The cast matters: the class has two bases, and the caller must receive the address of the
    // IGixUnArc part. A null iid falls through to the refusal below, with *out set to null.
    if (iid && (GixIsEqualId(*iid, IID_IGixUnArc) || GixIsEqualId(*iid, IID_IGixUnknown))) {
        *out = static_cast<IGixUnArc*>(this);
        AddRef();
        return GixOk;
    }
    *out = nullptr;
    return GixNoInterface;
}

uint32_t IGixUnArcWrapper::GetInfo(const GixArchiveInfo** info) {
    if (!instance) {
        if (info)
            *info = nullptr;
        return 0;
    }
    return instance->GetInfo(info);
}

uint32_t IGixUnArcWrapper::GetEntry(uint32_t index, const GixArchiveEntry** entry) {
    if (!instance) {
        if (entry)
            *entry = nullptr;
        return 0;
    }
    return instance->GetEntry(index, entry);
}

uint32_t IGixUnArcWrapper::OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) {
    if (!instance) {
        if (out)
            *out = nullptr;
        return 0;
    }
    // UpdateConfig only leaves a request; it is passed on here, on the thread that opens the entry
    // and before the entry is opened.
    if (TakeConfigUpdate())
        instance->UpdateConfig(nullptr);
    return instance->OpenEntry(index, out, bytesWanted);
}

uint64_t IGixUnArcWrapper::UpdateConfig(void*) {
    RequestConfigUpdate();
    return 0;
}

ZrGixUnArcWrapper::ZrGixUnArcWrapper(ZrGix* owner, IGixUnArcModule* unarcModule)
    : IGixUnArcWrapper(owner, false), module(unarcModule) {
    module->AddRef();
}

ZrGixUnArcWrapper::~ZrGixUnArcWrapper() {
    // The archive goes before the module that opened it.
    if (instance) {
        instance->Release();
        // The base destructor runs next and releases any instance it still finds, so without this
        // null the archive would be released twice.
        instance = nullptr;
    }
    module->Release();
}

uint32_t ZrGixUnArcWrapper::Open(IGixFile* file, IGixFolder* folder, const wchar_t* folderText) {
    // A wrapper opens one archive in its life. The length limit matches SetTempFolder's, so a
    // folder accepted here is never dropped there: 259 letters pass, 260 do not.
    if (instance || !file || !folderText || ZrStrLen(folderText) >= MAX_PATH)
        return 0;
    IGixUnArc* opened = nullptr;
    const uint32_t result = module->Open(file, folder, folderText, &opened);
    if (!result || !opened) {
        // A module may report failure and still hand back an object; its reference is given up
        // here.
        if (opened)
            opened->Release();
        return 0;
    }
    instance = opened;
    // Set only after success, so the destructor of a wrapper whose Open failed removes no folder.
    SetTempFolder(folderText);
    return result;
}

ZrArcGix::ZrArcGix(ZrArcGixManager* owner, const wchar_t* relativePath, const wchar_t* baseFolder)
    : ZrGix(owner, relativePath, baseFolder) {}

ZrArcGix::~ZrArcGix() {
    // Has to be called from this class: by the time the base destructor runs, a virtual call no
    // longer reaches this override.
    ReleaseModule();
}

bool ZrArcGix::OnLoad(HMODULE, GixCreateInstanceProc entryPoint) {
    if (!entryPoint)
        return false;
    IGixUnArcModule* created = nullptr;
    if (ZrCreateUnArcModule(entryPoint, this, &created) != GixOk || !created)
        return false;
    const GixUnArcModuleInfo* info = nullptr;
    // Stays 0 when the module gives no information, so the comparison below never reads an unset
    // value. The module member is set only after the versions match.
    uint32_t version = 0;
    if (created->GetModuleInfo(&info) && info)
        memcpy(&version, &info->interfaceVersion, sizeof(version));
    if (version != GixUnArcInterfaceVersion) {
        created->Release();
        return false;
    }
    module = created;
    return true;
}

void ZrArcGix::ReleaseModule() {
    if (module) {
        module->Release();
        module = nullptr;
    }
}

bool ZrArcGix::QueryModuleInfo() {
    const GixUnArcModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixUnArcModuleInfo copy;
    memcpy(&copy, info, sizeof(copy));
    ZrGixModuleInfo flat;
    // Archive modules carry no tag flags.
    if (!flat.Set(64, copy.interfaceVersion, copy.pluginVersion, copy.instanceLimit, copy.pluginId,
                  copy.hasConfig, 0, copy.description, copy.credits, copy.extensions,
                  copy.secondExtensions))
        return false;
    // Reached only when every field was accepted; until then the record keeps the information it
    // had.
    UpdateModuleInfo(flat);
    return true;
}

uint32_t ZrArcGix::EnumKindConfig(IGixConfigEnumerator* enumerator) {
    // The host's own settings are listed even when no module is loaded; the result tells whether
    // the module's settings were listed too.
    EnumHostConfig(enumerator, true);
    if (module)
        module->EnumConfig(enumerator);
    return module ? 1 : 0;
}

int32_t ZrArcGix::ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                  double floatValue, const wchar_t* text) {
    if (!module)
        return 0;
    return module->ApplyConfig(section, key, intValue, floatValue, text);
}

IGixUnArcWrapper* ZrArcGix::CreateWrapper() {
    if (!Load() || !module)
        return nullptr;
    const GixUnArcModuleInfo* info = nullptr;
    if (!module->GetModuleInfo(&info) || !info)
        return nullptr;
    int32_t limit;
    memcpy(&limit, &info->instanceLimit, sizeof(limit));
    // A limit of -1 allows one instance at a time, so a second wrapper is refused while one is
    // live.
    if (limit == -1) {
        if (GetLiveCount() > 0)
            return nullptr;
        return new ZrGixUnArcWrapper(this, module);
    }
    // The unsigned subtraction sets the bound. A limit of 3 gives 2, so live counts 0 and 1 pass
    // and 2 is refused; a limit of 1 gives 0, so none runs in process; a limit of 0 wraps to
    // 4294967295 and in effect sets no bound.
    if (AlwaysViaExe ||
        static_cast<uint32_t>(GetLiveCount()) >= static_cast<uint32_t>(limit) - 1u) {
        OutputDebugStringW(
            L"gix: an archive instance needs the plug-in runner, which is not available\n");
        return nullptr;
    }
    return new ZrGixUnArcWrapper(this, module);
}
