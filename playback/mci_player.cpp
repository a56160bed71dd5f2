/*
 * Drives a player plug-in through its whole life: opening creates a wrapper, SelectSong reads the
 * song's data, Play starts it and Close releases everything. There is no timer here: fades,
 * delayed starts and the clock that carries a song past the plug-in's own end advance only when
 * the caller polls GetState or GetPosition. Times are clock values in which 0 means "not set", so
 * a real time of 0 is stored as 1. The movie window's place is kept at file level and so passes
 * from one player object to the next.
 */
#include "playback/mci_player.h"

#include <cstring>

#include "base/files/zr_path.h"
#include "base/shell/monitor_fit.h"
#include "base/text/zr_string.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/abi/gix_player.h"
#include "gix/host/gix_system.h"
#include "gix/host/player_manager.h"
#include "gix/host/player_record.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "midi/midi_data.h"
#include "playback/midi_out_settings.h"
#include "playback/playback_clock.h"
#include "playback/wave_in_thread.h"

uint8_t ZrMciWindowVisible = 1;

namespace {

// The least time between two volume steps; a 2000 ms fade gets about ten of them if GetState is
// polled often enough.
constexpr uint32_t FadeStepMs = 200;
constexpr uint32_t FadedOutStepMs = 1000;
// After the volume has reached zero the plug-in plays on silently for this long before it is
// stopped.
constexpr uint32_t StopAfterFadeMs = 1000;
// Joined to the file type while the selected song has a picture, so compare the type with this bit
// masked out.
constexpr int32_t VideoFileBit = 0x10000;

// The wrapper whose plug-in shows the movie window now (not owned).
IGixPlayerWrapper* movieWrapper = nullptr;
struct MovieRect {
    int left, top, width, height;
};
// A height of 0 stands for "not known yet"; SelectSong then derives it from the video's
// proportions.
MovieRect movieRect = {0, 0, 320, 240};

uint32_t Now() {
    return ZrPlaybackClock.now();
}

// Clock times compare across the wrap.
bool Before(uint32_t a, uint32_t b) {
    // With a = 0xFFFFFFF0 and b = 0x10 the difference is -32, so a is before b although its number
    // is larger. This holds while the two times are less than 2^31 ms apart.
    return static_cast<int32_t>(a - b) < 0;
}

// Takes over where the window is now; without a movie plug-in, or when it gives no rectangle, the
// last known place stays.
void ReadMovieWindow() {
    if (!movieWrapper || !movieWrapper->GetPlayer())
        return;
    int32_t left, top, width, height;
    if (movieWrapper->GetPlayer()->GetWindowRect(&left, &top, &width, &height))
        movieRect = {left, top, width, height};
}

// Plug-ins whose volume cannot be set: their songs are stopped, not faded.
bool IgnoresVolume(const ZrPlyGix* record) {
    const wchar_t* name = ZrGetFileName(record->GetRelativePath());
    return !ZrStrCmpI(name, L"zrviv.gix") || !ZrStrCmpI(name, L"zrdmusic.gix") ||
           !ZrStrCmpI(name, L"zrfmp7.gix");
}

}  // namespace

ZrMciPlayer::ZrMciPlayer() : ZrPlayer(true) {
    volumeChangeable = 1;
    sound.size = sizeof(sound);
}

ZrMciPlayer::~ZrMciPlayer() {
    // The capture thread uses the analyser of this object, so it has to be gone before the members
    // are destroyed.
    Close();
}

IGixPlayer* ZrMciPlayer::Plugin() const {
    return wrapper ? wrapper->GetPlayer() : nullptr;
}

void ZrMciPlayer::DeliverConfigUpdate() {
    if (wrapper && wrapper->TakeConfigUpdate() && Plugin())
        Plugin()->UpdateConfig(nullptr);
}

int ZrMciPlayer::Open(IGixFile* item, IGixFolder* place) {
    if (!item || !ZrPlayerManager)
        return 0;
    wchar_t name[MAX_PATH] = L"";
    item->GetFileName(name, sizeof(name));
    return OpenWith(item, place, ZrPlayerManager->FindForFile(ZrGetExt(name)));
}

