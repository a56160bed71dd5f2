// The IGixPlayer of a player plug-in (one that plays by itself) in a runner.
//
// Player kind area (16484 bytes): the open request and then the sound
// information at 0 (100 bytes); at 100 the module information after a load,
// or the four window-rectangle values after GetWindowRect.
#pragma once

#include "gix/abi/gix_player.h"
#include "gix/remote/remote_kind_client.h"

enum : int32_t {
    ZrPlayerOpen = 0,
    ZrPlayerSelect = 1,
    ZrPlayerPlay = 2,
    ZrPlayerPause = 3,
    ZrPlayerResume = 4,
    ZrPlayerStop = 5,
    ZrPlayerGetPosition = 6,
    ZrPlayerGetState = 7,
    ZrPlayerSetSpeed = 8,
    ZrPlayerSetVolume = 9,
    ZrPlayerSetVisible = 10,
    ZrPlayerGetWindowRect = 11,
    ZrPlayerSetWindowRect = 12,
    ZrPlayerShowWindow = 13,
    ZrPlayerSetLoop = 14,
};

enum : uint32_t {
    ZrPlayerInfoAt = 0,
    ZrPlayerModuleInfoAt = 100,
};

class ZrRemotePlayerClient : public ZrRemoteKindClient<ZrRemotePlayerClient, IGixPlayer> {
public:
    static constexpr const GUID& ChannelKind = ZrChannelKindPlayer;

    // Loads the plug-in; with info, the module information the runner gives.
    bool Load(ZrGixModuleInfo* info, const wchar_t* path, uint32_t bitness,
              IGixUnkProvider* provider);
    uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder);

    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                             uint32_t flags) override;
    uint32_t GIX_CALL Play(uint32_t startMs, uint32_t visible) override;
    uint32_t GIX_CALL Pause() override;
    uint32_t GIX_CALL Resume() override;
    uint32_t GIX_CALL Stop() override;
    uint32_t GIX_CALL GetPosition() override;
    uint32_t GIX_CALL GetState() override;
    uint32_t GIX_CALL SetSpeed(uint32_t percent) override;
    uint32_t GIX_CALL SetVolume(uint32_t percent) override;
    uint32_t GIX_CALL SetVisible(uint32_t visible) override;
    uint32_t GIX_CALL GetWindowRect(int32_t* left, int32_t* top, int32_t* width,
                                    int32_t* height) override;
    uint32_t GIX_CALL SetWindowRect(int32_t left, int32_t top, int32_t width,
                                    int32_t height) override;
    uint32_t GIX_CALL ShowWindow(uint32_t show) override;
    uint32_t GIX_CALL SetLoop(uint32_t on) override;
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

    void ResetKind() override {}

    ZrRemotePlayerClient();

private:
    // The answer of a kind command (0 when the call failed).
    uint32_t Answer32(int32_t command, uint64_t argument1 = 0, uint64_t argument2 = 0);
    // Whether the call itself succeeded.
    uint32_t Sent(int32_t command, uint64_t argument1 = 0);

    GixSoundInfo soundInfo = {};
};
