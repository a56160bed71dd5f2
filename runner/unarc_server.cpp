#include "runner/unarc_server.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/gix_module_factory.h"
#include "gix/remote_unarc_client.h"
#include "runner/served_objects.h"

ZrRunnerUnArcServer::ZrRunnerUnArcServer()
    : ZrRunnerModuleServer(ZrKindAreaUnArc, ZrChannelKindUnArc) {}

ZrRunnerUnArcServer::~ZrRunnerUnArcServer() {
    ReleaseInstance();
    ReleaseModule();
}

bool ZrRunnerUnArcServer::CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) {
    IGixUnArcModule* created = nullptr;
    if (ZrCreateUnArcModule(entry, provider, &created) != GixOk || !created)
        return false;
    const GixUnArcModuleInfo* info = nullptr;
    uint32_t version = 0;
    if (created->GetModuleInfo(&info) && info)
        memcpy(&version, &info->interfaceVersion, 4);
    if (version != GixUnArcInterfaceVersion) {
        created->Release();
        return false;
    }
    module = created;
    return true;
}

bool ZrRunnerUnArcServer::GetModuleInfo(ZrGixModuleInfo* out) {
    const GixUnArcModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return false;
    GixUnArcModuleInfo copy;
    memcpy(&copy, info, sizeof(copy));
    // Archive modules carry no tag flags.
    return out->Set(sizeof(void*) * 8, copy.interfaceVersion, copy.pluginVersion,
                    copy.instanceLimit, copy.pluginId, copy.hasConfig, 0, copy.description,
                    copy.credits, copy.extensions, copy.secondExtensions);
}

uint32_t ZrRunnerUnArcServer::EnumConfig(IGixConfigEnumerator* enumerator) {
    return module ? module->EnumConfig(enumerator) : 0;
}

int32_t ZrRunnerUnArcServer::ApplyConfig(const wchar_t* section, const wchar_t* key,
                                         int64_t intValue, double floatValue, const wchar_t* text) {
    return module ? module->ApplyConfig(section, key, intValue, floatValue, text) : 0;
}

uint64_t ZrRunnerUnArcServer::UpdateInstanceConfig() {
    return archive ? archive->UpdateConfig(nullptr) : 0;
}

void ZrRunnerUnArcServer::ReleaseInstance() {
    if (archive)
        archive->Release();
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    archive = nullptr;
    file = nullptr;
    folder = nullptr;
}

void ZrRunnerUnArcServer::ReleaseModule() {
    ReleaseInstance();
    if (module)
        module->Release();
    module = nullptr;
}

void ZrRunnerUnArcServer::Open() {
    header->argument3 = 0;
    ReleaseInstance();
    unsigned char* infoField = KindArea() + ZrUnArcInfoAt;
    memset(infoField, 0, sizeof(GixArchiveInfo));
    if (!module)
        return;
    wchar_t tempFolder[MAX_PATH];
    if (!ZrCopyPeerText(tempFolder, sizeof(tempFolder),
                        reinterpret_cast<const wchar_t*>(KindArea() + ZrUnArcFolderAt),
                        ZrModulePathBytes))
        return;
    wchar_t fileName[ZrChannelNameBytes / 2];
    wchar_t folderName[ZrChannelNameBytes / 2];
    ServedName(0, fileName, sizeof(fileName));
    ServedName(1, folderName, sizeof(folderName));
    if (!ZrAttachServedFileAndFolder(fileName, folderName, PlayerId(), servingId, &file, &folder))
        return;
    IGixUnArc* opened = nullptr;
    const uint32_t result = module->Open(file, folder, tempFolder, &opened);
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return;
    }
    archive = opened;
    const GixArchiveInfo* info = nullptr;
    if (archive->GetInfo(&info) && info)
        memcpy(infoField, info, sizeof(GixArchiveInfo));
    header->argument3 = result;
}

void ZrRunnerUnArcServer::GetEntry() {
    const uint64_t index = header->argument1;
    header->argument3 = 0;
    unsigned char* area = KindArea();
    const GixArchiveEntry* entry = nullptr;
    if (!archive || index > 0xFFFFFFFFu ||
        !archive->GetEntry(static_cast<uint32_t>(index), &entry) || !entry)
        return;
    GixArchiveEntry copy;
    memcpy(&copy, entry, sizeof(copy));
    memcpy(area + ZrUnArcEntryWordAt, &copy.unused1, 4);
    // The record's bytes 24 to 71 of its 64-bit layout, field by field, so
    // that a 32-bit plug-in's record arrives the same.
    unsigned char* fields = area + ZrUnArcEntryFieldsAt;
    memcpy(fields, &copy.unused2, 8);
    memcpy(fields + 8, &copy.fileSize, 8);
    memcpy(fields + 16, copy.reserved1, 8);
    memcpy(fields + 24, &copy.lastWriteTime, 8);
    memcpy(fields + 32, copy.reserved2, 16);
    ZrStrCpy(reinterpret_cast<wchar_t*>(area + ZrUnArcEntryPathAt), copy.path ? copy.path : L"",
             ZrUnArcEntryPathBytes);
    ZrStrCpy(reinterpret_cast<wchar_t*>(area + ZrUnArcEntryTextAt), copy.text ? copy.text : L"",
             ZrUnArcEntryTextBytes);
    header->argument3 = 1;
}

void ZrRunnerUnArcServer::OpenEntry() {
    const uint64_t index = header->argument1;
    const uint64_t bytesWanted = header->argument2;
    header->argument3 = 0;
    unsigned char* nameField = KindArea() + ZrUnArcEntryChannelAt;
    memset(nameField, 0, ZrChannelNameBytes);
    IGixFile* member = nullptr;
    if (!archive || index > 0xFFFFFFFFu)
        return;
    const uint32_t result = archive->OpenEntry(static_cast<uint32_t>(index), &member, bytesWanted);
    if (!member)
        return;
    if (result && ZrServeFileBack(member, servingId, PlayerId(), nameField))
        header->argument3 = result;
    member->Release();
}

void ZrRunnerUnArcServer::DispatchKind(int32_t command) {
    switch (command) {
    case ZrUnArcOpen: Open(); break;
    case ZrUnArcGetEntry: GetEntry(); break;
    case ZrUnArcOpenEntry: OpenEntry(); break;
    default: break;
    }
}
