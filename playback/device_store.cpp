/*
 * Keeps the device lists of the output plug-ins and the MIDI templates, and tracks which device
 * and template are current, with the registry as the storage between runs. Load builds one list
 * per plug-in, adds the remembered devices, gathers the templates and then restores the stored
 * choice; Refresh lists the devices anew and finds the current one again; Save writes the state
 * back. A plug-in has the same index in the lists and in the plug-in host. The current device is a
 * position in its list, so it must be found again after a new listing.
 */
#include "playback/device_store.h"

#include <string>

#include "base/settings/reg_key.h"
#include "base/text/zr_string.h"
#include "playback/device_plugins.h"
#include "playback/output_devices.h"
#include "playback/playback_clock.h"

namespace {

const wchar_t DeviceKey[] = L"Device";
const wchar_t* const PortNames[8] = {L"Port-A", L"Port-B", L"Port-C", L"Port-D",
                                     L"Port-E", L"Port-F", L"Port-G", L"Port-H"};

// "Device\<display name>", the key of a plug-in's remembered devices.
std::wstring PluginKey(const wchar_t* displayName) {
    return std::wstring(DeviceKey) + L"\\" + (displayName ? displayName : L"");
}

// "A_Name", "B_Id", ... for the device at position k.
std::wstring ValueName(int position, const wchar_t* suffix) {
    return std::wstring(1, static_cast<wchar_t>(L'A' + position)) + suffix;
}

// Only 1, 2, 4 and 8 survive: 4 reads map[3] and stays 4, while 3, 6, 0 or 9 become 1.
int32_t NumDeviceFromRegistry(int32_t value) {
    static const int32_t map[8] = {1, 2, 1, 4, 1, 1, 1, 8};
    return value >= 1 && value <= 8 ? map[value - 1] : 1;
}

// Also serves to undo a partly read template, so it must set each field that ReadFixedTemplates
// may have filled by then. Index 2 gives the name TemplateC.
void SetTemplateDefaults(ZrMidiOutSettings* settings, int index) {
    settings->Reset = 3;
    settings->ResetWait = 200;
    settings->Offset = 0;
    settings->midiOutReset = 1;
    settings->NumDevice = 1;
    for (unsigned port = 0; port < 8; ++port)
        settings->SetPort(port, L"");
    ZrSPrintf(settings->TemplateName, sizeof(settings->TemplateName), L"Template%c",
              static_cast<wchar_t>(L'A' + index));
}

}  // namespace

ZrDeviceStore::ZrDeviceStore(ZrDevicePlugIns* plugins) : plugins(plugins) {}

ZrDeviceStore::~ZrDeviceStore() {
    for (ZrOutputDevices* list : lists)
        list->Release();
}

// Before LoadRemembered has run there are no lists, and each path gives -1. List turns that -1
// into null, so the two calls can be chained.
int ZrDeviceStore::PluginIndexOf(const wchar_t* pluginPath) const {
    if (!pluginPath)
        return -1;
    for (int index = 0; index < static_cast<int>(lists.size()); ++index)
        if (ZrStrCmpI(lists[index]->PluginPath(), pluginPath) == 0)
            return index;
    return -1;
}

ZrOutputDevices* ZrDeviceStore::List(int pluginIndex) const {
    if (pluginIndex < 0 || pluginIndex >= static_cast<int>(lists.size()))
        return nullptr;
    return lists[pluginIndex];
}

