/*
 * Runs converter plug-ins in process or through a runner client, behind one wrapper type. A record
 * supplies the module information, the settings and the wrappers. A wrapper takes one file through
 * Open, which makes the output folder and the converter, and then through Convert. When it ends,
 * the converter is released before the folder is deleted, since converted files may live there.
 */
#include "gix/host/converter_record.h"

#include <cstring>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "gix/host/converter_manager.h"
#include "gix/files/folder_removal.h"
#include "gix/abi/gix_module_factory.h"
#include "gix/host/kind_record_steps.h"
#include "gix/remote/remote_converter_client.h"

IGixConverterWrapper::IGixConverterWrapper(ZrGix* owner, bool runner)
    : IZrGixWrapper(owner, runner) {
    ZrMakeTempName(outputFolder, L"\\", sizeof(outputFolder));
}

IGixConverterWrapper::~IGixConverterWrapper() {
    // Both derived destructors run first and leave converter null, so this release is for a
    // wrapper class that does not handle it itself.
    if (converter) {
        converter->Release();
        converter = nullptr;
    }
    // The name is made at construction but the folder not before Open, so a wrapper that was never
    // opened has a name and nothing to delete.
    if (outputFolder[0] && GetFileAttributesW(outputFolder) != INVALID_FILE_ATTRIBUTES)
        ZrRemoveFolderRecursive(outputFolder);
}

bool IGixConverterWrapper::CreateOutputFolder() {
    // One level: the temporary work folder exists once a name was made.
    return outputFolder[0] && ZrCreateFolders(outputFolder, false);
}

uint32_t IGixConverterWrapper::Convert(IGixFile** out, IGixTagInfo* tags, uint32_t flags) {
    if (out)
        *out = nullptr;
    if (!converter)
        return 0;
    // A settings change is passed on here, just before the conversion, so the converter works with
    // the new values from this call on.
    if (TakeConfigUpdate())
        converter->UpdateConfig(nullptr);
    return converter->Convert(out, tags, flags);
}

ZrGixConverterWrapper::ZrGixConverterWrapper(ZrGix* owner, IGixConverterModule* converterModule)
    : IGixConverterWrapper(owner, false), module(converterModule) {
    module->AddRef();
}

ZrGixConverterWrapper::~ZrGixConverterWrapper() {
    // The converter goes before the module that made it.
    if (converter) {
        converter->Release();
        converter = nullptr;
    }
    module->Release();
}

uint32_t ZrGixConverterWrapper::Open(IGixFile* file, IGixFolder* folder) {
    // One wrapper opens one file: a second Open fails while a converter is held. The folder is
    // made last, so a refused call leaves none behind.
    if (converter || !file || !CreateOutputFolder())
        return 0;
    IGixConverter* opened = nullptr;
    const uint32_t result = module->Open(file, folder, outputFolder, &opened);
    // Success needs both a nonzero result and a converter. One that was handed out along with a
    // failing result is still released here, or it would leak.
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return 0;
    }
    converter = opened;
    return 1;
}

ZrGixConverterWrapperViaExe::ZrGixConverterWrapperViaExe(ZrCnvGix* owner, uint32_t bitness)
    : IGixConverterWrapper(owner, true), bits(bitness) {}

ZrGixConverterWrapperViaExe::~ZrGixConverterWrapperViaExe() {
    // The converter is the client: its last release pools the connection.
    converter = nullptr;
    if (client)
        client->Release();
}

bool ZrGixConverterWrapperViaExe::Connect(ZrGixModuleInfo* info) {
    // The client is kept between calls, so the plug-in loads once however often settings and Open
    // ask for it. After a failed Load the client is dropped, and the next call tries again with a
    // new one.
    if (!client) {
        client = ZrRemoteConverterClient::Create();
        if (!client->Load(nullptr, record->GetFullPath(), bits, record)) {
            client->Release();
            client = nullptr;
            return false;
        }
    }
    return !info || client->GetModuleInfo(info);
}

uint32_t ZrGixConverterWrapperViaExe::Open(IGixFile* file, IGixFolder* folder) {
    if (converter || !file || !Connect(nullptr) || !CreateOutputFolder())
        return 0;
    if (!client->Open(file, folder, outputFolder)) {
        // Without a client the destructor has nothing left to release, and a later Open or
        // settings call connects afresh.
        client->Release();
        client = nullptr;
        return 0;
    }
    // No reference is added: converter and client are the same object, held by the one reference
    // in client. That is why the destructor clears converter before the base class could release
    // it a second time.
    converter = client;
    if (!registered) {
        record->AddLiveWrapper(this, false);
        registered = true;
    }
    return 1;
}

