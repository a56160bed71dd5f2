// The player of songs decoded by decoder plug-ins: a main decode context
// and, for a converted song, a second one on the unconverted file whose
// frames are added to the main ones. Play creates the play thread, which
// owns the decode-ahead thread and the output chain. The next song's decoders
// are taken over while the current one plays out: gapless playback.
//
// The operations run on the controller's (main) thread; every value the play
// thread reads is passed under the play thread's lock. The contexts are
// replaced only once the decode-ahead thread reached the end of the stream,
// so it never renders from a context being replaced.
#pragma once

#include <atomic>
#include <vector>
#include <cstdint>

#include "gix/abi/gix_decoder.h"
#include "playback/play_source.h"
#include "playback/player.h"

class ZrDecodeContext;
class ZrDecGix;
class ZrPlayThread;

class ZrGixPlayer : public ZrPlayer, private ZrPlaySource {
public:
    ZrGixPlayer();
    ~ZrGixPlayer() override;

    int Open(IGixFile* file, IGixFolder* folder) override;
    uint32_t SelectSong(uint32_t number, ZrMediaInfo* info) override;
    void Close() override;
    bool Play(uint32_t startMs, uint32_t fadeInMs, uint32_t waitMs) override;
    void Stop() override;
    bool Pause() override;
    bool Resume() override;
    uint32_t GetPosition() override;
    int GetState() override;
    void FadeOut(int32_t delayMs, int32_t durationMs) override;
    void SetLoop(bool on) override;
    void SetPriority(int index) override;
    void SetSpeed(int percent) override;
    void SetVolume(int percent) override;
    int32_t SetTiming(int64_t length, int64_t loop, int64_t fade, int32_t loopCount) override;
    void SetEndPadding(int32_t ms) override;
    void GetVideoSize(int32_t* width, int32_t* height) override;

    // Takes over both contexts (second may be null); false (and both deleted)
    // while the current song is still being decoded. Queued behind a song
    // still heard, the song before stays, and the status block keeps its
    // event list, until BindHeardSong and DropHeardSongs.
    bool QueueNextSong(ZrDecodeContext* main, ZrDecodeContext* second);
    // The status block takes the current song's event list (once it is heard).
    void BindHeardSong();
    // The songs before go; nothing may point at their event lists any more.
    void DropHeardSongs();
    // Whether QueueNextSong would take the contexts now: nothing plays, or
    // decoding has reached the end of the song.
    bool CanQueueNextSong() const;
    void SetEcho(int32_t delayMs, int32_t feedback);
    void SetGain(double factor);
    void SetMmcss(int32_t task, int32_t priority);
    bool IsDecodeFinished(uint32_t* ms);
    bool IsMultiSong() const { return selected.songCount > 1; }
    void GetSoundInfo(GixSoundInfo* out) const { *out = selected; }
    ZrDecGix* GetDecoderGix(int index) const;
    int32_t GetPlayLength() const { return playLength; }

    ZrDecodeContext* MainContext() const override { return main; }
    bool IsLooping() const override { return loop != 0; }
    bool IsAnyContextDead() const override;
    double GetGain() const { return gain; }

    // Written by the play controller: 1 from its Play, cleared by its SetEndWait.
    std::atomic<uint8_t> endWait{1};

private:
    // The play and decode-ahead threads' side (both contexts as one stream).
    ZrPlayStatus* Status() override { return &status; }
    int64_t SeekFrames(int64_t frame, bool force) override;
    uint32_t RenderMixed(double* destination, uint32_t frames, uint32_t* silence) override;
    bool IsLinkedPlayerReady() override { return ZrPlayer::IsLinkedPlayerReady(); }
    bool HasLinkedPlayer() override { return ZrPlayer::HasLinkedPlayer(); }
    uint32_t LinkedFadeHeardAt() override { return ZrPlayer::LinkedFadeHeardAt(); }
    bool IsEndWaitSet() const override { return endWait.load() != 0; }

    int32_t ComputePlayLength() const;
    void TakeSongFields();
    void DropContexts();
    // Under the status lock: the status block's event list is the main context's.
    void PointStatusAtEvents();

    ZrDecodeContext* main = nullptr;
    ZrDecodeContext* second = nullptr;
    // Songs handed over from and still heard, or still pointed at.
    std::vector<ZrDecodeContext*> heardSongs;
    // The status block's event list is still the song before's.
    bool eventsPending = false;
    ZrPlayThread* thread = nullptr;
    GixSoundInfo selected = {};
    GixSoundInfo output = {};
    uint32_t currentSong = 0;
    int32_t echoDelay = 0;
    int32_t echoFeedback = 0;
    double gain = 1.0;
    int32_t mmcssTask = -1;
    int32_t mmcssPriority = 1;
    double* mixScratch = nullptr;
    uint32_t mixCapacity = 0;
};

// Whether the main window is minimised; read by the player-plug-in player.
void ZrSetPlayerMinimized(bool minimized);
bool ZrIsPlayerMinimized();
