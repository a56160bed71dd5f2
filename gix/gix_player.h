// Player plug-ins: render and play sound by themselves.
#pragma once

#include "gix/gix_decoder.h"
#include "gix/gix_ids.h"
#include "gix/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixFile;
struct IGixFolder;
struct IGixPlayer;
struct IGixTagInfo;

struct IGixPlayerModule : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixPlayerModule;
    // 3: the kind's own module-information record.
    virtual uint32_t GIX_CALL GetModuleInfo(const void** info) = 0;
    // 4: the number of songs, 0 on failure.
    virtual uint32_t GIX_CALL Open(const GixOpenRequest* request, IGixFile* file,
                                   IGixFolder* folder, IGixPlayer** out) = 0;
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;  // 5
    virtual uint32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                          int64_t intValue, double floatValue,
                                          const wchar_t* strValue) = 0;  // 6
};

// Values of IGixPlayer::GetState; any other value means stopped.
constexpr uint32_t kGixPlayerPlaying = 1;
constexpr uint32_t kGixPlayerPaused = 2;

struct IGixPlayer : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixPlayer;
    // 3: as IGixDecoder::Select.
    virtual uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** info, IGixTagInfo* tags,
                                     uint32_t flags) = 0;
    // 4: starts at startMs; visible is 1 while the main window is shown; non-zero on success.
    virtual uint32_t GIX_CALL Play(uint32_t startMs, uint32_t visible) = 0;
    virtual uint32_t GIX_CALL Pause() = 0;                      // 5: non-zero when paused
    virtual uint32_t GIX_CALL Resume() = 0;                     // 6
    virtual uint32_t GIX_CALL Stop() = 0;                       // 7
    virtual uint32_t GIX_CALL GetPosition() = 0;                // 8: ms
    virtual uint32_t GIX_CALL GetState() = 0;                   // 9
    virtual uint32_t GIX_CALL SetSpeed(uint32_t percent) = 0;   // 10
    virtual uint32_t GIX_CALL SetVolume(uint32_t percent) = 0;  // 11: 0..100
    virtual uint32_t GIX_CALL
    SetVisible(uint32_t visible) = 0;  // 12: 0 while the main window is minimised
    // 13, 14, 15: the player's own video window.
    virtual uint32_t GIX_CALL GetWindowRect(int32_t* left, int32_t* top, int32_t* width,
                                            int32_t* height) = 0;
    virtual uint32_t GIX_CALL SetWindowRect(int32_t left, int32_t top, int32_t width,
                                            int32_t height) = 0;
    virtual uint32_t GIX_CALL ShowWindow(uint32_t show) = 0;
    virtual uint32_t GIX_CALL SetLoop(uint32_t on) = 0;          // 16
    virtual uint32_t GIX_CALL UpdateConfig(void* reserved) = 0;  // 17
};
