// The status block that every player embeds: where the song stands, read by
// the play controller and the display threads.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

struct ZrMidiEvent;
class ZrSpectrumAnalyzer;
class ZrStatusMapping;

class ZrPlayStatus {
public:
    ZrPlayStatus();
    ~ZrPlayStatus();
    ZrPlayStatus(const ZrPlayStatus&) = delete;
    ZrPlayStatus& operator=(const ZrPlayStatus&) = delete;

    // Stores the position and finds the current event index of the MIDI
    // event list (following the loop back from the loop end).
    // Mirrored into the mapping when one is attached.
    void SetPosition(uint32_t ms);
    void SetState(int32_t value);
    // Writes the current state into the attached mapping again, so that the
    // plug-in follows it, without storing a state: one that the play thread
    // stores meanwhile (its end) is never overwritten by the older value.
    void MirrorState();
    // Holds a reference on the new mapping (null detaches) and releases the
    // one on the old.
    void SetMapping(ZrStatusMapping* value);
    // No event list, loop index -1, no lyric list, no MIDI information.
    void ClearEvents();

    CRITICAL_SECTION lock;  // guards the mapping pointer and the event index search
    std::atomic<uint32_t> position = 0;
    // Changed only under the lock; tested without it before taking it.
    std::atomic<ZrStatusMapping*> mapping = nullptr;
    ZrSpectrumAnalyzer* analyser = nullptr;  // the player's analyser, null when off
    ZrMidiEvent* events = nullptr;
    int32_t eventCount = 0;
    std::atomic<int32_t> eventIndex = 0;
    int32_t loopIndex = -1;
    const void* lyricEvents = nullptr;
    int32_t lyricCount = 0;
    // While set, the LCD holds the lyric lines back.
    std::atomic<int32_t> lyricHold = 0;
    std::atomic<int32_t> boundaryPending = 0;
    std::atomic<int32_t> state = 3;  // 0 failed, 1 playing, 2 paused, 3 stopped, 4 seeking
    int32_t midiDisplayWord = 0;
    uint32_t loopEnd = 0;
    std::atomic<int32_t> volume = 100;
    int32_t hasWrdCompanion = 0;
    std::atomic<int32_t> seekShown = 0;
    std::atomic<int32_t> seekPercent = 0;
    std::atomic<uint8_t> fadeOutRunning = 0;
    std::atomic<uint8_t> fadeInRunning = 0;
    std::atomic<int32_t> fadeOutPercent = 0;
    std::atomic<int32_t> fadeInPercent = 0;
    // Playback-clock time at which the fade-out's first block starts to be
    // heard (what the device held before it plays first); set before
    // fadeOutRunning, 0 while unknown.
    std::atomic<uint32_t> fadeOutHeardAt = 0;
    int32_t fileType = 255;
    uint8_t midiInfo[8] = {};
    // Kept by the MIDI sequencer for its thread and the MIDI displays: the
    // clock base (timeGetTime at the song's start), the ports the song uses
    // and the song's length in ms without loops.
    std::atomic<uint32_t> clockBase = 0;
    uint8_t portFlags[8] = {};
    uint32_t length = 0;
};

// The process-wide play limits: how songs with loops and unknown lengths play.
struct ZrPlayLimits {
    int32_t DefaultLengthMS = 180000;
    int32_t DefaultFadeOut = 5000;
    int32_t DefaultLoopCount = 2;
    int32_t LoopFlags = 3;
    int32_t SilenceMS = 5000;
    int32_t SilenceDB = -75;
    int32_t IgnoreLoopLength = 2000;
    int32_t IgnoreOutro = 1000;
};
void ZrSetPlayLimits(const ZrPlayLimits& limits);
void ZrGetPlayLimits(ZrPlayLimits* limits);
