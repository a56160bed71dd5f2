/*
 * Answers the device store's questions by asking the plug-in managers afresh on each call; nothing
 * is cached between calls. Output plug-ins are addressed by their index in the device manager,
 * MIDI-capable ones by relative path. A missing manager or record ends in a harmless default:
 * zero, an empty string, false or no action.
 */
#include "playback/host_device_plugins.h"

#include "base/files/zr_path.h"
#include "gix/host/config_store.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/player_manager.h"

namespace {

// A device name (255), '-', an id (127) and the terminator.
constexpr int SectionChars = 400;

void ListMidi(ZrGixManager* manager, std::vector<std::wstring>* paths) {
    if (!manager)
        return;
    // Manager order is kept, and records that are not usable or do not take .mid are left out.
    for (int i = 0; i < manager->GetCount(); ++i) {
        ZrGix* record = manager->GetAt(i);
        if (record->IsUsable() && record->SupportsExt(L".mid"))
            paths->push_back(record->GetRelativePath());
    }
}

}  // namespace

ZrHostDevicePlugIns::ZrHostDevicePlugIns(ZrDevGixManager* deviceManager,
                                         ZrDecGixManager* decoderManager,
                                         ZrPlyGixManager* playerManager)
    : devices(deviceManager), decoders(decoderManager), players(playerManager) {}

int ZrHostDevicePlugIns::OutputCount() {
    return devices ? devices->GetCount() : 0;
}

const wchar_t* ZrHostDevicePlugIns::OutputPath(int index) {
    ZrDevGix* record = devices ? devices->GetAt(index) : nullptr;
    // The pointer is the record's own string, not a copy, so a caller that keeps the text has to
    // copy it.
    return record ? record->GetRelativePath() : L"";
}

const wchar_t* ZrHostDevicePlugIns::OutputDisplayName(int index) {
    ZrDevGix* record = devices ? devices->GetAt(index) : nullptr;
    return record ? record->GetDisplayName() : L"";
}

bool ZrHostDevicePlugIns::OutputIs64Bit(int index) {
    ZrDevGix* record = devices ? devices->GetAt(index) : nullptr;
    return record && record->GetBits() == 64;
}

void ZrHostDevicePlugIns::EnumDevices(int index, IGixDeviceEnumerator* list) {
    ZrDevGix* record = devices ? devices->GetAt(index) : nullptr;
    if (record)
        record->EnumDevices(list);
}

void ZrHostDevicePlugIns::CopyDeviceSettings(int index, const wchar_t* name, const wchar_t* id,
                                             const wchar_t* fromName, const wchar_t* fromId) {
    ZrDevGix* record = devices ? devices->GetAt(index) : nullptr;
    if (!record)
        return;
    wchar_t target[SectionChars];
    wchar_t source[SectionChars];
    // The buffer sizes are handed over in bytes, as sizeof gives them, not in characters.
    ZrJoinDeviceName(target, sizeof(target), name, id);
    ZrJoinDeviceName(source, sizeof(source), fromName, fromId);
    // An empty key names no device's section.
    if (!target[0] || !source[0])
        return;
    // The configuration is fetched only after both names have passed, so the early returns above
    // have nothing to release. The reference obtained here is given back after the copy.
    ZrGixConfig* config = record->GetConfig();
    if (!config)
        return;
    config->CopySection(target, source);
    config->Release();
}

void ZrHostDevicePlugIns::DeleteDeviceSettings(int index, const wchar_t* name, const wchar_t* id) {
    ZrDevGix* record = devices ? devices->GetAt(index) : nullptr;
    if (!record)
        return;
    wchar_t section[SectionChars];
    // The joined name is tested before the configuration is opened, so an empty one never reaches
    // DeleteSection.
    if (!ZrJoinDeviceName(section, sizeof(section), name, id)[0])
        return;
    ZrGixConfig* config = record->GetConfig();
    if (!config)
        return;
    config->DeleteSection(section);
    config->Release();
}

void ZrHostDevicePlugIns::ListMidiPlugIns(std::vector<std::wstring>* paths) {
    // The list is replaced, not extended; decoders come before players.
    paths->clear();
    ListMidi(decoders, paths);
    ListMidi(players, paths);
}

bool ZrHostDevicePlugIns::DescribePlayingPlugIn(const wchar_t* path, std::wstring* fileName,
                                                bool* is64Bit) {
    // Decoders are searched first, so a path known to both managers is described from the
    // decoder's record. On failure neither output is written.
    ZrGix* record = decoders ? decoders->FindByPath(path) : nullptr;
    if (!record && players)
        record = players->FindByPath(path);
    if (!record)
        return false;
    *fileName = ZrGetFileName(record->GetRelativePath());
    *is64Bit = record->GetBits() == 64;
    return true;
}
