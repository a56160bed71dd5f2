// An output device that plays instantly: every Write is heard at once, its
// bytes are kept, and its calls are logged. Installed as the output-device
// host for a test's lifetime, with a current device record of its own.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "gix/abi/gix_unknown_impl.h"
#include "playback/device_record.h"
#include "playback/out_device_host.h"

// Lets playback tests run without sound hardware: a block counts as played inside the Write that
// brings it, so the position never lags behind the data. The host's constructor makes its own
// device record current and registers itself, and Open copies the host's switches into each new
// device. One mutex guards the stored bytes, position and write count between the writing thread
// and the test; the other call counters are atomics. Devices stay in the host's list after they
// are closed, so a test can read what they received until the host is destroyed.
class FakeDevice : public ZrGixUnknownImpl<IGixOutDevice> {
public:
    uint32_t GIX_CALL Write(const void* data, uint32_t frames) override {
        std::lock_guard<std::mutex> guard(mutex);
        ++writes;
        // The write is counted before this check: with failAtWrite = 3, writes 1 and 2 succeed,
        // and the third and each later one return 0 without being stored or played. 0 means no
        // failure.
        if (failAtWrite > 0 && writes >= failAtWrite)
            return 0;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        if (store)
            written.insert(written.end(), bytes, bytes + static_cast<size_t>(frames) * frameBytes);
        played += frames;
        return 1;
    }
    uint32_t GIX_CALL Wait() override {
        // Sleeps without holding the mutex, so the test can still read the position and bytes
        // meanwhile.
        if (waitMs)
            Sleep(waitMs);
        return 1;
    }
    uint64_t GIX_CALL GetPosition() override {
        std::lock_guard<std::mutex> guard(mutex);
        return played;
    }
    uint32_t GIX_CALL Reset() override {
        std::lock_guard<std::mutex> guard(mutex);
        ++resets;
        // Only the position starts again. written and writes carry on, so Bytes() after a seek
        // holds the blocks from both sides of the reset.
        played = 0;
        return 1;
    }
    uint32_t GIX_CALL Pause() override {
        ++pauses;
        return 1;
    }
    uint32_t GIX_CALL Resume() override {
        ++resumes;
        return 1;
    }
    uint32_t GIX_CALL SetVolume(uint32_t percent) override {
        lastVolume = static_cast<int>(percent);
        return volumeSupported ? 1 : 0;
    }
    uint32_t GIX_CALL SetSpeed(uint32_t percent) override {
        lastSpeed = static_cast<int>(percent);
        return 1;
    }
    uint64_t GIX_CALL UpdateConfig(void*) override {
        ++updates;
        return 0;
    }

    // Samples written, as doubles of the device format's code.
    std::vector<uint8_t> Bytes() {
        // Returns a copy made under the lock, because a play thread may still be growing the
        // vector.
        std::lock_guard<std::mutex> guard(mutex);
        return written;
    }

    std::mutex mutex;
    std::vector<uint8_t> written;
    uint64_t played = 0;
    uint32_t frameBytes = 16;
    int writes = 0;
    int failAtWrite = 0;
    std::atomic<int> resets{0};
    std::atomic<int> pauses{0};
    std::atomic<int> resumes{0};
    std::atomic<int> updates{0};
    std::atomic<int> lastVolume{-1};
    std::atomic<int> lastSpeed{-1};
    bool volumeSupported = false;
    bool store = true;
    DWORD waitMs = 0;
};

class FakeDeviceHost : public ZrOutDeviceHost {
public:
    // allowed: the six depth flags of the current record; bufferMs its buffer.
    explicit FakeDeviceHost(const char* allowed = "100000", int32_t bufferMs = 100) {
        // Must come before MakeCurrent below, or the destructor would restore the fake record.
        ZrGetCurrentDeviceRecord(&saved);
        ZrDeviceRecord record;
        record.Init(L"..\\x64\\Device\\fake.gix");
        wcscpy(record.deviceName, L"Fake");
        wcscpy(record.deviceId, L"fake-1");
        record.bufferMs = bufferMs;
        // Reads ZrDepthCount characters, so the string needs one for each depth; the default
        // "100000" allows the first depth alone.
        for (int i = 0; i < ZrDepthCount; ++i)
            record.allowed[i] = allowed[i] == '1';
        record.MakeCurrent();
        ZrSetOutDeviceHost(this);
    }
    ~FakeDeviceHost() {
        ZrSetOutDeviceHost(nullptr);
        saved.MakeCurrent();
        for (FakeDevice* device : devices)
            device->Release();
    }
    FakeDeviceHost(const FakeDeviceHost&) = delete;
    FakeDeviceHost& operator=(const FakeDeviceHost&) = delete;

    ZrOpenedDevice* Open(const ZrDeviceRecord&, uint32_t kind, uint32_t rate, uint32_t channels,
                         int32_t bits, uint32_t blockFrames) override {
        ++opens;
        if (refuse)
            return nullptr;
        FakeDevice* device = new FakeDevice;
        // Float depths are negative, hence the sign change: 2 channels at -64 bits make 2 * 64 / 8
        // = 16 bytes a frame.
        device->frameBytes = channels * static_cast<uint32_t>(bits < 0 ? -bits : bits) / 8;
        device->failAtWrite = failAtWrite;
        device->volumeSupported = volumeSupported;
        device->store = store;
        device->waitMs = waitMs;
        // The second reference: one belongs to the devices list, the other to the Opened returned
        // below.
        device->AddRef();
        devices.push_back(device);
        openedKind = kind;
        openedRate = rate;
        openedChannels = channels;
        openedBits = bits;
        openedBlock = blockFrames;
        ++open;
        return new Opened(device, this);
    }
    uint32_t CountOpenDevices() override { return static_cast<uint32_t>(open.load()); }
    void GetDisplayName(const wchar_t*, wchar_t* buffer, int bytes) override {
        wcsncpy(buffer, L"Fake Sound", static_cast<size_t>(bytes) / 2 - 1);
        // wcsncpy adds no terminator when it cuts the name off: 20 bytes hold 9 characters and
        // this zero.
        buffer[bytes / 2 - 1] = 0;
    }

    FakeDevice* Last() { return devices.empty() ? nullptr : devices.back(); }

    std::vector<FakeDevice*> devices;
    std::atomic<int> opens{0};
    std::atomic<int> open{0};
    bool refuse = false;
    bool noOverlap = false;
    bool volumeSupported = false;
    int failAtWrite = 0;
    bool store = true;
    DWORD waitMs = 0;
    uint32_t openedKind = 0, openedRate = 0, openedChannels = 0, openedBlock = 0;
    int32_t openedBits = 0;

private:
    class Opened final : public ZrOpenedDevice {
    public:
        Opened(FakeDevice* d, FakeDeviceHost* h) : device(d), host(h) {}
        IGixOutDevice* Device() override { return device; }
        bool TakeConfigUpdate() override { return false; }
        bool NoOverlap() override { return host->noOverlap; }
        void Release() override {
            // Touches the host, so each opened device must be released before the host goes away.
            --host->open;
            device->Release();
            delete this;
        }

    private:
        FakeDevice* device;
        FakeDeviceHost* host;
    };

    ZrDeviceRecord saved;
};
