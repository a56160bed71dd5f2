// The device store's view of the plug-in host over the plug-in managers:
// the output-device manager's records in its order, their devices and
// settings stores, and the decoder and player plug-ins that play MIDI files.
#pragma once

#include "playback/device_plugins.h"

class ZrDecGixManager;
class ZrDevGixManager;
class ZrPlyGixManager;

class ZrHostDevicePlugIns final : public ZrDevicePlugIns {
public:
    // Any manager may be null (a kind without plug-ins). The managers outlive this object.
    ZrHostDevicePlugIns(ZrDevGixManager* devices, ZrDecGixManager* decoders,
                        ZrPlyGixManager* players);
    ~ZrHostDevicePlugIns() = default;

    int OutputCount() override;
    const wchar_t* OutputPath(int index) override;
    const wchar_t* OutputDisplayName(int index) override;
    bool OutputIs64Bit(int index) override;
    void EnumDevices(int index, IGixDeviceEnumerator* list) override;
    void CopyDeviceSettings(int index, const wchar_t* name, const wchar_t* id,
                            const wchar_t* fromName, const wchar_t* fromId) override;
    void DeleteDeviceSettings(int index, const wchar_t* name, const wchar_t* id) override;
    void ListMidiPlugIns(std::vector<std::wstring>* paths) override;
    bool DescribePlayingPlugIn(const wchar_t* path, std::wstring* fileName, bool* is64Bit) override;

private:
    ZrDevGixManager* devices;
    ZrDecGixManager* decoders;
    ZrPlyGixManager* players;
};