int ZrMciPlayer::OpenWithPath(IGixFile* item, IGixFolder* place, const wchar_t* recordPath) {
    ZrPlyGix* found =
        ZrPlayerManager && recordPath ? ZrPlayerManager->FindByPath(recordPath) : nullptr;
    return OpenWith(item, place, found);
}

int ZrMciPlayer::OpenWith(IGixFile* item, IGixFolder* place, ZrPlyGix* plugin) {
    // The former song is closed before anything is checked, so a failed open leaves the player
    // empty instead of on the old song.
    Close();
    if (!plugin || !item)
        return 0;
    IGixPlayerWrapper* opened = plugin->CreateWrapper();
    if (!opened)
        return 0;
    GixOpenRequest request = {};
    request.size = sizeof(request);
    const uint32_t songs = opened->Open(&request, item, place);
    // Until the plug-in has accepted the file, the wrapper is held only in a local and released
    // here on failure; the members are set after that.
    if (!songs || !opened->GetPlayer()) {
        opened->Release();
        return 0;
    }
    wrapper = opened;
    record = plugin;
    wchar_t name[MAX_PATH] = L"";
    item->GetFileName(name, sizeof(name));
    status.fileType = ZrIsWindowsMediaExt(ZrGetExt(name)) ? 4098 : 4096;
    volumeChangeable = IgnoresVolume(plugin) ? 0 : 1;
    // The player holds its own references to file and folder until Close, so the caller may
    // release its own after opening.
    item->AddRef();
    file = item;
    if (place)
        place->AddRef();
    folder = place;
    return static_cast<int>(songs);
}

// Loads the song, writes it to a temporary MIDI file and opens that with the plug-in of port A.
// The loaded data stays in a local until the plug-in has accepted the file, because each open runs
// Close, which deletes midiData.
int ZrMciPlayer::OpenMidi(IGixFile* item, IGixFolder* place, const ZrSeqSettings* seq,
                          const ZrMidiOutSettings* ports) {
    if (!item)
        return 0;
    wchar_t name[MAX_PATH] = L"";
    item->GetFileName(name, sizeof(name));
    const wchar_t* ext = ZrGetExt(name);
    if (ZrStrCmpI(ext, L".mid") && ZrStrCmpI(ext, L".mds") && ZrStrCmpI(ext, L".rmi"))
        return Open(item, place);
    if (!ports || ports->PlayerChoice() != 2)
        return 0;
    // Close clears midiInfo, so it has to run before Load fills it.
    Close();
    const ZrSeqSettings defaults;
    if (!seq)
        seq = &defaults;
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    const wchar_t* portA = ports->GetPort(0);
    ZrMidiData* data = new ZrMidiData;
    if (!data->Load(item, place, &midiInfo, seq->portMode, limits.DefaultFadeOut,
                    limits.DefaultLoopCount)) {
        delete data;
        midiInfo.Clear();
        return 0;
    }
    // That plug-in plays the song as the GM module it is.
    const int32_t mapMode = ZrStrStrI(portA, L"zrdmusic.gix") ? 1 : seq->mapMode;
    // OpenWithPath runs Close again, which would wipe the information just loaded; this flag holds
    // it back until the last reopening is done.
    clearMidiInfoOnClose = 0;
    IGixFile* smf = nullptr;
    int songs = 0;
    if (data->WriteSmf(&smf, mapMode, limits.DefaultFadeOut, limits.DefaultLoopCount, true, false))
        songs = OpenWithPath(smf, place, portA);
    // A successful open took its own reference, so the local one can go in either case.
    if (smf)
        smf->Release();
    if (songs && loop) {
        // A plug-in that loops the song by itself gets it without the
        // written-out loops and fade.
        const GixSoundInfo* selected = nullptr;
        // The song has to be selected to learn its loop length; a plug-in that refuses song 1
        // counts as unable to play the file.
        if (Plugin()->Select(1, &selected, nullptr, 0) != 1) {
            songs = 0;
        } else if (selected && selected->loopLength != 0) {
            // The first version is closed before the second is written; if that second open fails,
            // songs becomes 0 and the failure path below cleans up.
            Close();
            smf = nullptr;
            songs = data->WriteSmf(&smf, mapMode, limits.DefaultFadeOut, limits.DefaultLoopCount,
                                   false, false)
                        ? OpenWithPath(smf, place, portA)
                        : 0;
            if (smf)
                smf->Release();
        }
    }
    // Set back before the failure check, so that the Close there clears the information as usual.
    clearMidiInfoOnClose = 1;
    if (!songs) {
        Close();
        delete data;
        midiInfo.Clear();
        return 0;
    }
    // Filled in only now, because each Close during opening resets the event data in status.
    status.length = static_cast<uint32_t>(data->length);
    status.fileType = data->FileType();
    status.events = data->Events();
    status.eventCount = static_cast<int32_t>(data->EventCount());
    status.loopIndex = data->LoopIndex();
    status.loopEnd = data->LoopEnd();
    status.lyricEvents = nullptr;
    status.lyricCount = 0;
    // The length comes from the MIDI data, and SelectSong leaves it alone while midiData is set.
    playLength = data->total;
    data->Parser().WriteInfo(&midiInfo);
    midiData = data;
    std::memcpy(status.midiInfo, &midiInfo.moduleInfo, sizeof(status.midiInfo));
    return songs;
}

