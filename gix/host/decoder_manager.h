// The decoder plug-ins' manager: folder "Plugins\", the cache file
// "x64_cache_gix_decoder_{...}.ini", the records' volume and sample rate,
// the extensions the player plays itself, and the MIDI settings of the
// decoder service.
#pragma once

#include "gix/host/decoder_record.h"
#include "gix/host/plugin_manager.h"
#include "playback/midi_out_settings.h"

class ZrDecGixManager : public ZrGixManager {
public:
    explicit ZrDecGixManager(const wchar_t* baseFolder = nullptr);

    ZrDecGix* GetAt(int index) const;
    ZrDecGix* FindForFile(const wchar_t* extension);
    ZrDecGix* FindByPath(const wchar_t* relativePath) const;

    // Links the extension to the built-in tag reader of the same extension.
    void LinkBuiltin(ZrGix* record, ZrGixExtEntry* entry) override;
    void GetFolder(wchar_t* buffer, int bytes, int bits) override;
    ZrGix* CreateRecord(const wchar_t* relativePath, const wchar_t* base) override;
    void SaveExtra(ZrIniFile& ini, ZrGix* record) override;
    void LoadExtra(ZrIniFile& ini, ZrGix* record) override;
    void GetCacheFileName(wchar_t* buffer, int bytes, int bits) override;
    const wchar_t* KindName() const override { return L"Decoder"; }

    // The MIDI choices that ".mid" files asked of the decoder service are
    // written and played with; the main window passes them on each change.
    void SetMidiSettings(const ZrSeqSettings* seq, const ZrMidiOutSettings* ports);
    const ZrSeqSettings& GetSeqSettings() const { return seqSettings; }
    const ZrMidiOutSettings& GetMidiPorts() const { return midiPorts; }

private:
    ZrSeqSettings seqSettings;
    ZrMidiOutSettings midiPorts;
};
