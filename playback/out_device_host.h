// What the output chain needs of the output-device plug-ins: opening the
// device that a device record names, whether any output device is open
// anywhere, and the name under which a device plug-in is shown. By default
// the process-wide output-device manager answers; tests may install a fake.
#pragma once

#include <cstdint>

#include "gix/abi/gix_out_device.h"

class ZrDeviceRecord;

// One opened device: the plug-in's device and what the holder of its wrapper
// must know about it.
class ZrOpenedDevice {
public:
    virtual IGixOutDevice* Device() = 0;
    // True once after the plug-in's settings changed (the holder then calls
    // the device's UpdateConfig before its next Write).
    virtual bool TakeConfigUpdate() = 0;
    // The plug-in cannot start a stream while the last one still sounds (the
    // play thread waits for the end of a song before writing the next).
    virtual bool NoOverlap() = 0;
    // Closes the device and frees the holder.
    virtual void Release() = 0;

protected:
    ~ZrOpenedDevice() = default;
};

class ZrOutDeviceHost {
public:
    // Opens the device of record's plug-in (which must exist, be enabled and
    // load) with the format, under the output-device lock; null when it cannot.
    virtual ZrOpenedDevice* Open(const ZrDeviceRecord& record, uint32_t kind, uint32_t rate,
                                 uint32_t channels, int32_t bits, uint32_t blockFrames) = 0;
    // Devices open in any output-device plug-in.
    virtual uint32_t CountOpenDevices() = 0;
    // The name under which the plug-in of that path is shown; empty when unknown.
    virtual void GetDisplayName(const wchar_t* pluginPath, wchar_t* buffer, int bytes) = 0;

protected:
    ~ZrOutDeviceHost() = default;
};

// Tests install a fake; null returns to the output-device manager.
void ZrSetOutDeviceHost(ZrOutDeviceHost* host);
// The installed host, else the one over the process-wide output-device
// manager (which opens nothing while there is no manager).
ZrOutDeviceHost* ZrGetOutDeviceHost();
