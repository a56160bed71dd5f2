// One opened zrwavout device: what it receives goes to its WAV file, and it
// plays it out on its own clock. Frames written wait in the device's queue
// and count as played as the clock runs: on the real clock at the sample
// rate (the device holds the recipe's number of blocks, so Wait blocks while
// more than that less one block is queued), on the virtual clock one block
// per Wait. A paused device plays nothing and its Wait blocks until Resume
// or Reset. Reset discards the queue, sets the position to 0, ends the pause
// and releases a waiting Wait; every call may come from another thread while
// Wait blocks (the host calls Wait without its lock).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "gix/abi/gix_out_device.h"
#include "gix/abi/gix_unknown_impl.h"
#include "plugins/zrwavout/wav_file_writer.h"
#include "plugins/zrwavout/wav_out_context.h"

class ZrWavOutDevice : public ZrGixUnknownImpl<IGixOutDevice> {
public:
    ZrWavOutDevice(ZrWavOutContext& context, uint32_t number, const GixOutDeviceFormat& format,
                   uint32_t blockFrames);

    uint32_t GIX_CALL Write(const void* data, uint32_t frames) override;
    uint32_t GIX_CALL Wait() override;
    uint64_t GIX_CALL GetPosition() override;
    uint32_t GIX_CALL Reset() override;
    uint32_t GIX_CALL Pause() override;
    uint32_t GIX_CALL Resume() override;
    uint32_t GIX_CALL SetVolume(uint32_t percent) override;
    uint32_t GIX_CALL SetSpeed(uint32_t percent) override;
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

protected:
    ~ZrWavOutDevice() override;

private:
    // Moves the real clock's played frames on; the lock is held.
    void Advance();
    // The log's time stamp; the lock is held.
    uint64_t Now() const;
    uint32_t WaitReal();
    uint32_t WaitVirtual();
    void Log(const char* call, const std::string& details, uint64_t result);

    ZrWavOutContext& context;
    const uint32_t number;
    const GixOutDeviceFormat format;
    const uint32_t blockFrames;
    const uint32_t frameBytes;
    ZrWavFileWriter file;
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE changed;
    uint64_t written = 0;  // since open or the last reset
    uint64_t played = 0;
    double playedExact = 0.0;
    uint64_t sent = 0;  // every frame accepted since open
    uint64_t virtualFrames = 0;
    uint32_t resets = 0;
    bool paused = false;
    bool fileNamed = false;
    LARGE_INTEGER last;
    LARGE_INTEGER frequency;
};
