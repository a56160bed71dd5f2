/*
 * Runs archive plug-ins either in process, through a module interface, or in a runner, through a
 * remote client. ZrArcGix holds the loaded module or a prepared runner wrapper and sends settings
 * and information requests to whichever it has, the module first. A wrapper starts without an
 * archive; a successful Open sets instance, and the archive calls are then passed to it. Teardown
 * runs from the inside out: the archive, then the module or client, then the extraction folder.
 */
#include "gix/host/unarc_record.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/files/folder_removal.h"
#include "gix/abi/gix_module_factory.h"
#include "gix/host/kind_record_steps.h"
#include "gix/remote/remote_unarc_client.h"
#include "gix/host/unarc_manager.h"

IGixUnArcWrapper::~IGixUnArcWrapper() {
    if (instance) {
        instance->Release();
        instance = nullptr;
    }
    // tempFolder is filled only after a successful Open, so a wrapper that never opened anything
    // deletes nothing. The folder goes last because the archive may still have files open in it
    // until it is released.
    if (tempFolder[0] && GetFileAttributesW(tempFolder) != INVALID_FILE_ATTRIBUTES)
        ZrRemoveFolderRecursive(tempFolder);
}

// The buffer holds 259 characters and the terminator; a text of 260 is refused and leaves the path
// empty, so no folder is deleted.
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
    // Taking the notice clears it, so several requests between two calls cause one UpdateConfig. A
    // request that arrives after this point waits for the next OpenEntry.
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
    // The wrapper's own reference keeps the module alive for as long as the archive it opened.
    module->AddRef();
}

ZrGixUnArcWrapper::~ZrGixUnArcWrapper() {
    // The archive goes before the module that opened it.
    if (instance) {
        instance->Release();
        instance = nullptr;
    }
    module->Release();
}

uint32_t ZrGixUnArcWrapper::Open(IGixFile* file, IGixFolder* folder, const wchar_t* folderText) {
    // A wrapper opens one archive in its life: once instance is set, every further Open returns 0.
    if (instance || !file || !folderText || ZrStrLen(folderText) >= MAX_PATH)
        return 0;
    IGixUnArc* opened = nullptr;
    const uint32_t result = module->Open(file, folder, folderText, &opened);
    // Success needs both a non-zero result and an object. An object that comes with a zero result
    // is released here so it does not leak.
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return 0;
    }
    instance = opened;
    SetTempFolder(folderText);
    return result;
}

ZrGixUnArcWrapperViaExe::ZrGixUnArcWrapperViaExe(ZrArcGix* owner, uint32_t bitness)
    : IGixUnArcWrapper(owner, true), bits(bitness) {}

ZrGixUnArcWrapperViaExe::~ZrGixUnArcWrapperViaExe() {
    // The archive is the client: its last release pools the connection.
    instance = nullptr;
    if (client)
        client->Release();
}

bool ZrGixUnArcWrapperViaExe::Connect(ZrGixModuleInfo* info) {
    if (!client) {
        client = ZrRemoteUnArcClient::Create();
        // A client that fails to load is dropped at once, so a non-null client is one that has
        // loaded and the next Connect starts afresh.
        if (!client->Load(nullptr, record->GetFullPath(), bits, record)) {
            client->Release();
            client = nullptr;
            return false;
        }
    }
    return !info || client->GetModuleInfo(info);
}

uint32_t ZrGixUnArcWrapperViaExe::Open(IGixFile* file, IGixFolder* folder,
                                       const wchar_t* folderText) {
    if (instance || !file || !folderText || ZrStrLen(folderText) >= MAX_PATH || !Connect(nullptr))
        return 0;
    if (!client->Open(file, folder, folderText)) {
        client->Release();
        client = nullptr;
        return 0;
    }
    // No AddRef: client keeps the only reference the wrapper holds, and the destructor counts on
    // that.
    instance = client;
    SetTempFolder(folderText);
    // Unlike an in-process wrapper, which joins the list in its constructor, this one joins at its
    // first successful Open, and with counted false.
    if (!registered) {
        record->AddLiveWrapper(this, false);
        registered = true;
    }
    return 1;
}

