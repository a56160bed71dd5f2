// What the playback benchmarks share: clocks and CPU times, and an output
// device on a virtual clock (every block is played the moment it is
// written) installed as the engine's device host.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/text/zr_string.h"
#include "bench/bench_clock.h"
#include "gix/abi/gix_unknown_impl.h"
#include "playback/device_record.h"
#include "playback/out_device_host.h"

inline double FileTimeMs(const FILETIME& time) {
    return static_cast<double>(static_cast<uint64_t>(time.dwHighDateTime) << 32 |
                               time.dwLowDateTime) /
           10000.0;
}

// CPU time of the whole process, in ms.
inline double ProcessCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return FileTimeMs(kernel) + FileTimeMs(user);
}

// CPU time of the whole process less the calling thread's, in ms.
inline double WorkerCpuMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const double process = FileTimeMs(kernel) + FileTimeMs(user);
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return process - FileTimeMs(kernel) - FileTimeMs(user);
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline void WriteText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

inline std::wstring Wide(const char* text) {
    return std::wstring(text, text + strlen(text));
}

// A device whose clock runs with what it is given: every Write is played at
// once. It notes when the first block after an open or a Reset arrives.
class InstantDevice : public ZrGixUnknownImpl<IGixOutDevice> {
public:
    uint32_t GIX_CALL Write(const void*, uint32_t frames) override {
        played += frames;
        if (total)
            *total += frames;
        if (armed.exchange(false))
            firstWriteMs = NowMs();
        return 1;
    }
    // A device just opened or reset has room at once; otherwise a paced
    // device lets waitMs pass for each block.
    uint32_t GIX_CALL Wait() override {
        if (waitMs && !armed.load())
            Sleep(waitMs);
        return 1;
    }
    uint64_t GIX_CALL GetPosition() override { return played; }
    uint32_t GIX_CALL Reset() override {
        played = 0;
        armed = true;
        return 1;
    }
    uint32_t GIX_CALL Pause() override { return 1; }
    uint32_t GIX_CALL Resume() override { return 1; }
    uint32_t GIX_CALL SetVolume(uint32_t) override { return 0; }
    uint32_t GIX_CALL SetSpeed(uint32_t) override { return 0; }
    uint64_t GIX_CALL UpdateConfig(void*) override { return 0; }

    std::atomic<uint64_t> played{0};
    std::atomic<bool> armed{true};
    std::atomic<double> firstWriteMs{0};
    DWORD waitMs = 0;
    std::atomic<uint64_t>* total = nullptr;  // the host's count of every device's frames
};

class InstantDeviceHost : public ZrOutDeviceHost {
public:
    ZrOpenedDevice* Open(const ZrDeviceRecord&, uint32_t, uint32_t, uint32_t, int32_t,
                         uint32_t) override {
        InstantDevice* device = new InstantDevice;
        device->waitMs = waitMs;
        device->total = &framesPlayed;
        last = device;
        ++open;
        return new Opened(device, this, noOverlap);
    }
    uint32_t CountOpenDevices() override { return static_cast<uint32_t>(open.load()); }
    void GetDisplayName(const wchar_t*, wchar_t* buffer, int bytes) override {
        ZrStrCpy(buffer, L"Instant", bytes);
    }

    std::atomic<InstantDevice*> last{nullptr};
    std::atomic<int> open{0};
    std::atomic<uint64_t> framesPlayed{0};  // by all devices it opened
    DWORD waitMs = 0;
    // The device cannot start a stream while the last one sounds: the play
    // thread waits at the end of a song for the next one, as it does for a
    // slow real device (this one has nothing buffered).
    bool noOverlap = false;

private:
    class Opened final : public ZrOpenedDevice {
    public:
        Opened(InstantDevice* d, InstantDeviceHost* h, bool waits)
            : device(d), host(h), noOverlap(waits) {}
        IGixOutDevice* Device() override { return device; }
        bool TakeConfigUpdate() override { return false; }
        bool NoOverlap() override { return noOverlap; }
        void Release() override {
            --host->open;
            device->Release();
            delete this;
        }

    private:
        InstantDevice* device;
        InstantDeviceHost* host;
        bool noOverlap;
    };
};

// A record of the instant device whose only depth is depthIndex: 0 64-bit
// float ... 4 16-bit.
inline ZrDeviceRecord InstantRecord(int depthIndex) {
    ZrDeviceRecord record;
    record.Init(L"..\\x64\\Device\\instant.gix");
    ZrStrCpy(record.deviceName, L"Instant", sizeof(record.deviceName));
    for (int i = 0; i < ZrDepthCount; ++i)
        record.allowed[i] = i == depthIndex;
    return record;
}

// Makes that record the process's current device record.
inline void UseDepth(int depthIndex) {
    InstantRecord(depthIndex).MakeCurrent();
}

// A figure as name: value unit ("failed" for a negative value).
inline void Print(const char* name, double value, const char* unit) {
    if (value < 0)
        printf("%s: failed\n", name);
    else
        printf("%s: %.2f %s\n", name, value, unit);
    fflush(stdout);
}
