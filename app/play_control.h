// The main window's playback control and song-to-song logic, without the
// window: opening an entry into the play controller, starting, pausing and
// stopping it, and the play monitor that moves from song to song (song end,
// medley time, automatic cross-fade, the pre-opened next song and its
// gapless hand-over) through message 0x8065.
//
// The main window owns one, forwards its play monitor's ticks to
// PlayMonitorTick and its 0x8065 messages to OnAdvance, and answers the
// host's questions (play list, messages, timers, what the user sees). Main
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "base/files/zr_file_name.h"

class ZrMediaPlayer;

// Message 0x8065's lParam: why the play list moves on.
enum ZrAdvanceReason : int {
    ZrAdvanceSongEnded = 0,
    ZrAdvanceCrossFade = 1,  // a cross-fade or medley switch
    ZrAdvancePreOpen = 2,    // decoding ended and nothing is pre-opened
    ZrAdvanceGapless = 3,    // switch to the pre-opened entry without a gap
};

// A play request from the list or the explorer this soon (ms) after an open
// is the rest of the click that opened the song, and is ignored.
constexpr uint32_t ZrPlayRequestGuardMs = 100;

// Play modes of the play list view.
enum ZrPlayMode : int {
    ZrPlayModeSequential = 0,
    ZrPlayModeRandom = 1,
    ZrPlayModeMedley = 2,
    ZrPlayModeSingle = 3,
};

// The settings of the main window that the song-to-song logic reads.
struct ZrPlayControlSettings {
    bool singlePlay = false;    // "SinglePlay": the current song plays alone
    bool singleRepeat = false;  // "SingleRepeat"
    bool repeat = false;        // "Repeat": repeat all
    bool crossFade = false;     // "CrossFade": on manual switch
    bool crossFade2 = false;    // "CrossFade2": on automatic switch
    int32_t continuous = 0;     // "Continuous": cross-fade time, ms
    int32_t fadeIn = 0;         // "FadeIn", ms
    int32_t fadeOut = 0;        // "FadeOut", ms
    int32_t medleyTimeMs = 30000;
    int32_t playMode = ZrPlayModeSequential;
    bool skipPlayDone = false;  // the view's only-unplayed flag
};

// What the main window provides: its play list view, its messages and
// timers, and the user-visible reactions. The default bodies do nothing.
class ZrPlayControlHost {
public:
    // The play list view.
    virtual int ListCount() = 0;
    // The view's next entry for the play mode after the current entry.
    virtual bool NextEntry(ZrFileName* out) = 0;
    // The same after item, the current entry left where it is: a look ahead.
    virtual bool NextEntryAfter(const ZrFileName& item, ZrFileName* out) = 0;
    virtual bool FirstEntry(ZrFileName* out) = 0;
    virtual bool IsInList(const ZrFileName& item) = 0;
    virtual void MarkPlayed(const ZrFileName& item) = 0;
    virtual void ClearPlayedMarks() = 0;
    // Makes the entry the current one (selected), or with null clears the
    // current-entry mark and the selection.
    virtual void SetCurrentEntry(const ZrFileName* item) = 0;

    // Message 0x8065 to the window: posted (handled later) or sent (handled
    // before the call returns).
    virtual void PostAdvance(int reason) = 0;
    virtual void SendAdvance(int reason) = 0;
    // The play monitor timer with its period; StopTimers stops the play
    // monitor, the key-seek and the keep-awake timers.
    virtual void StartMonitorTimer(uint32_t periodMs) = 0;
    virtual void StopTimers() = 0;

    // A play item's container exists (CD tracks are not asked about).
    virtual bool ItemExists(const ZrFileName& item);
    // Around every open: the start (the user's other requests wait), the
    // caption and hourglass of a song that is not the pre-opened next one
    // (it takes a while), and the end.
    virtual void OnOpenStarting();
    virtual void OnLoading(const ZrFileName& item);
    virtual void OnOpenFinished();
    // Around a start of playback: the window counts it as a long operation
    // (command lines from outside act only on their at-once switches).
    virtual void OnStartStarting();
    virtual void OnStartFinished();
    // Around the pre-open of the next song: the hourglass shows.
    virtual void OnPreOpenStarting();
    virtual void OnPreOpenFinished();
    // What the user sees.
    virtual void ShowPosition(uint32_t ms);
    virtual void OnFileNotFound(const ZrFileName& item, bool report);
    virtual void OnOpenFailed(const ZrFileName& item, bool report);
    virtual void OnOpened(const ZrFileName& item);
    // The song started playing (from its start or from a position).
    virtual void OnPlayStarted();
    virtual void OnPlaybackStopped();

protected:
    ~ZrPlayControlHost() = default;
};

