// The play controller: turns a play item into the player that can play it
// (decoder plug-ins, player plug-ins, the CD drive or the internal MIDI
// sequencer), keeps up to three finishing players sounding for cross-fades,
// opens the next item ahead and hands it to a running decoder player without
// a gap, and passes the owner's settings on to every player. The main window
// embeds one; other windows make short-lived ones to learn about a song.
//
// Main thread only. The busy count refuses a second open while an open or a
// change of the finishing pool runs (callbacks and displays may re-enter).
//
// One class written in four files by concern: opening and the finishing pool
// (media_player.cpp), play control (_control), what it tells its owner and
// displays (_display), sub-songs and the pre-opened item (_sub_song). They
// call each other's members as one class does; they are not layers.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/files/zr_file_name.h"
#include "gix/abi/gix_decoder.h"
#include "media/lyric_document.h"
#include "media/sub_song_table.h"
#include "playback/device_record.h"
#include "playback/midi_out_settings.h"
#include "playback/player_callbacks.h"

class TZrLCD;
class ZrArcGix;
class ZrArcNode;
class ZrCnvGix;
class ZrDecodeContext;
class ZrDevGix;
class ZrGix;
class ZrMediaInfo;
class ZrMidiData;
class ZrMidiInfo;
class ZrMidiSequencer;
class ZrPlayStatus;
class ZrPlayer;
class ZrTrackLoader;

class ZrMediaPlayer {
public:
    static constexpr int MaxFinishing = 3;

    ZrMediaPlayer();
    virtual ~ZrMediaPlayer();
    ZrMediaPlayer(const ZrMediaPlayer&) = delete;
    ZrMediaPlayer& operator=(const ZrMediaPlayer&) = delete;

    // Opening (the item's extension must be playable, or it is a CD track).
    // crossFade keeps the previous song sounding while the new one starts;
    // with handOver a gapless hand-over is asked for and *handOver tells
    // whether it happened.
    bool Open(const ZrFileName& path, ZrArcNode* node, bool crossFade, uint8_t* handOver);
    // Closes and opens the current item again (after a plug-in or device change).
    void Reopen();
    // Process-wide: the idle internal sequencer is not kept between songs.
    // Setting it lets every controller's kept sequencer go at once (with its
    // MIDI ports), unless that one plays the current song.
    static void SetReleaseSequencer(bool flag);

    // Play control.
    bool Play(int32_t startMs, bool keepDisplay, int32_t fadeInMs);
    bool PlayFrom(int32_t startMs, int32_t fadeInMs);
    void Stop();
    void Close(bool unload);
    bool Pause();
    bool Resume();
    void FadeOut(int32_t delayMs, int32_t durationMs);
    int GetState();
    uint32_t GetPosition();
    uint32_t GetLength() const { return playLength; }
    bool IsOpen() const;
    bool IsDecodeFinished(uint32_t* ms);
    void SetEndWait(bool flag);
    // After a gapless hand-over the new song waits behind what the device
    // still plays: true until playback has reached it. The LCD turns to the
    // new song when it is heard, at the first position asked after that
    // (this asks for one).
    bool IsSongChangePending();

    // Settings passed on to the current (and, where it makes sense, the
    // finishing) players.
    void SetLoop(bool flag);
    void SetVolume(int32_t percent);
    void SetSpeed(int32_t percent, int32_t quality);
    void SetEcho(int32_t delayMs, int32_t feedback);
    void SetReplayGainMode(int32_t mode);
    void SetMmcss(int32_t task, int32_t priority);
    void SetPlayerPriority(int32_t index);
    void SetSequencerPriority(int32_t index);
    void SetGsMapMode(int32_t mode);
    void SetPortMode(int32_t mode);
    void SetMidiSettings(const ZrSeqSettings* seq, const ZrMidiOutSettings* ports);
    // The sequencer settings in use (map mode, port mode, priority).
    const ZrSeqSettings& GetSeqSettings() const { return seqSettings; }
    void SetDeviceRecord(const ZrDeviceRecord& record);
    const ZrDeviceRecord* GetDeviceRecord() const { return &device; }
    void SetAnalyzerEnabled(bool on);
    bool CanChangeVolume() const;
    void SetMinimized(bool flag);
    int32_t GetVolume() const { return volume; }
    int32_t GetSpeed() const { return speed; }

    // Callbacks, the LCD and lyrics.
    void SetCallbacks(const ZrPlayerCallbacks* table);
    void SetLCD(TZrLCD* control);
    void ReloadLyrics();
    bool IsLyricFileChanged() const;
    ZrFileName GetLyricFile() const;
    int GetLyricKind() const;
    // Lyrics are loaded only for an attached LCD: without one the controller
    // never looks for them.
    bool LooksForLyrics() const { return lcd != nullptr; }
    bool HasKaraokeTiming() const;
    bool HasLyrics() const;

