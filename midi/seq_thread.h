// The thread that plays a song's event list on the MIDI output ports in real
// time: start resets and GS map setup, pacing by the clock and the speed,
// loop passes, fades by rescaling the channel volumes, wave cues, and the
// controller chase on a seek.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/threads/zr_thread.h"
#include "midi/midi_event.h"
#include "midi/midi_out.h"
#include "playback/midi_out_settings.h"
#include "playback/play_status.h"

struct IGixFolder;
class ZrPlayer;

class ZrSeqThread : public ZrThread {
public:
    ZrSeqThread(ZrPlayer* player, ZrPlayStatus* status, const ZrSeqSettings& settings,
                const ZrMidiOutSettings& outSettings);
    ~ZrSeqThread() override;

    bool Start(int32_t fadeInMs, int32_t waitMs);
    bool StartAt(uint32_t startMs, int32_t fadeInMs, int32_t waitMs);
    bool Stop();
    bool Pause();
    bool Resume();
    void FadeOut(int32_t delayMs, int32_t durationMs);
    void SetSpeed(int percent);
    void SetVolume(int percent);
    void SetWaveFolder(IGixFolder* folder);
    void ApplySeqSettings(const ZrSeqSettings& settings);
    void ApplyOutSettings(const ZrMidiOutSettings& settings);

    // Written directly by the player.
    std::atomic<int32_t> loopCount{-1};
    std::atomic<bool> keepRealTime{false};
    std::atomic<int32_t> fadeTime{5000};
    std::atomic<int32_t> endPadding{0};

protected:
    void ThreadProc() override;

private:
    // The module code among the song's module facts in the status block.
    int32_t SongModule() const;
    friend class ZrSeqThreadProbe;

    // Sequencer-thread helpers.
    bool CheckStop();
    void ParkStopped();
    // Takes a seek command: the state becomes "seeking" and the poster is answered.
    void AcknowledgeSeek();
    void Park();
    void ServePause();
    void SilenceUsed(bool full);
    void RunFades();
    void VolumeRefresh(bool force);
    void SendEvent(uint32_t index);
    void SendChannelMessage(const ZrMidiEvent& cell);
    void SendWaveCue(const ZrMidiEvent& cell);
    void SendStartResets();
    void ResetControllers();
    void SendReset(int reset, bool songTimed, int32_t waitMs);
    // Waits ms after a reset; a stop, pause or seek ends it early when asked.
    void PauseAfterReset(int32_t ms, bool endOnCommand);
    void SendMapSetup();
    void Chase(uint32_t* loopOffset, uint32_t* pass);
    bool OpenDevices();
    uint32_t SongTime();
    uint64_t SongTimeUs();
    // Sleeps or gives the processor up towards a cell due at dueUs of song time.
    void WaitUntilDue(uint64_t dueUs, uint64_t songUs);
    void Rebase();
    void StartFadeOutNow();
    uint32_t PassLimit();
    int ColumnOf(uint8_t port) const { return port < 8 ? port : 0; }
    bool HasResetBeforeFirstNote(int kind, int column) const;
    int32_t FirstNoteIndex() const;
    int32_t LastResetBeforeFirstNote() const;
    bool CommandPending() const { return stopCmd || pauseCmd || seekCmd || playCmd; }
    void PurgeWave();
    // Main thread: answers Cancel on the device error box the thread shows.
    void CancelDeviceBox();

    ZrPlayer* player;
    ZrPlayStatus* status;
    ZrMidiOut ports;
    ZrSeqSettings settings;
    ZrMidiOutSettings outSettings;
    ZrMidiOutSettings openedWith;
    HANDLE wake;
    HANDLE ack;
    CRITICAL_SECTION lock;

    std::atomic<uint8_t> stopCmd{0}, pauseCmd{0}, seekCmd{0}, playCmd{0};
    bool fullResetDone = true;
    bool silenced = true;
    std::atomic<bool> reopen{true};
    std::atomic<uint32_t> fadeInStart{0};
    std::atomic<int32_t> fadeInDuration{0};
    std::atomic<uint32_t> fadeOutStart{0};
    std::atomic<int32_t> fadeOutDuration{0};
    uint32_t pauseTime = 0;
    double fadeInFactor = 1.0;
    double fadeOutFactor = 1.0;
    IGixFolder* waveFolder = nullptr;
    bool wavePlaying = false;
    uint8_t songVolume[8][16];
    uint8_t sentVolume[8][16];
    std::atomic<uint32_t> seekTarget{0};
    double speed = 1.0;
    double appliedSpeed = 1.0;
    double volumeFactor = 1.0;
    int lastVolumePercent = 100;
    std::atomic<uint32_t> volumeTimer{0};
    int32_t seenLoopCount = -1;
    uint32_t loopOffset = 0;
    // Song time (ms, without the loop offset) when the thread last paused.
    uint32_t pausedSongMs = 0;
    uint32_t pass = 1;
    uint32_t passLimit = 0;
    bool boxTimedOut = false;
    // The thread showing the device error box; 0 when none is shown.
    std::atomic<DWORD> boxThread{0};
};
