/*
 * Opens output devices through the process-wide plug-in manager and hands each one out behind a
 * small holder object. Open goes from the record's plug-in path to a loaded plug-in, has it create
 * a wrapper, opens the device under the output-device lock and passes the wrapper to a new
 * WrapperDevice, which owns it until Release. Callers get at all this through ZrGetOutDeviceHost,
 * where an installed host takes precedence over the built-in one.
 */
#include "playback/out_device_host.h"

#include <atomic>

#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/output_device_lock.h"
#include "playback/device_record.h"

namespace {

// An opened device of a plug-in: the wrapper holds the device.
class WrapperDevice final : public ZrOpenedDevice {
public:
    WrapperDevice(IGixOutDeviceWrapper* held, bool flag) : wrapper(held), noOverlap(flag) {}
    IGixOutDevice* Device() override { return wrapper->GetDevice(); }
    bool TakeConfigUpdate() override { return wrapper->TakeConfigUpdate(); }
    bool NoOverlap() override { return noOverlap; }
    // The holder comes from new in Open and deletes itself, so its pointer is dead after this
    // call.
    void Release() override {
        wrapper->Release();
        delete this;
    }

private:
    IGixOutDeviceWrapper* wrapper;
    bool noOverlap;
};

// The output-device plug-ins of the process-wide manager.
class ManagerHost final : public ZrOutDeviceHost {
public:
    ZrOpenedDevice* Open(const ZrDeviceRecord& record, uint32_t kind, uint32_t rate,
                         uint32_t channels, int32_t bits, uint32_t blockFrames) override {
        ZrDevGixManager* manager = ZrDeviceManager;
        if (!manager)
            return nullptr;
        ZrDevGix* plugin = manager->FindByPath(record.pluginPath);
        if (!plugin || !plugin->Enabled || !plugin->Load())
            return nullptr;
        IGixOutDeviceWrapper* wrapper = plugin->CreateWrapper();
        if (!wrapper)
            return nullptr;
        ZrOutputDeviceGuard guard;
        if (!wrapper->Open(record.deviceName, record.deviceId, kind, rate, channels, bits,
                           blockFrames) ||
            !wrapper->GetDevice()) {
            // The guard is still held here, so a failed wrapper is released under the same lock it
            // was opened under.
            wrapper->Release();
            return nullptr;
        }
        return new WrapperDevice(wrapper, (plugin->GetDeviceFlags() & GixOutDeviceNoOverlap) != 0);
    }
    uint32_t CountOpenDevices() override {
        return ZrDeviceManager ? ZrDeviceManager->CountOpenDevices() : 0;
    }
    void GetDisplayName(const wchar_t* pluginPath, wchar_t* buffer, int bytes) override {
        // The size is in bytes: two hold just the terminator, which leaves an empty name when
        // there is no manager.
        if (bytes >= 2)
            buffer[0] = 0;
        if (ZrDeviceManager)
            ZrDeviceManager->GetDisplayNameByPath(pluginPath, buffer, bytes);
    }
};

ManagerHost managerHost;
std::atomic<ZrOutDeviceHost*> installed{nullptr};

}  // namespace

void ZrSetOutDeviceHost(ZrOutDeviceHost* host) {
    installed = host;
}

ZrOutDeviceHost* ZrGetOutDeviceHost() {
    ZrOutDeviceHost* host = installed;
    return host ? host : &managerHost;
}