uint32_t ZrMciPlayer::SelectSong(uint32_t number, ZrMediaInfo* info) {
    IGixPlayer* plugin = Plugin();
    if (!plugin)
        return 0;
    if (midiData && info) {
        // The song's tags are the MIDI file's, read already.
        midiInfo.CopyTo(info);
        info->SetValue(nullptr, nullptr);
    }
    IGixTagInfo* tags = info;
    const GixSoundInfo* selected = nullptr;
    // The plug-in confirms by returning the same number; any other answer is a failure and leaves
    // the player's own state as it was.
    if (plugin->Select(number, &selected, tags, 0xFFFFFFFFu) != number)
        return 0;
    if (selected) {
        sound = *selected;
    } else {
        sound = {};
    }
    // Set again because the copied structure brings the plug-in's own size with it.
    sound.size = sizeof(sound);
    hasVideo = sound.videoWidth && sound.videoHeight ? 1 : 0;
    if (hasVideo) {
        // A 640 x 360 video in a window 320 wide gives 360 * 320 / 640 = 180. The product is
        // formed in 64 bits so that it cannot overflow.
        if (movieRect.height == 0)
            movieRect.height =
                static_cast<int>(static_cast<uint64_t>(sound.videoHeight) *
                                 static_cast<uint32_t>(movieRect.width) / sound.videoWidth);
        ZrFitToMonitor(movieRect.left, movieRect.top, movieRect.width, movieRect.height);
        plugin->SetWindowRect(movieRect.left, movieRect.top, movieRect.width, movieRect.height);
        status.fileType |= VideoFileBit;
    } else {
        // Songs of one file are selected one after another, so the bit of an earlier video song
        // has to be removed.
        status.fileType &= ~VideoFileBit;
    }
    if (!midiData) {
        // A reported length of 1,800,000,000 becomes 180,000 here.
        playLength = static_cast<int32_t>(sound.length / 10000);
        status.length = static_cast<uint32_t>(playLength);
    }
    opened = 1;
    return number;
}

// The thread is created once per opened song and kept through stops; later calls do nothing. The
// analyser is published under the lock before the thread starts, so it is in place when the first
// block arrives.
void ZrMciPlayer::StartCapture() {
    if (!capture) {
        capture = ZrCreateWaveInThread(&analyser);
        if (!capture)
            return;
        {
            EnterCriticalSection(&status.lock);
            status.analyser = &analyser;
            LeaveCriticalSection(&status.lock);
        }
        capture->Start();
    }
}

