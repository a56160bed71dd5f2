#include "playback/out_device_host.h"

#include <atomic>

namespace {
std::atomic<ZrOutDeviceHost*> installed{nullptr};
}

void ZrSetOutDeviceHost(ZrOutDeviceHost* host) {
    installed = host;
}

ZrOutDeviceHost* ZrGetOutDeviceHost() {
    return installed;
}