class ZrPlayControl {
public:
    ZrPlayControl(ZrMediaPlayer* controller, ZrPlayControlHost* host);
    ZrPlayControl(const ZrPlayControl&) = delete;
    ZrPlayControl& operator=(const ZrPlayControl&) = delete;

    bool OpenEntry(const ZrFileName& item, bool reportErrors, bool play, bool singlePlay);
    bool StartPlayback(int32_t fadeInMs, bool alreadyPlaying);
    void PlayFrom(int32_t positionMs, int32_t fadeInMs);
    void TogglePause();
    void StopPlayback();
    // A fade-out over fadeMs started by the user: a paused song resumes to
    // fade, and the song end that follows stops. A fade of 0 (or less) stops
    // at once, as the Stop command does.
    void FadeToStop(int32_t fadeMs);
    void StartMonitor();
    void PlayMonitorTick();
    void OnAdvance(int reason);
    uint32_t UpdatePosition();

    // A song was opened (or tried) less than ms ago: a play request from
    // the list or the explorer that soon is the rest of the click that
    // opened it.
    bool OpenedWithin(uint32_t ms) const;
    uint32_t MonitorPeriod() const { return monitorPeriod; }
    // The length of the song the window shows: after a gapless hand-over
    // the song before's, until the new one is heard.
    uint32_t ShownLength() const;
    // A song handed over without a gap, not heard yet: the window still
    // shows the song before.
    bool SongWaiting() const { return songWaiting; }
    bool IsBusy() const { return busy; }
    // For the window's own long steps (a reopen after a plug-in change):
    // while set, opens, starts and the play monitor wait.
    void SetBusy(bool on) { busy = on; }
    bool IsListEnd() const { return listEnd; }
    int SwitchRequest() const { return switchRequest; }

    ZrPlayControlSettings settings;

private:
    void StopMonitor();
    // Opens candidate and the entries after it, as the advance of this
    // reason allows; false when none could be.
    void TryEntries(ZrFileName candidate, int tries, int reason);
    // Pre-opens candidate or the first entry after it that can be, looking
    // ahead only: nothing in the list changes while the song is still heard.
    void PreOpenAhead(ZrFileName candidate, int tries);
    // What an open shows: the entry as the current one, the song in the
    // window, its played mark.
    void ShowOpened(const ZrFileName& item, bool singlePlay);
    // Shows a handed-over song that waited until it was heard (at once when
    // force is set, else only once it is heard); true when none waits now.
    bool ShowHeardSong(bool force);
    void MarkPassed(const std::vector<ZrFileName>& entries);

    ZrMediaPlayer* controller;  // not owned
    ZrPlayControlHost* host;    // not owned
    bool busy = false;
    bool monitorArmed = false;
    int switchRequest = 0;  // 0 none, 1 cross-fade or medley switch posted, 2 gapless switch posted
    bool fadingToStop = false;
    bool listEnd = false;
    int32_t medleyStart = 0;
    uint32_t lastOpen = 0;  // zrOpenGuardTicks at the end of the last open
    bool openedOnce = false;
    uint32_t monitorPeriod = 0;  // 0 while stopped
    // A gapless hand-over's song, shown when playback reaches it.
    bool songWaiting = false;
    ZrFileName waitingItem;
    bool waitingSinglePlay = false;
    uint32_t lengthBefore = 0;  // of the song still heard meanwhile
    // The entries the pre-open passed over (missing, or not to be opened):
    // marked as played when the list reaches the pre-opened song.
    std::vector<ZrFileName> passedOver;
    std::vector<ZrFileName> handOverPassed;  // of the song being handed over
    std::vector<ZrFileName> waitingPassed;   // of the song waiting to be heard
    // Nothing to pre-open for this song: its end moves the list on.
    bool preOpenGivenUp = false;
};
