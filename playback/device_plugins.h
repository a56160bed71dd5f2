// What the device store and its device lists need of the plug-in host: the
// output-device plug-ins in their manager's order with their device listings
// and settings stores, and the decoder and player plug-ins that play MIDI
// files. The program's binding to the plug-in managers implements it; tests
// give a fake. All calls come from the main thread.
#pragma once

#include <string>
#include <vector>

struct IGixDeviceEnumerator;

class ZrDevicePlugIns {
public:
    // Output-device plug-ins, index 0..count-1 in the manager's order.
    virtual int OutputCount() = 0;
    // The plug-in's path as its manager knows it.
    virtual const wchar_t* OutputPath(int index) = 0;
    // The name the user sees (the subkey of its remembered devices).
    virtual const wchar_t* OutputDisplayName(int index) = 0;
    virtual bool OutputIs64Bit(int index) = 0;
    // Lets the plug-in report its devices, each through list->AddDevice; the
    // host takes the output-device lock around the listing.
    virtual void EnumDevices(int index, IGixDeviceEnumerator* list) = 0;
    // In the plug-in's settings store: the section of the device (name, id)
    // becomes a copy of the section of (fromName, fromId).
    virtual void CopyDeviceSettings(int index, const wchar_t* name, const wchar_t* id,
                                    const wchar_t* fromName, const wchar_t* fromId) = 0;
    // Deletes the device's section from the plug-in's settings store.
    virtual void DeleteDeviceSettings(int index, const wchar_t* name, const wchar_t* id) = 0;

    // Paths of the usable decoder plug-ins, then of the usable player
    // plug-ins, that play ".mid" files, in their managers' order.
    virtual void ListMidiPlugIns(std::vector<std::wstring>* paths) = 0;
    // For the decoder plug-in of that path, else the player plug-in: its file
    // name and whether it is 64-bit. False when neither knows the path.
    virtual bool DescribePlayingPlugIn(const wchar_t* path, std::wstring* fileName,
                                       bool* is64Bit) = 0;

protected:
    ~ZrDevicePlugIns() = default;
};