    // Queries.
    const wchar_t* GetTitle();
    const wchar_t* GetArtist() const;
    ZrMediaInfo* GetMediaInfo() const;
    int32_t GetFileTypeCode() const;
    bool GetSoundInfo(GixSoundInfo* out) const;
    const ZrMidiInfo* GetMidiInfo() const;
    ZrMidiData* GetMidiData() const;
    bool IsMultiSong() const;
    ZrGix* GetPlayingGix(int index) const;
    ZrCnvGix* GetConverterGix() const;
    ZrDevGix* GetOutputDeviceGix() const;
    // The caller frees *list (null-terminated) with free().
    ZrArcGix* GetArchiveGixes(ZrArcGix*** list) const;
    void GetPlayerDescription(wchar_t* buffer, int bytes) const;
    bool GetCdToc(int* count, uint32_t* lengths, int n) const;
    void ReadVideoInfo(wchar_t* codec, int bytes, wchar_t* format) const;
    // A heap text the caller frees with free(); null when not a ".mus" song.
    wchar_t* GetMusSource() const;
    void GetVideoSize(int32_t* width, int32_t* height) const;
    void GetMovieWindowRect(int* left, int* top, int* width, int* height) const;
    void SetMovieWindowRect(int left, int top, int width, int height);
    void SetVideoWindowSize(int width, int height);
    void ShowVideoWindow(bool show);
    // Whether the current player is the internal MIDI sequencer.
    bool IsSequencerPlaying() const;

    // Sub-songs and the pre-opened next item.
    bool PreOpenNext(const ZrFileName& next);
    bool HasPreOpened() const { return preOpened != nullptr; }
    bool IsPreOpened(const ZrFileName& next) const;
    ZrFileName GetPreOpenedPath() const;
    void DropPreOpened();
    bool CanPlayGapless();
    ZrArcNode* GetCurrentFolder() const;
    uint32_t SelectSubSong(uint32_t n);
    void SyncSubSong();

    // Written directly by the owner from its fade settings (no setter).
    int32_t crossFadeIn = 4000;
    int32_t crossFadeOut = 4000;
    int32_t crossFadeOverlap =
        0;  // >= 0: the old song's fade-out starts later; < 0: the new song waits

    // Read directly by the owner.
    uint32_t songCount = 0;
    uint32_t currentSong = 0;
    uint8_t sherryWrd = 0;
    uint8_t neoWrd = 0;
    uint8_t mimpiWrd = 0;
    ZrFileName path;

private:
    bool CoreOpen(const ZrFileName& item, ZrArcNode* node, bool crossFade, uint8_t* handOver);
    bool CreatePlayer(IGixFile* file, IGixFolder* folder, ZrDecodeContext* main,
                      ZrDecodeContext* second);
    bool CanKeepPlaying(const ZrFileName& item, ZrDecodeContext* context);
    bool DeviceAllowsOverlap() const;
    bool SameFormat(ZrDecodeContext* context);
    bool TryHandOver(ZrTrackLoader* next, ZrDecodeContext** main, ZrDecodeContext** second);
    ZrArcNode* ReusableNode(const ZrFileName& item) const;
    uint32_t ItemSongNumber(const ZrTrackLoader* item) const;
    void AddFinishing(ZrPlayer* finished, ZrTrackLoader* finishedLoader);
    void RemoveFinishing(int index);
    void ClearFinishing();
    void PruneFinishing();
    void ReleaseKeptSequencer();
    void CloseCurrent();
    // handOver: the song before is still heard, and the LCD still shows it
    // with its lyrics: both stay until the next song is heard.
    void ResetSongState(bool handOver = false);
    void DisposePlayer(ZrPlayer* old);
    void DisposeCurrent();
    void FindCompanions();
    void AnnounceCompanions(bool external);
    void LoadLyrics(ZrArcNode* node);
    void CloseLyricWatch();
    void PushSequencerSettings(bool withPorts);
    void StartLcdSong(bool announce);
    void ShowHeardSong();
    // The handed-over song becomes the displays' song now: the status block
    // takes its event list, the LCD shows it, and the songs before go.
    void BindWaitingSong(bool announce);
    void ApplyReplayGain();
    double GainOfMode() const;
    void ReadReplayGain();
    void TakeTiming(const ZrSongInfo* entry);
    void WriteBitrate();
    ZrMediaInfo* CurrentInfo() const;

    ZrTagReader subSongs;
    ZrTrackLoader* preOpened = nullptr;
    ZrTrackLoader* loader = nullptr;
    ZrPlayer* player = nullptr;
    ZrPlayer* finishing[MaxFinishing] = {};
    ZrTrackLoader* finishingLoaders[MaxFinishing] = {};
    int32_t finishingCount = 0;
    int32_t notMidi = 1;
    int32_t busy = 0;
    ZrSeqSettings seqSettings;
    ZrMidiOutSettings midiOut;
    ZrDeviceRecord device;
    int32_t playerPriority = 4;
    int32_t mmcssTask = -1;
    int32_t mmcssPriority = 1;
    int32_t speed = 100;
    int32_t volume = 100;
    uint8_t analyserOn = 1;
    uint8_t loop = 0;
    uint8_t minimized = 1;
    int32_t replayGainMode = 2;
    double trackGain = 1.0;
    double albumGain = 1.0;
    int32_t echoDelay = 0;
    int32_t echoFeedback = 0;
    HANDLE lyricWatch = INVALID_HANDLE_VALUE;
    unsigned char emptyPool[8192];
    ZrMediaInfo* emptyInfo;
    uint32_t playLength = 0;
    ZrMidiSequencer* keptSequencer = nullptr;
    ZrPlayStatus* status = nullptr;
    ZrLyric lyrics;
    // The lyrics of the song before a gapless change, which the LCD shows
    // until the next song is heard.
    ZrLyric heardLyrics;
    ZrPlayerCallbacks callbacks = {};
    TZrLCD* lcd = nullptr;
    uint8_t lyricsLookedUp = 0;
    uint8_t lyricsFromTag = 0;
    // A handed-over song the LCD shows once it is heard.
    uint8_t lcdSongWaiting = 0;
    uint32_t playStart = 0;
};
