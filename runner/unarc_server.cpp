/*
 * Carries out the player's archive commands against one loaded module. DispatchKind picks the
 * command; Open replaces the current archive, and GetEntry and OpenEntry then work on that
 * instance by index. Arguments and results travel in the shared header and the kind area, where
 * argument3 is the result and 0 means failure, so an entry command before a successful Open simply
 * reports 0.
 */
#include "runner/unarc_server.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/remote/remote_unarc_client.h"
#include "runner/served_objects.h"

bool ZrRunnerUnArcKind::SetInfo(ZrGixModuleInfo* out, const Info& info) {
    // Archive modules carry no tag flags.
    return out->Set(sizeof(void*) * 8, info.interfaceVersion, info.pluginVersion,
                    info.instanceLimit, info.pluginId, info.hasConfig, 0, info.description,
                    info.credits, info.extensions, info.secondExtensions);
}

ZrRunnerUnArcServer::ZrRunnerUnArcServer()
    : ZrRunnerKindServer(ZrKindAreaUnArc, ZrChannelKindUnArc) {}

ZrRunnerUnArcServer::~ZrRunnerUnArcServer() {
    ReleaseModule();
}

void ZrRunnerUnArcServer::Open() {
    // Cleared first, so that each early return below reports failure. The old archive goes too,
    // whether or not the new one opens.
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
    if (!AttachFileAndFolder())
        return;
    IGixUnArc* opened = nullptr;
    const uint32_t result = module->Open(file, folder, tempFolder, &opened);
    // Both a result and an object are needed. An object that comes with result 0 is released here,
    // since it does not become the instance.
    if (!result || !opened) {
        if (opened)
            opened->Release();
        return;
    }
    instance = opened;
    const GixArchiveInfo* info = nullptr;
    if (instance->GetInfo(&info) && info)
        memcpy(infoField, info, sizeof(GixArchiveInfo));
    header->argument3 = result;
}

void ZrRunnerUnArcServer::GetEntry() {
    // The argument has 64 bits but the plug-in takes 32: without the check, 0x100000000 would be
    // cut to entry 0.
    const uint64_t index = header->argument1;
    header->argument3 = 0;
    unsigned char* area = KindArea();
    const GixArchiveEntry* entry = nullptr;
    if (!instance || index > 0xFFFFFFFFu ||
        !instance->GetEntry(static_cast<uint32_t>(index), &entry) || !entry)
        return;
    GixArchiveEntry copy;
    memcpy(&copy, entry, sizeof(copy));
    memcpy(area + ZrUnArcEntryWordAt, &copy.unused1, 4);
    // The record's bytes 24 to 71 of its 64-bit layout, field by field, so
    // that a 32-bit plug-in's record arrives the same.
    unsigned char* fields = area + ZrUnArcEntryFieldsAt;
    // The pieces lie end to end: 8 + 8 + 8 + 8 + 16 = 48 bytes, which is the span from 24 to 71.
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
    if (!instance || index > 0xFFFFFFFFu)
        return;
    const uint32_t result = instance->OpenEntry(static_cast<uint32_t>(index), &member, bytesWanted);
    if (!member)
        return;
    // The result is passed on just when the file is really being served. ZrServeFileBack takes a
    // reference of its own, so the Release below does not end a served member.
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