// Resets all fade and clock state, then either starts the plug-in at once or, for a linked player
// with a wait, only notes the start and leaves it to TimedFade. A deferred start returns true
// before the plug-in has been asked.
bool ZrMciPlayer::Play(uint32_t startMs, uint32_t fadeInMs, uint32_t waitMs) {
    IGixPlayer* plugin = Plugin();
    if (!plugin)
        return false;
    status.fadeOutRunning = 0;
    status.fadeInRunning = 0;
    fadedOut = 0;
    fadeOutStart = 0;
    fadeOutDuration = 0;
    nextStep = 0;
    clockPosition = 0;
    clockTime = 0;
    clockRunning = 0;
    endReached = 0;
    // A new start is no longer paused: a pause before a stop must not hold
    // the fades and the state of the next play.
    pauseTime = 0;

    bool deferred = false;
    if (fadeInMs) {
        // The wait counts only for a linked player; otherwise the fade begins now.
        fadeInStart = Now() + (linked ? waitMs : 0);
        if (!fadeInStart)
            fadeInStart = 1;
        deferred = linked && waitMs;
    } else {
        fadeInStart = 0;
    }
    fadeInDuration = fadeInMs;

    // From here on this plug-in's window is the one that the movie window functions read and move.
    if (hasVideo)
        movieWrapper = wrapper;

    if (ZrWaveInDisabled || !captureWanted) {
        EnterCriticalSection(&status.lock);
        status.analyser = nullptr;
        LeaveCriticalSection(&status.lock);
    } else {
        StartCapture();
    }
    if (capture)
        capture->SetPaused(false);

    // Hands the stored loop wish to the plug-in, which may have been opened after the wish was
    // made.
    SetLoop(loop != 0);

    bool result;
    if (!deferred) {
        // The volume is set before the start, so a song that fades in is not heard at full volume
        // first.
        plugin->SetVolume(fadeInMs ? 0 : static_cast<uint32_t>(volume));
        result = plugin->Play(startMs, ZrMciWindowVisible) != 0;
        // This matters only with a fade-in, where StartPending would otherwise take the song for
        // one still waiting.
        playIssued = fadeInMs ? 1 : 0;
    } else {
        deferredStart = startMs;
        playIssued = 0;
        result = true;
    }

    status.SetState(1);
    storedState = 1;
    DeliverConfigUpdate();
    status.SetPosition(plugin->GetPosition());
    return result;
}

// Works out the volume from the clock, not from a step count, so late or irregular polling changes
// the smoothness of a fade but not its length. Nothing moves while paused; Resume shifts the start
// times to make up for it.
void ZrMciPlayer::TimedFade() {
    IGixPlayer* plugin = Plugin();
    if (!plugin || pauseTime || (!fadeInStart && !fadeOutStart))
        return;
    const uint32_t now = Now();
    if (nextStep && Before(now, nextStep))
        return;
    if (!IsLinkedPlayerReady())
        return;

    // -1 means that no fade-in value applies at this step.
    double fadeIn = -1;
    if (fadeInStart) {
        bool waiting = false;
        // Only a linked player waits for its start time; if the link is gone, the fade begins at
        // once.
        if (Before(now, fadeInStart)) {
            if (linked)
                waiting = true;
            else
                fadeInStart = now ? now : 1;
        }
        if (!waiting) {
            const uint32_t elapsed = now - fadeInStart;
            if (elapsed < fadeInDuration) {
                // After 500 of 2000 ms this is 0.25: 25 percent, and with a volume of 80 the
                // plug-in is set to 20.
                fadeIn = static_cast<double>(elapsed) / fadeInDuration;
                status.fadeInPercent = static_cast<int32_t>(fadeIn * 100);
                status.fadeInRunning = 1;
            } else {
                fadeInStart = 0;
                fadeInDuration = 0;
                status.fadeInRunning = 0;
                // One last step at the full volume, as the previous one stopped short of it. It
                // also starts a deferred song whose whole fade-in passed between two polls.
                fadeIn = 1;
            }
        }
    }

    double factor;
    // The fade-out is absent or still in its delay, so only the fade-in decides. fadeOutRunning is
    // already set during the delay.
    if (!fadeOutStart || Before(now, fadeOutStart)) {
        if (fadeOutStart)
            status.fadeOutRunning = 1;
        factor = fadeIn;
        if (fadeIn < 0) {
            nextStep = now + FadeStepMs;
            return;
        }
    } else {
        const uint32_t elapsed = now - fadeOutStart;
        // With a duration of 5000 the volume is zero at 5000 ms and the stop comes at the first
        // step from 6000 ms on. Only the plug-in is stopped: fadeOutRunning stays set, and
        // GetState uses it to end a song that has end padding.
        if (elapsed >= fadeOutDuration + StopAfterFadeMs) {
            plugin->Stop();
            nextStep = 0;
            fadeInStart = fadeInDuration = 0;
            fadeOutStart = fadeOutDuration = 0;
            return;
        }
        double remaining = 0;
        // After 1250 of 5000 ms, 0.75 remains and 25 percent is reported.
        if (elapsed < fadeOutDuration)
            remaining = static_cast<double>(fadeOutDuration - elapsed) / fadeOutDuration;
        else
            fadedOut = 1;
        status.fadeOutPercent = static_cast<int32_t>((1 - remaining) * 100);
        status.fadeOutRunning = 1;
        // Overlapping fades multiply: half faded in and half faded out gives a quarter of the
        // volume.
        factor = fadeIn >= 0 ? fadeIn * remaining : remaining;
    }
    if (factor >= 0)
        plugin->SetVolume(static_cast<uint32_t>(factor * volume));
    // Testing fadeIn, not playIssued alone, matters: a song started without a fade-in also has
    // playIssued at 0 and must not be started again by its fade-out.
    if (fadeIn >= 0 && !playIssued) {
        plugin->Play(deferredStart, ZrMciWindowVisible);
        playIssued = 1;
    }
    nextStep = now + (fadedOut ? FadedOutStepMs : FadeStepMs);
}