void ZrDeviceStore::LoadRemembered() {
    if (listsBuilt)
        return;
    listsBuilt = true;
    const int count = plugins->OutputCount();
    for (int index = 0; index < count; ++index)
        lists.push_back(new ZrOutputDevices(plugins->OutputPath(index), plugins));
    for (int index = 0; index < count; ++index) {
        ZrRegKey key;
        if (!key.Open(PluginKey(plugins->OutputDisplayName(index)).c_str(), true))
            continue;
        for (int position = 0; position < ZrRememberedDevicesPerPlugIn; ++position) {
            wchar_t name[256];
            wchar_t id[128];
            wchar_t options[512];
            key.GetStr(ValueName(position, L"_Name").c_str(), name, sizeof(name));
            // Save can leave gaps among the letters, so an empty name skips one position and does
            // not end the search.
            if (!name[0])
                continue;
            key.GetStr(ValueName(position, L"_Id").c_str(), id, sizeof(id));
            if (lists[index]->IndexOf(name, id) >= 0)
                continue;
            key.GetStr(ValueName(position, L"_Option").c_str(), options, sizeof(options));
            ZrDeviceRecord record;
            // Init empties name and id and ParseOptions leaves them alone, so Init must come
            // first. The options then replace the depths that Init took from the path.
            record.Init(lists[index]->PluginPath());
            ZrStrCpy(record.deviceName, name, sizeof(record.deviceName));
            ZrStrCpy(record.deviceId, id, sizeof(record.deviceId));
            record.ParseOptions(options);
            lists[index]->AddRemembered(record);
        }
    }
}

void ZrDeviceStore::ReadFixedTemplates() {
    fixedTemplates.reset(new ZrMidiOutSettings[ZrFixedMidiTemplates]);
    for (int index = 0; index < ZrFixedMidiTemplates; ++index) {
        ZrMidiOutSettings* settings = &fixedTemplates[index];
        SetTemplateDefaults(settings, index);
        wchar_t keyName[] = L"Device\\Midi\\TemplateA";
        keyName[ZrStrLen(keyName) - 1] = static_cast<wchar_t>(L'A' + index);
        ZrRegKey key;
        if (!key.Open(keyName, false))
            continue;
        wchar_t name[256];
        key.GetStr(L"TemplateName", name, sizeof(name));
        for (unsigned port = 0; port < 8; ++port) {
            wchar_t device[ZrMidiOutSettings::LongestPort + 1];
            key.GetStr(PortNames[port], device, sizeof(device));
            settings->SetPort(port, device);
        }
        // A key without a template name counts as unset; the defaults are applied again to drop
        // the ports read just above.
        if (!name[0]) {
            SetTemplateDefaults(settings, index);
            continue;
        }
        ZrStrCpy(settings->TemplateName, name, sizeof(settings->TemplateName));
        settings->Reset = key.GetInt(L"Reset", 3);
        settings->ResetWait = key.GetInt(L"ResetWait", 200);
        settings->Offset = key.GetInt(L"Offset", 0);
        settings->midiOutReset = key.GetInt(L"midiOutReset", 1);
        settings->NumDevice = key.GetInt(L"NumDevice", 1);
        // Through the unsigned comparison a negative offset is out of range too: 2000 stays, 2001
        // and -1 become 0.
        if (static_cast<uint32_t>(settings->Offset) > 2000)
            settings->Offset = 0;
        settings->NumDevice = NumDeviceFromRegistry(settings->NumDevice);
        // A device named by an earlier port is cleared from the later one.
        for (unsigned first = 0; first < 7; ++first)
            for (unsigned later = 7; later > first; --later)
                if (ZrStrCmp(settings->GetPort(first), settings->GetPort(later)) == 0)
                    settings->SetPort(later, L"");
    }
}

