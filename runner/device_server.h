// The runner's output-device kind: one device module and at most one open
// device per channel. Blocks arrive in a page-file mapping of one block; a
// thread of its own makes the device's blocking Wait whenever the player
// asks for it, so Reset, Pause and Resume still reach the device through the
// channel while that Wait blocks.
#pragma once

#include <atomic>

#include "gix/gix_out_device.h"
#include "runner/module_server.h"

class ZrRunnerDeviceServer : public ZrRunnerModuleServer {
public:
    ZrRunnerDeviceServer();

protected:
    ~ZrRunnerDeviceServer() override;
    bool CreateModule(GixCreateInstanceProc entry, IGixUnkProvider* provider) override;
    bool GetModuleInfo(ZrGixModuleInfo* out) override;
    uint32_t EnumConfig(IGixConfigEnumerator* enumerator) override;
    int32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                        double floatValue, const wchar_t* text) override;
    uint64_t UpdateInstanceConfig() override;
    void ReleaseInstance() override;
    void ReleaseModule() override;
    void DispatchKind(int32_t command) override;

private:
    void Open();
    void EnumDevices();
    bool MakeBlock(uint64_t bytes);
    static DWORD WINAPI WaiterMain(void* self);
    void WaitLoop();

    IGixOutDeviceModule* module = nullptr;
    IGixOutDevice* device = nullptr;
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