// Besides reporting, this is the player's heartbeat: it steps the fades, delivers configuration
// changes and notices the end of the song.
int ZrMciPlayer::GetState() {
    TimedFade();
    int state;
    if (pauseTime && StartPending()) {
        state = 2;
    } else if (IGixPlayer* plugin = Plugin()) {
        // A plug-in not started yet would report itself stopped, so a waiting song is answered for
        // here.
        if (StartPending()) {
            state = 1;
        } else {
            DeliverConfigUpdate();
            const uint32_t reported = plugin->GetState();
            if (reported == GixPlayerPlaying || reported == GixPlayerPaused) {
                state = static_cast<int>(reported);
            } else if (!endPadding) {
                // Without end padding the plug-in's stop is the end of the song.
                state = 3;
            } else if (status.fadeOutRunning) {
                // A fade-out cuts the padding short: the song counts as ended as soon as the
                // plug-in stops.
                clockRunning = 1;
                endReached = 1;
                state = 3;
            } else if (endReached) {
                state = 3;
            } else {
                // The plug-in stopped before the end padding: the song plays
                // on by the clock.
                if (!clockRunning) {
                    // Set before the call, so that GetPosition takes the clock and ignores what
                    // the stopped plug-in reports. When the clock reaches the padding, GetPosition
                    // sets endReached and the next poll returns 3.
                    clockRunning = 1;
                    GetPosition();
                }
                state = storedState;
            }
        }
    } else {
        state = 3;
    }
    status.SetState(state);
    storedState = state;
    return state;
}

// With end padding, each change of the plug-in's position is remembered with its time, so the
// clock can go on from there once the plug-in stops. endPadding is compared with the position
// itself, so it is a place in the song, not a length added to its end.
uint32_t ZrMciPlayer::GetPosition() {
    IGixPlayer* plugin = Plugin();
    if (!plugin)
        return 0;
    DeliverConfigUpdate();
    uint32_t position = plugin->GetPosition();
    if (endPadding) {
        // Once the plug-in has stopped, what it still reports (0, or its
        // last position held) is no longer the song's place: the clock is.
        if (clockRunning)
            position = 0;
        const uint32_t now = Now();
        // Last position 179,900 noted at time 1000: a poll at 1250 gives 179,900 + 250 = 180,150,
        // which becomes the new base. A plug-in that still reports 0 while playing is bridged the
        // same way.
        if (position == 0) {
            if (clockTime == 0) {
                clockTime = now ? now : 1;
                position = clockPosition;
            } else {
                position = clockPosition + (now - clockTime);
                clockPosition = position;
                clockTime = now ? now : 1;
            }
        } else if (position != clockPosition) {
            // An unchanged position keeps its old time, so the clock counts from the last real
            // movement and not from the last poll.
            clockPosition = position;
            clockTime = now ? now : 1;
        }
        if (clockRunning && position >= static_cast<uint32_t>(endPadding)) {
            endReached = 1;
            position = static_cast<uint32_t>(endPadding);
        }
    }
    status.SetPosition(position);
    return position;
}