void ZrDeviceStore::BuildMidiTemplates() {
    if (!fixedTemplates)
        ReadFixedTemplates();
    std::vector<std::wstring> paths;
    plugins->ListMidiPlugIns(&paths);
    // The list is built on the first call and again when the number of paths differs from the last
    // build; otherwise the pointers in it stay as they are.
    if (static_cast<int32_t>(paths.size()) != pluginTemplateCount || templates.empty()) {
        // The name has to be copied before pluginTemplates is cleared, because the current
        // template may be one of the objects destroyed there.
        wchar_t currentName[256] = {};
        if (currentTemplate >= 0 && currentTemplate < static_cast<int32_t>(templates.size()))
            ZrStrCpy(currentName, templates[currentTemplate]->TemplateName, sizeof(currentName));
        pluginTemplates.clear();
        for (const std::wstring& path : paths) {
            auto settings = std::make_unique<ZrMidiOutSettings>();
            // A plug-in template carries the path as its name; GetMidiTemplateName later hands
            // that name to the host to get the file name.
            ZrStrCpy(settings->TemplateName, path.c_str(), sizeof(settings->TemplateName));
            settings->SetPort(0, path.c_str());
            pluginTemplates.push_back(std::move(settings));
        }
        pluginTemplateCount = static_cast<int32_t>(paths.size());
        templates.clear();
        // Fixed templates come first, so their indexes do not depend on the plug-ins; paths[i]
        // gets index ZrFixedMidiTemplates + i.
        for (int index = 0; index < ZrFixedMidiTemplates; ++index)
            templates.push_back(&fixedTemplates[index]);
        for (auto& settings : pluginTemplates)
            templates.push_back(settings.get());
        templateCount = static_cast<int32_t>(templates.size());
        currentTemplate = 0;
        for (int index = 0; index < templateCount; ++index) {
            if (ZrStrCmp(templates[index]->TemplateName, currentName) == 0) {
                currentTemplate = index;
                break;
            }
        }
    }
}

// Prefers the 64-bit plug-in shown as DirectSound, then the first 64-bit one, then index 0. With a
// 32-bit DirectSound at 0 and 64-bit plug-ins of other names at 1 and 2, the choice is 1.
void ZrDeviceStore::ChooseDefaultPlugin() {
    currentPlugin = 0;
    const int count = static_cast<int>(lists.size());
    int firstOf64 = -1;
    for (int index = 0; index < count; ++index) {
        if (!plugins->OutputIs64Bit(index))
            continue;
        if (firstOf64 < 0)
            firstOf64 = index;
        if (ZrStrCmpI(plugins->OutputDisplayName(index), L"DirectSound") == 0) {
            currentPlugin = index;
            return;
        }
    }
    if (firstOf64 >= 0)
        currentPlugin = firstOf64;
}

// The lists and templates must exist before stored names can be matched against them. Those two
// steps run on each call, so a changed number of MIDI plug-ins is noticed later too; the stored
// choice is read once, so that later calls do not undo a newer one.
void ZrDeviceStore::Load() {
    LoadRemembered();
    BuildMidiTemplates();
    if (loaded)
        return;
    loaded = true;

    ZrRegKey key;
    bool known = false;
    if (key.Open(DeviceKey, false)) {
        deviceChangeAction = key.GetInt(L"OnDeviceChange", 0);
        if (deviceChangeAction < 0 || deviceChangeAction > 2)
            deviceChangeAction = 0;
        wchar_t templateName[256];
        key.GetStr(L"MidiTemplateName_x64", templateName, sizeof(templateName));
        currentTemplate = 0;
        for (int index = 0; index < templateCount; ++index) {
            if (ZrStrCmpI(templates[index]->TemplateName, templateName) == 0) {
                currentTemplate = index;
                break;
            }
        }
        wchar_t name[256];
        wchar_t id[128];
        wchar_t path[260];
        key.GetStr(L"WaveDeviceName_x64", name, sizeof(name));
        key.GetStr(L"WaveDeviceId_x64", id, sizeof(id));
        key.GetStr(L"WaveDevicePath_x64", path, sizeof(path));
        int plugin = PluginIndexOf(path);
        if (plugin >= 0) {
            known = true;
            currentPlugin = plugin;
            // An empty name stands for the plug-in's default device and is not searched for:
            // device stays -1, the plug-in's devices are listed, and position 0 is chosen.
            int device = name[0] ? lists[plugin]->IndexOf(name, id) : -1;
            if (device < 0 || lists[plugin]->Count() == 0) {
                // A device named before its plug-in's devices were ever listed
                // (set up before the first start) is looked for among the
                // devices the plug-in reports; otherwise the player has none.
                lists[plugin]->Enumerate();
                device = name[0] ? lists[plugin]->IndexOf(name, id) : -1;
            }
            currentDevice = device >= 0 ? device : 0;
        }
    }
    // Reached without a stored key or with a path that no list has. Only the chosen plug-in is
    // listed here; the other lists keep their remembered devices until a Refresh.
    if (!known) {
        ChooseDefaultPlugin();
        if (ZrOutputDevices* list = List(currentPlugin))
            list->Enumerate();
        currentDevice = 0;
    }
}

