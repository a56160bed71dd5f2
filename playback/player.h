// The base of every player kind: the play controller drives players only
// through these operations and learns where a song stands from the status
// block.
#pragma once

#include <atomic>
#include <cstdint>

#include "playback/play_status.h"
#include "playback/spectrum_analyzer.h"

struct IGixFile;
struct IGixFolder;
class ZrMediaInfo;

class ZrPlayer {
public:
    explicit ZrPlayer(bool analyserOn);
    virtual ~ZrPlayer();
    ZrPlayer(const ZrPlayer&) = delete;
    ZrPlayer& operator=(const ZrPlayer&) = delete;

    virtual int Open(IGixFile* file, IGixFolder* folder) = 0;
    virtual uint32_t SelectSong(uint32_t number, ZrMediaInfo* info) = 0;
    virtual void Close() = 0;
    virtual bool Play(uint32_t startMs, uint32_t fadeInMs, uint32_t waitMs) = 0;
    virtual void Stop() = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual uint32_t GetPosition() = 0;
    virtual int GetState() = 0;
    virtual void FadeOut(int32_t delayMs, int32_t durationMs) = 0;
    virtual void SetLoop(bool on) = 0;
    virtual void SetPriority(int index);
    virtual void SetSpeed(int percent);
    virtual void SetVolume(int percent);
    virtual int32_t SetTiming(int64_t length, int64_t loop, int64_t fade, int32_t loopCount);
    virtual void SetEndPadding(int32_t ms);
    virtual void GetVideoSize(int32_t* width, int32_t* height);

    // The previous song's player that is still fading out (cross-fade).
    void SetLinkedPlayer(ZrPlayer* player);
    // True without a linked player, else whether it runs its fade-out.
    bool IsLinkedPlayerReady();
    // Whether a linked player is still set (the cross-fade wait goes on while it is).
    bool HasLinkedPlayer();
    // Playback-clock time at which the linked player's fade-out starts to be
    // heard; 0 without a linked player or when it does not know.
    uint32_t LinkedFadeHeardAt();
    // A song is open and selected.
    bool IsOpened() const { return opened != 0; }
    // The volume of the song may change (0 for DSD streams).
    bool IsVolumeChangeable() const { return volumeChangeable != 0; }

private:
    // Guards only the linked player: written by the play controller's
    // thread, read by this player's play thread while it waits for the
    // cross-fade. A counting spin lock, -1 when free.
    std::atomic<int32_t> linkLock{-1};

public:
    // The status block points at it when the analyser is on.
    ZrSpectrumAnalyzer analyser;
    ZrPlayStatus status;

protected:
    ZrPlayer* linked = nullptr;  // not owned
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    int32_t playLength = 0;
    int32_t endPadding = 0;
    int32_t priority = 3;
    int32_t speed = 100;
    int32_t volume = 100;
    uint8_t opened = 0;
    uint8_t volumeChangeable = 0;
    uint8_t loop = 0;

private:
    void LockLink();
    void UnlockLink();
};