// Holds the fades through pauseTime and pauses the plug-in only if it is actually playing; before
// a deferred start or after its own stop only the state is changed.
bool ZrMciPlayer::Pause() {
    IGixPlayer* plugin = Plugin();
    if (!plugin)
        return false;
    pauseTime = Now();
    if (!pauseTime)
        pauseTime = 1;
    if (StartPending()) {
        status.SetState(2);
        storedState = 2;
        return true;
    }
    if (clockRunning) {
        storedState = endReached ? 3 : 2;
        status.SetState(storedState);
        return true;
    }
    const bool paused = plugin->Pause() != 0;
    // The capture keeps feeding the analyser if the plug-in refused to pause.
    if (paused && capture)
        capture->SetPaused(true);
    GetState();
    return paused;
}

bool ZrMciPlayer::Resume() {
    IGixPlayer* plugin = Plugin();
    if (!plugin)
        return false;
    const uint32_t now = Now();
    if (StartPending()) {
        status.SetState(1);
        storedState = 1;
    } else if (clockRunning) {
        storedState = endReached ? 3 : 1;
        status.SetState(storedState);
        clockTime = now ? now : 1;
    } else {
        plugin->Resume();
    }
    // A null status.analyser means that Play ran without capture, so Resume does not bring it in.
    if (captureWanted && !capture && status.analyser)
        StartCapture();
    if (capture)
        capture->SetPaused(false);
    // Paused at 10,000 and resumed at 13,000, a fade begun at 9,000 is moved to 12,000 and goes on
    // with 1,000 ms elapsed. This has to come before GetState, whose fade step would otherwise
    // count the pause as fade time.
    if (pauseTime) {
        const uint32_t paused = now - pauseTime;
        if (fadeInStart)
            fadeInStart += paused;
        if (fadeOutStart)
            fadeOutStart += paused;
        pauseTime = 0;
    }
    GetState();
    return true;
}

// Needs an open plug-in and does nothing without one, which lets Close call it at any time. The
// capture thread is only paused, ready for the next Play.
void ZrMciPlayer::Stop() {
    IGixPlayer* plugin = Plugin();
    if (!plugin)
        return;
    if (capture)
        capture->SetPaused(true);
    plugin->Stop();
    plugin->SetVisible(0);
    status.fadeOutRunning = 0;
    status.fadeInRunning = 0;
    status.SetState(3);
    status.SetPosition(0);
    fadeInStart = fadeInDuration = 0;
    fadeOutStart = fadeOutDuration = 0;
    nextStep = 0;
    clockPosition = clockTime = 0;
    clockRunning = endReached = playIssued = fadedOut = 0;
    storedState = 3;
}

void ZrMciPlayer::Close() {
    // Deleted and nulled first, so that Stop does not touch it.
    delete capture;
    capture = nullptr;
    Stop();
    if (wrapper && movieWrapper == wrapper) {
        // The window's last place has to be read while the wrapper still exists; the next video
        // song opens there.
        ReadMovieWindow();
        movieWrapper = nullptr;
    }
    if (wrapper) {
        wrapper->Release();
        wrapper = nullptr;
    }
    if (file) {
        file->Release();
        file = nullptr;
    }
    if (folder) {
        folder->Release();
        folder = nullptr;
    }
    opened = 0;
    record = nullptr;
    // Every pointer is nulled after its release, so Close can run repeatedly, as opening and the
    // destructor do.
    delete midiData;
    midiData = nullptr;
    if (clearMidiInfoOnClose)
        midiInfo.Clear();
    status.ClearEvents();
    sound = {};
    sound.size = sizeof(sound);
    hasVideo = 0;
    clockPosition = clockTime = 0;
}

// Only notes the times; TimedFade does the work. Called at 50,000 with a delay of 3000 and a
// duration of 5000, the fade runs from 53,000 to 58,000 and the plug-in is stopped from 59,000 on.
// A second call while one is set is ignored.
void ZrMciPlayer::FadeOut(int32_t delayMs, int32_t durationMs) {
    if (fadeOutStart)
        return;
    // Without a usable fade the song stops at once, and the delay is ignored too.
    if (durationMs <= 0 || !volumeChangeable) {
        Stop();
        return;
    }
    const uint32_t now = Now();
    fadeOutStart = delayMs < 1 ? now : now + static_cast<uint32_t>(delayMs);
    if (!fadeOutStart)
        fadeOutStart = 1;
    fadeOutDuration = static_cast<uint32_t>(durationMs);
    fadedOut = 0;
}

