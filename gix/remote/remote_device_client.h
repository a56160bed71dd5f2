// The IGixOutDevice of an output-device plug-in that runs in a runner, and
// the output-device kind's part of the module channel. Each block travels
// through a page-file mapping of one block's size that the runner makes when
// the device opens; four events pace the blocking Wait.
//
// The runner names the block mapping and the events rather than handing the
// player handle values: a broken runner could otherwise make the player map
// or close any handle of its own. In the answer of the open command the kind
// area starts with a 48-letter base name; the mapping is that name + "_blk",
// the events name + "_ev1" to "_ev4".
//
// Device kind area (33832 bytes): the base name at 0 (answer of the open
// command); the device list at 0 (32768 bytes, pairs of texts name and id
// ended by an empty name, answer of the list command); the open format at
// 32768 (40 bytes); the two device texts given to Open at 32808 and 33320
// (512 bytes each).
#pragma once

#include "gix/abi/gix_out_device.h"
#include "gix/remote/remote_kind_client.h"

enum : int32_t {
    ZrDeviceOpen = 0,
    ZrDeviceEnum = 1,
    ZrDeviceWrite = 2,
    ZrDeviceGetPosition = 3,
    ZrDeviceReset = 4,
    ZrDevicePause = 5,
    ZrDeviceResume = 6,
    ZrDeviceSetVolume = 7,
    ZrDeviceSetSpeed = 8,
};

enum : uint32_t {
    ZrDeviceBlockNameAt = 0,
    ZrDeviceListAt = 0,
    ZrDeviceListBytes = 32768,
    ZrDeviceFormatAt = 32768,
    ZrDeviceNameAt = 32808,
    ZrDeviceIdAt = 33320,
    ZrDeviceTextBytes = 512,
};

// The kernel objects of an open device, named after the base name:
// [0] the block mapping, [1] to [4] the events. The player sets the first
// event in Wait; the runner sets the second when the device can take the
// next block, the third when it closed the device and the fourth when it
// gave up a device whose Wait did not end.
inline constexpr const wchar_t* ZrDeviceObjectSuffixes[5] = {L"_blk", L"_ev1", L"_ev2", L"_ev3",
                                                             L"_ev4"};

// The most bytes one block may take across the channel.
constexpr uint64_t ZrDeviceMaxBlockBytes = 1ull << 30;

// Bytes of one frame of a format code and channel count: |code| / 8 x
// channels; 0 when that is not a whole, carriable frame.
uint32_t ZrDeviceFrameBytes(int32_t formatCode, uint32_t channels);

class ZrRemoteDeviceClient : public ZrRemoteKindClient<ZrRemoteDeviceClient, IGixOutDevice> {
public:
    static constexpr const GUID& ChannelKind = ZrChannelKindDevice;

    bool Load(ZrGixModuleInfo* info, const wchar_t* path, uint32_t bitness,
              IGixUnkProvider* provider);
    void EnumDevices(IGixDeviceEnumerator* enumerator);
    bool Open(const wchar_t* deviceName, const wchar_t* deviceId, const GixOutDeviceFormat& format,
              uint32_t framesPerBlock);
    void CloseBlock();
    // True while a device is open with its block view and events.
    bool HasBlock() const { return view != nullptr; }

    uint32_t GIX_CALL Write(const void* frames, uint32_t count) override;
    // Sets the first event and waits for the runner: the index of the event
    // or the runner's end (0 to 3); 1 as well when no device is open.
    uint32_t GIX_CALL Wait() override;
    uint64_t GIX_CALL GetPosition() override;
    uint32_t GIX_CALL Reset() override;
    uint32_t GIX_CALL Pause() override;
    uint32_t GIX_CALL Resume() override;
    uint32_t GIX_CALL SetVolume(uint32_t percent) override;
    uint32_t GIX_CALL SetSpeed(uint32_t percent) override;
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

    void ResetKind() override;

    ZrRemoteDeviceClient();
    ~ZrRemoteDeviceClient() override;

private:
    // 1 when the command got through to the device, whatever it answered.
    uint32_t Reached(int32_t command);
    // 1 when the device answered non-zero.
    uint32_t Simple(int32_t command, uint64_t argument);

    unsigned char* view = nullptr;
    HANDLE blockMapping = nullptr;
    HANDLE events[4] = {};
    uint32_t frameBytes = 0;  // of the open format; 0 when closed
    uint32_t blockFrames = 0;
};