void ZrDeviceStore::Refresh() {
    const uint32_t now = ZrPlaybackClock.now();
    // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 200 is 496, which
    // is under 1000, so the call returns. The refreshed flag lets the first call through whatever
    // the clock shows.
    if (refreshed && now - lastRefresh < 1000)
        return;
    ZrDeviceRecord remembered;
    // A copy is taken because the listing may change the records and their positions; path, name
    // and id identify the device afterwards.
    bool haveCurrent = GetCurrent(&remembered) != nullptr;
    for (ZrOutputDevices* list : lists)
        list->Enumerate();
    currentPlugin = 0;
    currentDevice = 0;
    if (haveCurrent) {
        int plugin = PluginIndexOf(remembered.pluginPath);
        if (plugin >= 0) {
            currentPlugin = plugin;
            // Unlike Load this does not fall back to position 0: a device that is no longer listed
            // leaves a negative position.
            currentDevice = lists[plugin]->IndexOf(remembered.deviceName, remembered.deviceId);
        }
    }
    // Read again so that the interval counts from the end of the listing, however long it took.
    lastRefresh = ZrPlaybackClock.now();
    refreshed = true;
}

void ZrDeviceStore::Save() {
    // Null until ReadFixedTemplates has run, so templates that were not read are not written over.
    // Of a plug-in template only the name is stored, and only if it is current.
    if (fixedTemplates) {
        for (int index = 0; index < ZrFixedMidiTemplates; ++index) {
            const ZrMidiOutSettings* settings = &fixedTemplates[index];
            // Registry key names ignore case, so this is the key that ReadFixedTemplates opens.
            wchar_t keyName[] = L"Device\\MIDI\\TemplateA";
            keyName[ZrStrLen(keyName) - 1] = static_cast<wchar_t>(L'A' + index);
            ZrRegKey key;
            if (!key.Open(keyName, true))
                continue;
            key.SetStr(L"TemplateName", settings->TemplateName);
            for (unsigned port = 0; port < 8; ++port)
                key.SetStr(PortNames[port], settings->GetPort(port));
            key.SetInt(L"Reset", settings->Reset);
            key.SetInt(L"ResetWait", settings->ResetWait);
            key.SetInt(L"Offset", settings->Offset);
            key.SetInt(L"midiOutReset", settings->midiOutReset);
            key.SetInt(L"NumDevice", settings->NumDevice);
        }
    }

    ZrRegKey key;
    if (key.Open(DeviceKey, true)) {
        key.SetInt(L"OnDeviceChange", deviceChangeAction);
        bool validTemplate = currentTemplate >= 0 && currentTemplate < templateCount;
        key.SetStr(L"MidiTemplateName_x64",
                   validTemplate ? templates[currentTemplate]->TemplateName : L"");
        // Null when there is no current device; the three values are then written empty.
        const ZrDeviceRecord* current = GetCurrent(nullptr);
        key.SetStr(L"WaveDeviceName_x64", current ? current->deviceName : L"");
        key.SetStr(L"WaveDeviceId_x64", current ? current->deviceId : L"");
        key.SetStr(L"WaveDevicePath_x64", current ? current->pluginPath : L"");
    }

    for (int index = 0; index < static_cast<int>(lists.size()); ++index) {
        ZrRegKey pluginKey;
        if (!pluginKey.Open(PluginKey(plugins->OutputDisplayName(index)).c_str(), true))
            continue;
        for (int position = 0; position < ZrRememberedDevicesPerPlugIn; ++position) {
            const ZrDeviceRecord* record = lists[index]->At(position);
            const std::wstring name = ValueName(position, L"_Name");
            const std::wstring id = ValueName(position, L"_Id");
            const std::wstring option = ValueName(position, L"_Option");
            // Unused positions are deleted so that a list that became shorter leaves no old
            // devices behind. A device without a name is not stored either: with it at position 0
            // and a named one at 1, the A values are deleted and the B values written.
            if (record && record->deviceName[0]) {
                wchar_t options[128];
                pluginKey.SetStr(name.c_str(), record->deviceName);
                pluginKey.SetStr(id.c_str(), record->deviceId);
                pluginKey.SetStr(option.c_str(), record->FormatOptions(options, sizeof(options)));
            } else {
                pluginKey.DeleteValue(name.c_str());
                pluginKey.DeleteValue(id.c_str());
                pluginKey.DeleteValue(option.c_str());
            }
        }
    }
}