void ZrMciPlayer::SetLoop(bool on) {
    loop = on ? 1 : 0;
    // A looping plug-in would never stop and so never reach the padding; the wish itself stays in
    // loop.
    if (IGixPlayer* plugin = Plugin())
        plugin->SetLoop(on && !endPadding ? 1 : 0);
}

void ZrMciPlayer::SetEndPadding(int32_t ms) {
    ZrPlayer::SetEndPadding(ms);
    // Setting or removing the padding changes what the plug-in must be told about looping.
    SetLoop(loop != 0);
}

void ZrMciPlayer::SetSpeed(int percent) {
    speed = percent;
    if (IGixPlayer* plugin = Plugin())
        plugin->SetSpeed(static_cast<uint32_t>(percent));
}

void ZrMciPlayer::SetVolume(int percent) {
    if (percent > 100)
        return;
    volume = percent;
    status.volume = percent;
    IGixPlayer* plugin = Plugin();
    // During a fade the plug-in is left alone, as the next step multiplies the fade by the new
    // volume anyway.
    if (plugin && !fadeInStart && !fadeOutStart)
        plugin->SetVolume(static_cast<uint32_t>(percent));
}

void ZrMciPlayer::GetVideoSize(int32_t* width, int32_t* height) {
    if (width)
        *width = static_cast<int32_t>(sound.videoWidth);
    if (height)
        *height = static_cast<int32_t>(sound.videoHeight);
}

void ZrMciPlayer::GetSoundInfo(GixSoundInfo* out) const {
    if (!out)
        return;
    *out = {};
    out->size = sizeof(*out);
    // Without an open song only the size is filled in and the rest stays zero.
    if (wrapper) {
        out->sampleRate = sound.sampleRate;
        out->sampleFormat = sound.sampleFormat;
        out->channels = sound.channels;
    }
}

void ZrMciPlayer::SetVideoWindowSize(int width, int height) {
    IGixPlayer* plugin = Plugin();
    if (!plugin)
        return;
    int32_t left = 0, top = 0, oldWidth = 0, oldHeight = 0;
    // Only the size is new; the window's present corner is read so that it can be kept.
    plugin->GetWindowRect(&left, &top, &oldWidth, &oldHeight);
    int l = left, t = top;
    ZrFitToMonitor(l, t, width, height);
    plugin->SetWindowRect(l, t, width, height);
}

void ZrMciPlayer::ShowVideoWindow(bool show) {
    if (IGixPlayer* plugin = Plugin())
        plugin->ShowWindow(show ? 1 : 0);
}

void ZrMciPlayer::SetPluginVisible(bool visible) {
    if (IGixPlayer* plugin = Plugin())
        plugin->SetVisible(visible ? 1 : 0);
}

void ZrGetMovieWindowRect(int* left, int* top, int* width, int* height) {
    // The live window is asked first, as the user may have moved it; each output may be null.
    ReadMovieWindow();
    if (left)
        *left = movieRect.left;
    if (top)
        *top = movieRect.top;
    if (width)
        *width = movieRect.width;
    if (height)
        *height = movieRect.height;
}

// A zero width keeps the present width and a zero height follows the present proportions: for a
// 640 x 480 window, a width of 320 gives 240. The width is settled first because the height
// depends on it.
void ZrSetMovieWindowRect(int left, int top, int width, int height) {
    IGixPlayer* plugin = movieWrapper ? movieWrapper->GetPlayer() : nullptr;
    if (plugin) {
        int32_t l = 0, t = 0, w = 0, h = 0;
        plugin->GetWindowRect(&l, &t, &w, &h);
        if (width == 0)
            width = w;
        if (height == 0 && w > 0)
            height = static_cast<int>(static_cast<int64_t>(width) * h / w);
        ZrFitToMonitor(left, top, width, height);
        plugin->SetWindowRect(left, top, width, height);
    }
    // Without a movie window the values are kept as given for the next video song, and a height of
    // 0 is resolved in SelectSong.
    movieRect = {left, top, width, height};
}
