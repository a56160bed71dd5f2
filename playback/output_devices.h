// The device list of one output-device plug-in: the devices it reported and
// the devices remembered from earlier runs, each with the user's settings.
// Reference counted, since the plug-in fills it through IGixDeviceEnumerator.
// Used on the main thread only.
#pragma once

#include <vector>

#include "gix/abi/gix_out_device.h"
#include "gix/abi/gix_unknown_impl.h"
#include "playback/device_record.h"

class ZrDevicePlugIns;

class ZrOutputDevices : public ZrGixUnknownImpl<IGixDeviceEnumerator> {
public:
    ZrOutputDevices(const wchar_t* pluginPath, ZrDevicePlugIns* plugins);

    // A device the plug-in reports (name cut to 255, id to 127 characters):
    // a known name and id only gets the next device number when it has none;
    // a new one is appended with the next number. Non-zero.
    uint32_t GIX_CALL AddDevice(const wchar_t* name, const wchar_t* id) override;

    // Asks the plug-in for its devices again: reported devices are numbered in
    // report order, remembered ones that were not reported keep -1 and go
    // last; a new device that takes the place of an absent one of the same
    // name (its id changed) takes over its settings; then duplicate names are
    // numbered.
    void Enumerate();
    // Removes the device with the record's name and id, and its section in
    // the plug-in's settings store.
    void RemoveDevice(const ZrDeviceRecord& record);
    // A device remembered from the registry, replacing one of the same name and id.
    void AddRemembered(const ZrDeviceRecord& record);

    int Count() const { return static_cast<int>(entries.size()); }
    // Null outside 0..count-1.
    ZrDeviceRecord* At(int index);
    ZrDeviceRecord* ByNumber(int32_t number);
    // Position of the device with that name and id (exact), else -1.
    int IndexOf(const wchar_t* name, const wchar_t* id) const;
    const wchar_t* PluginPath() const { return pluginPath; }

private:
    struct Entry {
        ZrDeviceRecord record;
        bool added;  // appended by the enumeration under way: not known before it
    };
    ~ZrOutputDevices() override = default;
    int PluginIndex() const;
    void TakeOverAbsentDevices();
    void NumberDuplicates();

    std::vector<Entry> entries;
    int32_t nextNumber = 0;
    wchar_t pluginPath[260];
    ZrDevicePlugIns* plugins;
};