uint32_t ZrGixUnArcWrapperViaExe::EnumConfig(IGixConfigEnumerator* enumerator) {
    return Connect(nullptr) && client->EnumConfig(enumerator) ? 1 : 0;
}

int32_t ZrGixUnArcWrapperViaExe::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                             int64_t intValue, double floatValue,
                                             const wchar_t* text) {
    return Connect(nullptr) ? client->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

void ZrGixUnArcWrapperViaExe::Unload() {
    // The client itself is kept, so a later Connect finds it and does not call Load again.
    if (client)
        client->UnloadModule();
}

ZrArcGix::ZrArcGix(ZrArcGixManager* owner, const wchar_t* relativePath, const wchar_t* baseFolder)
    : ZrGix(owner, relativePath, baseFolder) {}

ZrArcGix::~ZrArcGix() {
    // This must be done here: once this destructor ends, the base destructor can no longer reach
    // this class's override, nor its two fields.
    ReleaseModule();
}

bool ZrArcGix::OnLoad(HMODULE, GixCreateInstanceProc entryPoint) {
    return ZrLoadKindModule<GixUnArcModuleInfo>(ZrCreateUnArcModule, entryPoint, this,
                                                GixUnArcInterfaceVersion, &module);
}

bool ZrArcGix::PrepareViaExe() {
    // A 32-bit plug-in always runs in the 32-bit runner.
    return prepared || ZrPrepareKindRunnerWrapper(new ZrGixUnArcWrapperViaExe(this, 32),
                                                  GixUnArcInterfaceVersion, &prepared);
}

void ZrArcGix::ReleaseModule() {
    ZrReleasePreparedWrapper(&prepared);
    ZrReleaseKindModule(&module);
}

bool ZrArcGix::QueryModuleInfo() {
    // The runner is asked only when no module is loaded in process.
    if (!module && prepared) {
        ZrGixModuleInfo info;
        if (!prepared->Connect(&info))
            return false;
        UpdateModuleInfo(info);
        return true;
    }
    const GixUnArcModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    // The check and the use below both work on this copy, so the fields cannot change between
    // them.
    GixUnArcModuleInfo copy;
    memcpy(&copy, info, sizeof(copy));
    // Checked again: a module may change its record after the load's check.
    if (copy.interfaceVersion != GixUnArcInterfaceVersion)
        return false;
    // Only a module loaded in process gets this far, hence the fixed bitness of 64.
    ZrGixModuleInfo flat;
    // Archive modules carry no tag flags.
    if (!flat.Set(64, copy.interfaceVersion, copy.pluginVersion, copy.instanceLimit, copy.pluginId,
                  copy.hasConfig, 0, copy.description, copy.credits, copy.extensions,
                  copy.secondExtensions))
        return false;
    UpdateModuleInfo(flat);
    return true;
}

uint32_t ZrArcGix::EnumKindConfig(IGixConfigEnumerator* enumerator) {
    // The host's own items are listed first, even when neither a module nor a runner wrapper
    // exists and the result is 0.
    EnumHostConfig(enumerator, true);
    if (module) {
        module->EnumConfig(enumerator);
        return 1;
    }
    if (!prepared)
        return 0;
    // True even when the runner cannot list them.
    prepared->EnumConfig(enumerator);
    return 1;
}

int32_t ZrArcGix::ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                  double floatValue, const wchar_t* text) {
    // The same preference as in EnumKindConfig, so a setting goes back to the side that listed it;
    // with neither side present the result is 0.
    if (module)
        return module->ApplyConfig(section, key, intValue, floatValue, text);
    return prepared ? prepared->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

IGixUnArcWrapper* ZrArcGix::CreateWrapper() {
    // Both fields are passed by address, so the shared helper works on the record's own pointers
    // and not on copies.
    return ZrCreateKindWrapper<IGixUnArcWrapper, ZrGixUnArcWrapper, ZrGixUnArcWrapperViaExe,
                               GixUnArcModuleInfo>(this, &module, &prepared);
}