ZrDeviceRecord* ZrDeviceStore::GetCurrent(ZrDeviceRecord* out) {
    return GetDevice(currentDevice, currentPlugin, out, false);
}

ZrDeviceRecord* ZrDeviceStore::GetDevice(int32_t numberOrPosition, int pluginIndex,
                                         ZrDeviceRecord* out, bool byNumber) {
    ZrOutputDevices* list = List(pluginIndex);
    if (!list)
        return nullptr;
    ZrDeviceRecord* record =
        byNumber ? list->ByNumber(numberOrPosition) : list->At(numberOrPosition);
    if (record && out)
        *out = *record;
    return record;
}

// An unknown plug-in or device gives -1. An empty name gives 0 with out null, without a search, so
// a result of 0 does not prove that a record was found.
int ZrDeviceStore::FindDevice(const wchar_t* name, const wchar_t* id, const wchar_t* pluginPath,
                              ZrDeviceRecord** out) {
    Load();
    if (out)
        *out = nullptr;
    int plugin = PluginIndexOf(pluginPath);
    if (plugin < 0)
        return -1;
    if (!name || !name[0])
        return 0;
    int position = lists[plugin]->IndexOf(name, id);
    if (position >= 0 && out)
        *out = lists[plugin]->At(position);
    return position;
}

// Unlike FindDevice this does not call Load and gives an empty name no special treatment; it
// searches the list as it stands.
int ZrDeviceStore::IndexOfDevice(const wchar_t* name, const wchar_t* id,
                                 const wchar_t* pluginPath) {
    ZrOutputDevices* list = List(PluginIndexOf(pluginPath));
    return list ? list->IndexOf(name, id) : -1;
}

void ZrDeviceStore::RemoveDevice(const ZrDeviceRecord& record) {
    if (ZrOutputDevices* list = List(PluginIndexOf(record.pluginPath)))
        list->RemoveDevice(record);
}

// The settings stay owned by the store. A pointer to a plug-in template is valid until
// BuildMidiTemplates rebuilds the list, which a call of Load can trigger.
ZrMidiOutSettings* ZrDeviceStore::GetMidiTemplate(int index, ZrMidiOutSettings* out) {
    if (index < 0 || index >= static_cast<int>(templates.size()))
        return nullptr;
    if (out)
        out->Assign(templates[index]);
    return templates[index];
}

wchar_t* ZrDeviceStore::GetMidiTemplateName(int index, wchar_t* buffer, int bytes) {
    Load();
    ZrStrCpy(buffer, L"", bytes);
    ZrMidiOutSettings* settings = GetMidiTemplate(index, nullptr);
    if (!settings)
        return buffer;
    std::wstring fileName;
    bool is64Bit = true;
    // For a plug-in template the name is a path, which gives for example synth.dll, or
    // synth.dll(x86) for a 32-bit one. A name that the host does not know as a path, such as
    // TemplateA, is shown as it is.
    if (plugins->DescribePlayingPlugIn(settings->TemplateName, &fileName, &is64Bit)) {
        ZrStrCpy(buffer, fileName.c_str(), bytes);
        if (!is64Bit)
            ZrStrCat(buffer, L"(x86)", bytes);
    } else {
        ZrStrCpy(buffer, settings->TemplateName, bytes);
    }
    return buffer;
}
