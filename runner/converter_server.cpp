#include "runner/converter_server.h"

#include <cstring>

#include "gix/gix_module_factory.h"
#include "gix/remote_converter_client.h"
#include "gix/remote_tag_info.h"
#include "runner/served_objects.h"

ZrRunnerConverterServer::ZrRunnerConverterServer()
    : ZrRunnerModuleServer(ZrKindAreaConverter, ZrChannelKindConverter) {}

ZrRunnerConverterServer::~ZrRunnerConverterServer() {
    ReleaseInstance();
    ReleaseModule();
}

bool ZrRunnerConverterServer::CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) {
    IGixConverterModule* created = nullptr;
    if (ZrCreateConverterModule(entry, provider, &created) != GixOk || !created)
        return false;
    const GixConverterModuleInfo* info = nullptr;
    uint32_t version = ~0u;
    if (created->GetModuleInfo(&info) && info)
        memcpy(&version, &info->interfaceVersion, 4);
    if (version != GixConverterInterfaceVersion) {
        created->Release();
        return false;
    }
    module = created;
    return true;
}

bool ZrRunnerConverterServer::GetModuleInfo(ZrGixModuleInfo* out) {
    const GixConverterModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixConverterModuleInfo copy;
    memcpy(&copy, info, sizeof(copy));
    return out->Set(sizeof(void*) * 8, copy.interfaceVersion, copy.pluginVersion,
                    copy.instanceLimit, copy.pluginId, copy.hasConfig, copy.tagFlags,
                    copy.description, copy.credits, copy.extensions, copy.secondExtensions);
}

uint32_t ZrRunnerConverterServer::EnumConfig(IGixConfigEnumerator* enumerator) {
    return module ? module->EnumConfig(enumerator) : 0;
}

int32_t ZrRunnerConverterServer::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                             int64_t intValue, double floatValue,
                                             const wchar_t* text) {
    return module ? module->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

uint64_t ZrRunnerConverterServer::UpdateInstanceConfig() {
    return converter ? converter->UpdateConfig(nullptr) : 0;
}

void ZrRunnerConverterServer::ReleaseInstance() {
    if (converter)
        converter->Release();
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    converter = nullptr;
    file = nullptr;
    folder = nullptr;
}

void ZrRunnerConverterServer::ReleaseModule() {
    ReleaseInstance();
    if (module)
        module->Release();
    module = nullptr;
}

void ZrRunnerConverterServer::Open() {
    header->argument3 = 0;
    ReleaseInstance();
    if (!module)
        return;
    wchar_t outputFolder[MAX_PATH];
    if (!ZrCopyPeerText(outputFolder, sizeof(outputFolder),
                        reinterpret_cast<const wchar_t*>(KindArea() + ZrConverterFolderAt),
                        ZrModulePathBytes))
        return;
    wchar_t fileName[ZrChannelNameBytes / 2];
    wchar_t folderName[ZrChannelNameBytes / 2];
    ServedName(0, fileName, sizeof(fileName));
    ServedName(1, folderName, sizeof(folderName));
    if (!ZrAttachServedFileAndFolder(fileName, folderName, PlayerId(), servingId, &file, &folder))
        return;
    IGixConverter* opened = nullptr;
    const uint32_t result = module->Open(file, folder, outputFolder, &opened);
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return;
    }
    converter = opened;
    header->argument3 = result;
}

void ZrRunnerConverterServer::Convert() {
    const uint32_t flags = static_cast<uint32_t>(header->argument1);
    const bool tagsOnly = header->argument2 != 0;
    header->argument3 = 0;
    unsigned char* outputField = KindArea() + ZrConverterOutputAt;
    memset(outputField, 0, ZrChannelNameBytes);
    if (!converter)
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
    IGixFile* output = nullptr;
    const uint32_t result = converter->Convert(tagsOnly ? nullptr : &output, tags, flags);
    if (tags)
        tags->Release();
    if (output) {
        if (result)
            ZrServeFileBack(output, servingId, PlayerId(), outputField);
        output->Release();
    }
    header->argument3 = result;
}

void ZrRunnerConverterServer::DispatchKind(int32_t command) {
    switch (command) {
    case ZrConverterOpen: Open(); break;
    case ZrConverterConvert: Convert(); break;
    default: break;
    }
}
