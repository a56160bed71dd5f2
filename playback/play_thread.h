// One run of a decoder player: opens the output chain for the song's format,
// takes blocks from its decode-ahead thread and writes them to the output
// device until the song ends, the player stops it or a fade-out completes.
// Carries out seeks, pause and resume, the fades, the cross-fade wait, the
// drain at the end of a song and the gapless continuation with a next track.
//
// Who owns what: the decoder player owns the play thread; the play thread
// embeds its decode-ahead thread and its output chain. The controller's
// thread reaches the play thread through the player's operations, under this
// thread's lock, which guards the control fields (pending seek, speed,
// volume, echo, gain, fade-out request, paused) and the open-chain pointer.
// Lock order: this lock, then the decode-ahead lock, then the output-device
// lock (output_device_lock.h).
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/threads/zr_thread.h"
#include "gix/abi/gix_decoder.h"
#include "playback/decoder_thread.h"
#include "playback/mmcss.h"
#include "playback/out_buffer.h"

class ZrPlaySource;
class ZrPlayStatus;
class ZrStatusMapping;

class ZrPlayThread : public ZrThread {
public:
    ZrPlayThread(ZrPlaySource* player, int32_t fadeInMs, int32_t fadeOutMs, uint32_t waitMs);
    ~ZrPlayThread() override;

    void ThreadProc() override;

    // Starts the run at startMs; true once the thread has taken its start
    // position, false when it ended first. A run that already ended by
    // itself (the song's end, a failed device, a finished fade) is not
    // started again: false, and a new thread has to play.
    bool Start(uint32_t startMs, int32_t newSpeed, int32_t newFadeInMs);
    void Stop();
    void Pause();
    void Resume();
    void FadeOut(int32_t delayMs, int32_t durationMs);
    void SetSpeed(int32_t percent);
    void SetVolume(int32_t percent);
    void SetEcho(int32_t delayMs, int32_t feedback);
    void SetGain(double factor);
    void SetMmcss(int32_t task, int32_t priority);
    uint32_t GetPosition();
    // True once decoding reached the end; *ms: what is still to be heard.
    bool IsDecodeFinished(uint32_t* ms);
    // A next track follows the frames decoded so far.
    void NewTrack(const GixSoundInfo& next, ZrStatusMapping* mapping);
    bool IsTerminated() const { return terminated; }
    // The decode-ahead thread reached the end of the stream.
    bool IsDecodeEnded() const { return decoder.IsEndOfStream(); }

private:
    // The decode-ahead thread is a part of this thread and shares its lock
    // and control fields (seek counter, boundaries, open chain): a circle by
    // design, kept inside these two classes.
    friend class ZrDecoderThread;

    bool OpenDevice();
    int ShowDeviceError();
    void SeekTo();
    void DecoderPriority(unsigned index);
    void ClearFadeState();
    void AddBoundaryLocked();
    void RequestBlock();
    bool DecoderDead();
    bool LinkedReady();
    void SleepMs(DWORD ms);

    CRITICAL_SECTION lock;
    GixSoundInfo info;
    uint32_t frameSize;
    int32_t blockFrames;
    ZrDecoderThread decoder;
    ZrOutBuffer out;
    ZrOutBuffer* openOut;
    ZrPlayStatus* status;
    ZrPlaySource* player;
    HANDLE startedEvent;
    std::atomic<int32_t> seekCounter;
    int32_t fadeInMs;
    std::atomic<uint32_t> startMs;
    int32_t pendingSeek;
    int32_t speed;
    int32_t pendingSpeed;
    std::atomic<int32_t> fadeOutState;
    int32_t fadeOutMs;
    int32_t fadeOutDelayMs;
    int32_t volume;
    int32_t echoDelay;
    int32_t echoFeedback;
    int32_t echoDelayApplied;
    int32_t echoFeedbackApplied;
    double gain;
    ZrMmcssRegistration mmcss;
    std::atomic<uint8_t> reregister;
    uint8_t paused;
    uint8_t deferredBoundary;
    // Set under the lock when the run decides to end; a Start that finds it
    // set fails.
    bool runOver;
    uint32_t crossfadeWait;
    uint32_t pauseBegan;
};
