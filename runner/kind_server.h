// The steps that the runner's plug-in kinds take alike, for the kind that
// Kind describes: the module made through the kind's factory and kept only
// when its interface version is one the kind takes, its module information,
// its settings, and at most one open instance with the file and folder it
// reads, released instance first. A kind server derives from it and adds its
// own commands.
//
// Kind gives: Module, Instance and Info (the module record) types;
// Create(entry, provider, out) -> HRESULT; TakesVersion(version) -> bool;
// SetInfo(out, record) -> bool, the flat module information of a record.
#pragma once

#include <cstring>

#include "gix/abi/gix_config.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/remote/remote_file.h"
#include "runner/module_server.h"
#include "runner/served_objects.h"

template <class Kind>
class ZrRunnerKindServer : public ZrRunnerModuleServer {
public:
    using Module = typename Kind::Module;
    using Instance = typename Kind::Instance;
    using Info = typename Kind::Info;

    ZrRunnerKindServer(uint32_t kindAreaBytes, const GUID& kind)
        : ZrRunnerModuleServer(kindAreaBytes, kind) {}

protected:
    bool CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) override {
        Module* created = nullptr;
        if (Kind::Create(entry, provider, &created) != GixOk || !created)
            return false;
        return TakeModule(created);
    }

    // Keeps created as the module when it reports an interface version the
    // kind takes; releases it otherwise.
    bool TakeModule(Module* created) {
        const Info* info = nullptr;
        uint32_t version = 0;
        const bool reported = created->GetModuleInfo(&info) && info;
        if (reported)
            memcpy(&version, &info->interfaceVersion, 4);
        if (!reported || !Kind::TakesVersion(version)) {
            created->Release();
            return false;
        }
        module = created;
        return true;
    }

    bool GetModuleInfo(ZrGixModuleInfo* out) override {
        const Info* info = nullptr;
        if (!module || !module->GetModuleInfo(&info) || !info)
            return false;
        // A private copy: the record is the plug-in's own memory.
        Info copy;
        memcpy(&copy, info, sizeof(copy));
        return Kind::SetInfo(out, copy);
    }

    uint32_t EnumConfig(IGixConfigEnumerator* enumerator) override {
        return module ? module->EnumConfig(enumerator) : 0;
    }

    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text) override {
        return module ? module->ApplyConfig(section, key, intValue, floatValue, text) : 0;
    }

    uint64_t UpdateInstanceConfig() override {
        return instance ? instance->UpdateConfig(nullptr) : 0;
    }

    void ReleaseInstance() override {
        if (instance)
            instance->Release();
        if (file)
            file->Release();
        if (folder)
            folder->Release();
        instance = nullptr;
        file = nullptr;
        folder = nullptr;
    }

    void ReleaseModule() override {
        ReleaseInstance();
        if (module)
            module->Release();
        module = nullptr;
    }

    // Attaches to the file (required) and folder (when named) that the player
    // serves for an open; false with neither when the file cannot be reached.
    bool AttachFileAndFolder() {
        wchar_t fileName[ZrChannelNameBytes / 2];
        wchar_t folderName[ZrChannelNameBytes / 2];
        ServedName(0, fileName, sizeof(fileName));
        ServedName(1, folderName, sizeof(folderName));
        return ZrAttachServedFileAndFolder(fileName, folderName, PlayerId(), servingId, &file,
                                           &folder, bulkKeeper);
    }

    Module* module = nullptr;
    Instance* instance = nullptr;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    // The bulk mapping of the song files, kept from one song for the next.
    std::shared_ptr<ZrFileBulkKeeper> bulkKeeper = std::make_shared<ZrFileBulkKeeper>();
};
