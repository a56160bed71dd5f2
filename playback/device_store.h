// The store of output devices and MIDI port templates: one device list per
// output-device plug-in, the device in use, and the ten fixed MIDI templates
// plus one per MIDI-capable decoder or player plug-in. Kept in the registry
// under the subkey "Device". It lives in the main window, which loads it at
// start-up and saves it when it closes; every operation runs on the main
// thread. The current device record that the output chain opens is a copy
// (ZrDeviceRecord::MakeCurrent) and is not touched here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "playback/device_record.h"
#include "playback/midi_out_settings.h"

class ZrDevicePlugIns;
class ZrOutputDevices;

constexpr int ZrFixedMidiTemplates = 10;
constexpr int ZrRememberedDevicesPerPlugIn = 16;  // the letters A..P

class ZrDeviceStore {
public:
    explicit ZrDeviceStore(ZrDevicePlugIns* plugins);
    ~ZrDeviceStore();
    ZrDeviceStore(const ZrDeviceStore&) = delete;
    ZrDeviceStore& operator=(const ZrDeviceStore&) = delete;

    // Builds the lists once (with the remembered devices) and the MIDI
    // templates; the first call also reads the current device and template.
    void Load();
    // Load again: rebuilds the MIDI templates when the set of MIDI-capable
    // plug-ins changed.
    void Reload() { Load(); }
    void Save();
    // Lists every plug-in's devices again (at most once a second) and finds
    // the current device again by plug-in path, name and id (-1 when gone).
    void Refresh();

    // The record at the current plug-in and device index, copied into out
    // when given; null when there is none.
    ZrDeviceRecord* GetCurrent(ZrDeviceRecord* out);
    // By number: the record with that device number; otherwise the record at
    // that position. Copied into out when given; null when there is none.
    ZrDeviceRecord* GetDevice(int32_t numberOrPosition, int pluginIndex, ZrDeviceRecord* out,
                              bool byNumber);
    // -1 for an unknown plug-in; 0 with out null for an empty name; the
    // position of the device with that name and id (exact), else -1.
    int FindDevice(const wchar_t* name, const wchar_t* id, const wchar_t* pluginPath,
                   ZrDeviceRecord** out);
    int IndexOfDevice(const wchar_t* name, const wchar_t* id, const wchar_t* pluginPath);
    // Removes the device and its plug-in settings section (the device
    // window's Delete key).
    void RemoveDevice(const ZrDeviceRecord& record);

    // Template i, copied into out when given; null for an invalid index.
    ZrMidiOutSettings* GetMidiTemplate(int index, ZrMidiOutSettings* out);
    // The template's name, or for a plug-in template the plug-in's file name
    // with "(x86)" when it is not 64-bit; empty for an invalid index.
    wchar_t* GetMidiTemplateName(int index, wchar_t* buffer, int bytes);
    void BuildMidiTemplates();

    int PluginIndexOf(const wchar_t* pluginPath) const;
    ZrOutputDevices* List(int pluginIndex) const;

    // Read and written by the main window.
    int32_t deviceChangeAction = 0;  // "OnDeviceChange": 0..2
    int32_t currentTemplate = 0;
    int32_t currentDevice = 0;  // within its plug-in's list; -1 when the device is gone
    int32_t currentPlugin = 0;
    int32_t templateCount = 0;  // plug-in templates + 10

private:
    void LoadRemembered();
    void ReadFixedTemplates();
    void ChooseDefaultPlugin();

    ZrDevicePlugIns* plugins;
    bool loaded = false;
    bool listsBuilt = false;
    int32_t pluginTemplateCount = -1;
    uint32_t lastRefresh = 0;
    bool refreshed = false;
    std::unique_ptr<ZrMidiOutSettings[]> fixedTemplates;
    std::vector<std::unique_ptr<ZrMidiOutSettings>> pluginTemplates;
    std::vector<ZrMidiOutSettings*> templates;  // fixed first, then the plug-in ones
    std::vector<ZrOutputDevices*> lists;        // one reference each
};
