/*
 * Adapts the general plug-in manager to decoders, adding volume and sample rate to the cached
 * values and holding the MIDI settings the records read when they open songs. Lookups run in
 * ZrGixManager and are cast to ZrDecGix, the type CreateRecord makes.
 */
#include "gix/host/decoder_manager.h"

#include "base/text/zr_string.h"
#include "media/builtin_tag_readers.h"
#include "gix/host/config_store.h"

ZrDecGixManager::ZrDecGixManager(const wchar_t* baseFolder) : ZrGixManager(baseFolder) {
    // These extensions are registered at construction, before any plug-in adds its own through
    // LoadExtra.
    for (const wchar_t* extension : {L".mid", L".mds", L".rmi", L".cda", L".cue"})
        AddBuiltinExt(extension);
}

void ZrDecGixManager::SetMidiSettings(const ZrSeqSettings* seq, const ZrMidiOutSettings* ports) {
    // A null seq keeps the earlier sequencer settings, while ports is handed to Assign in either
    // case.
    if (seq)
        seqSettings = *seq;
    midiPorts.Assign(ports);
}

ZrDecGix* ZrDecGixManager::GetAt(int index) const {
    return static_cast<ZrDecGix*>(ZrGixManager::GetAt(index));
}

ZrDecGix* ZrDecGixManager::FindForFile(const wchar_t* extension) {
    return static_cast<ZrDecGix*>(ZrGixManager::FindForFile(extension));
}

ZrDecGix* ZrDecGixManager::FindByPath(const wchar_t* relativePath) const {
    return static_cast<ZrDecGix*>(ZrGixManager::FindByPath(relativePath));
}

void ZrDecGixManager::GetFolder(wchar_t* buffer, int bytes, int bits) {
    BuildKindFolder(buffer, bytes, bits, L"Plugins\\");
}

ZrGix* ZrDecGixManager::CreateRecord(const wchar_t* relativePath, const wchar_t* base) {
    return new ZrDecGix(this, relativePath, base);
}

void ZrDecGixManager::SaveExtra(ZrIniFile& ini, ZrGix* record) {
    ZrDecGix* decoder = static_cast<ZrDecGix*>(record);
    const wchar_t* name = record->GetRelativePath();
    // The section is the plug-in's relative path, and LoadExtra must read the same section and
    // keys.
    ini.SetInt(name, L"Volume", static_cast<int>(decoder->GetVolume()));
    ini.SetInt(name, L"SampleRate", static_cast<int>(decoder->GetSampleRate()));
}

void ZrDecGixManager::LoadExtra(ZrIniFile& ini, ZrGix* record) {
    ZrDecGix* decoder = static_cast<ZrDecGix*>(record);
    const wchar_t* name = record->GetRelativePath();
    // Missing keys give volume 100 and rate 0. A negative number turns into a huge unsigned one,
    // which the setters clamp: -1 ends as the maximum volume or as 192000 Hz. Both setters also
    // write the host section of the plug-in's settings.
    decoder->SetVolume(static_cast<uint32_t>(ini.GetInt(name, L"Volume", 100)));
    decoder->SetSampleRate(static_cast<uint32_t>(ini.GetInt(name, L"SampleRate", 0)));
    AddExts(record->GetModuleInfo().ExtensionList(), record->GetModuleInfo().MultiExtensionList(),
            record);
}

void ZrDecGixManager::GetCacheFileName(wchar_t* buffer, int bytes, int bits) {
    ZrSPrintf(buffer, bytes, L"%s_cache_gix_decoder_%s.ini", bits == 32 ? L"x86" : L"x64",
              L"{C5B79669-8A96-42EE-BFF0-B59B9A102C12}");
}

void ZrDecGixManager::LinkBuiltin(ZrGix*, ZrGixExtEntry* entry) {
    entry->builtin = ZrFindBuiltinTagRow(entry->extension.c_str());
}