uint32_t ZrGixConverterWrapperViaExe::EnumConfig(IGixConfigEnumerator* enumerator) {
    return Connect(nullptr) && client->EnumConfig(enumerator) ? 1 : 0;
}

int32_t ZrGixConverterWrapperViaExe::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                                 int64_t intValue, double floatValue,
                                                 const wchar_t* text) {
    return Connect(nullptr) ? client->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

void ZrGixConverterWrapperViaExe::Unload() {
    if (client)
        client->UnloadModule();
}

ZrCnvGix::ZrCnvGix(ZrCnvGixManager* owner, const wchar_t* relativePath, const wchar_t* baseFolder)
    : ZrGix(owner, relativePath, baseFolder) {}

ZrCnvGix::~ZrCnvGix() {
    // Called from here because the base destructor can no longer reach this class's override.
    ReleaseModule();
}

bool ZrCnvGix::OnLoad(HMODULE, GixCreateInstanceProc entryPoint) {
    return ZrLoadKindModule<GixConverterModuleInfo>(ZrCreateConverterModule, entryPoint, this,
                                                    GixConverterInterfaceVersion, &module);
}

bool ZrCnvGix::PrepareViaExe() {
    // A 32-bit plug-in always runs in the 32-bit runner.
    return prepared || ZrPrepareKindRunnerWrapper(new ZrGixConverterWrapperViaExe(this, 32),
                                                  GixConverterInterfaceVersion, &prepared);
}

void ZrCnvGix::ReleaseModule() {
    // The prepared wrapper and the module are let go separately; a record that has neither passes
    // two null pointers.
    ZrReleasePreparedWrapper(&prepared);
    ZrReleaseKindModule(&module);
}

bool ZrCnvGix::QueryModuleInfo() {
    // The runner is asked only when no module is loaded in process; with neither, the query fails
    // below.
    if (!module && prepared) {
        ZrGixModuleInfo info;
        if (!prepared->Connect(&info))
            return false;
        UpdateModuleInfo(info);
        return true;
    }
    const GixConverterModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixConverterModuleInfo copy;
    // Checks and use both work on this copy, so a later change by the module cannot slip in
    // between them.
    memcpy(&copy, info, sizeof(copy));
    // Checked again: a module may change its record after the load's check.
    if (copy.interfaceVersion != GixConverterInterfaceVersion)
        return false;
    ZrGixModuleInfo flat;
    if (!flat.Set(64, copy.interfaceVersion, copy.pluginVersion, copy.instanceLimit, copy.pluginId,
                  copy.hasConfig, copy.tagFlags, copy.description, copy.credits, copy.extensions,
                  copy.secondExtensions))
        return false;
    UpdateModuleInfo(flat);
    return true;
}

uint32_t ZrCnvGix::EnumKindConfig(IGixConfigEnumerator* enumerator) {
    // The host's own items come first and are listed even when the function then returns 0 for
    // want of a module and a prepared wrapper.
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

int32_t ZrCnvGix::ApplyKindConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                  double floatValue, const wchar_t* text) {
    if (module)
        return module->ApplyConfig(section, key, intValue, floatValue, text);
    return prepared ? prepared->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

IGixConverterWrapper* ZrCnvGix::CreateWrapper() {
    return ZrCreateKindWrapper<IGixConverterWrapper, ZrGixConverterWrapper,
                               ZrGixConverterWrapperViaExe, GixConverterModuleInfo>(this, &module,
                                                                                    &prepared);
}

uint32_t ZrCnvGix::ReadTags(IGixFile* file, IGixFolder* folder, IGixTagInfo* tags, uint32_t flags) {
    if (!Load())
        return 0;
    // Answering 1 with tags untouched sends the caller on to its own readers. The flags are known
    // only after Load, so the order matters.
    if (!(GetModuleInfo().TagFlags() & GixConverterReadsTags))
        return 1;
    IGixConverterWrapper* wrapper = CreateWrapper();
    if (!wrapper)
        return 0;
    uint32_t result = 0;
    // A failed conversion read no tags: the caller must not take it for
    // success and skip its own readers.
    if (wrapper->Open(file, folder))
        result = wrapper->Convert(nullptr, tags, flags) ? 1 : 0;
    wrapper->Release();
    return result;
}
