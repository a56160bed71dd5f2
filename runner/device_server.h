// The runner's output-device kind: one device module and at most one open
// device per channel. Blocks arrive in a page-file mapping of one block; a
// thread of its own makes the device's blocking Wait whenever the player
// asks for it, so Reset, Pause and Resume still reach the device through the
// channel while that Wait blocks.
#pragma once

#include <atomic>

#include "gix/abi/gix_module_factory.h"
#include "gix/abi/gix_out_device.h"
#include "runner/kind_server.h"

struct ZrRunnerDeviceKind {
    using Module = IGixOutDeviceModule;
    using Instance = IGixOutDevice;
    using Info = GixOutDeviceModuleInfo;
    static HRESULT Create(GixCreateInstanceProc entry, IGixUnkProvider* provider, Module** out) {
        return ZrCreateOutDeviceModule(entry, provider, out);
    }
    static bool TakesVersion(uint32_t version) { return version == GixOutDeviceInterfaceVersion; }
    static bool SetInfo(ZrGixModuleInfo* out, const Info& info);
};

class ZrRunnerDeviceServer : public ZrRunnerKindServer<ZrRunnerDeviceKind> {
public:
    ZrRunnerDeviceServer();

protected:
    ~ZrRunnerDeviceServer() override;
    // The device's own release: its waiting thread is ended first.
    void ReleaseInstance() override;
    void DispatchKind(int32_t command) override;

private:
    void Open();
    void EnumDevices();
    bool MakeBlock(uint64_t bytes);
    static DWORD WINAPI WaiterMain(void* self);
    void WaitLoop();

    HANDLE blockMapping = nullptr;
    unsigned char* block = nullptr;
    HANDLE events[4] = {};
    HANDLE stopWaiter = nullptr;
    HANDLE waiter = nullptr;
    uint32_t blockFrames = 0;
    std::atomic<bool> waiting{false};
    // Set when the waiting thread could not be ended: the device is then
    // never released, so that thread never calls a freed object.
    bool deviceAbandoned = false;
};
