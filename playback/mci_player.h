// The player kind for player plug-ins: plug-ins that open a file and make the
// sound (and maybe a video window) themselves, driven through IGixPlayer.
// The program never sees their samples: a wave-in capture thread feeds the
// spectrum, and fades step the plug-in's volume whenever the state is asked
// for. Main thread only.
#pragma once
#include <windows.h>

#include <cstdint>

#include "gix/abi/gix_decoder.h"
#include "midi/midi_info.h"
#include "playback/player.h"

class IGixPlayerWrapper;
struct IGixPlayer;
class ZrInputThread;
class ZrMidiData;
class ZrMidiOutSettings;
class ZrPlyGix;
struct ZrSeqSettings;

// 1 while the main window is shown (not minimised); plug-ins that draw video
// are told so when they play.
extern uint8_t ZrMciWindowVisible;

class ZrMciPlayer : public ZrPlayer {
public:
    ZrMciPlayer();
    ~ZrMciPlayer() override;

    // The player plug-in for the file's extension, then OpenWith.
    int Open(IGixFile* file, IGixFolder* folder) override;
    // info: the song's media information, or null.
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
    void SetSpeed(int percent) override;
    void SetVolume(int percent) override;
    void SetEndPadding(int32_t ms) override;
    void GetVideoSize(int32_t* width, int32_t* height) override;

    // The song count, 0 when the plug-in cannot play the file.
    int OpenWith(IGixFile* file, IGixFolder* folder, ZrPlyGix* record);
    int OpenWithPath(IGixFile* file, IGixFolder* folder, const wchar_t* recordPath);
    // A MIDI song through the player plug-in that port A names, written out
    // as one flat Standard MIDI File with its loops and fade; other files as
    // Open. The song count, 0 when it cannot be played so.
    int OpenMidi(IGixFile* file, IGixFolder* folder, const ZrSeqSettings* seq,
                 const ZrMidiOutSettings* ports);
    // One fade step; GetState runs it first.
    void TimedFade();
    void SetVideoWindowSize(int width, int height);
    void ShowVideoWindow(bool show);
    void SetPluginVisible(bool visible);
    // Size 100; rate, format code and channels of the song when one is open.
    void GetSoundInfo(GixSoundInfo* out) const;
    // The player plug-in of the open song, null when none.
    ZrPlyGix* GetRecord() const { return record; }
    // The MIDI song handed to the plug-in by OpenMidi and its information;
    // null when the open song is no MIDI song.
    ZrMidiData* GetMidiData() const { return midiData; }
    const ZrMidiInfo* GetMidiInfo() const { return midiData ? &midiInfo : nullptr; }

private:
    bool StartPending() const { return fadeInStart && !playIssued; }
    IGixPlayer* Plugin() const;
    void DeliverConfigUpdate();
    void StartCapture();

    ZrInputThread* capture = nullptr;
    IGixPlayerWrapper* wrapper = nullptr;
    ZrPlyGix* record = nullptr;
    ZrMidiData* midiData = nullptr;  // the MIDI song played through the plug-in
    ZrMidiInfo midiInfo;
    uint32_t fadeInStart = 0;  // clock time, 0 = none
    uint32_t fadeInDuration = 0;
    uint32_t fadeOutStart = 0;  // clock time, 0 = none
    uint32_t fadeOutDuration = 0;
    uint32_t pauseTime = 0;  // 0 = not paused
    uint32_t deferredStart = 0;
    uint32_t nextStep = 0;
    // With end padding the song runs on a clock of its own once the plug-in
    // stops: the last position and the clock time at which it changed.
    uint32_t clockPosition = 0;
    uint32_t clockTime = 0;
    int32_t storedState = 3;
    uint8_t clockRunning = 0;
    uint8_t endReached = 0;
    uint8_t playIssued = 0;
    uint8_t fadedOut = 0;
    uint8_t captureWanted = 1;
    uint8_t hasVideo = 0;
    uint8_t clearMidiInfoOnClose = 1;  // 0 while the player reopens itself
    GixSoundInfo sound = {};
};

// The movie window's place, shared by the video songs one after another.
void ZrGetMovieWindowRect(int* left, int* top, int* width, int* height);
void ZrSetMovieWindowRect(int left, int top, int width, int height);
