// Play control of the play controller and the settings it passes on: every
// operation acts on the current player and, where it makes sense, on the
// finishing players, so that a song still fading out follows pause, volume
// and speed.
#include <algorithm>

#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "midi/lcd_control.h"
#include "midi/midi_sequencer.h"
#include "playback/gix_player.h"
#include "playback/mci_player.h"
#include "playback/media_player.h"
#include "playback/pitch_scaler.h"
#include "playback/playback_clock.h"
#include "playback/track_loader.h"

namespace {

// SetVolume ignores a larger value instead of clamping it: 250 leaves the volume as it was.
constexpr int32_t MaxVolume = 200;
// Bounds both echo values, in different ways: a delay of 1500 is clamped to 1000, while a feedback
// of 1500 becomes 0.
constexpr int32_t MaxEcho = 1000;
// A song counts as playing this long after Play, while its player may still
// report stopped.
constexpr uint32_t StartGraceMs = 1000;

}  // namespace

// Polling also prunes the pool, so finishing players that have ended are freed here. Without a
// current player the state is 3, the same value Stop writes.
int ZrMediaPlayer::GetState() {
    PruneFinishing();
    if (!player)
        return 3;
    const int state = player->GetState();
    // After a Play at clock 5000, a stopped report at 5400 is still answered with 1; at 6000 the
    // difference is no longer below 1000 and the real state goes through. playStart is 0 until the
    // first Play, which turns the grace off.
    if ((state == 0 || state == 3) && playStart != 0 &&
        ZrPlaybackClock.now() - playStart < StartGraceMs)
        return 1;
    return state;
}

uint32_t ZrMediaPlayer::GetPosition() {
    // Players that step their fades when polled keep fading.
    for (int i = 0; i < finishingCount; ++i)
        finishing[i]->GetPosition();
    // Asking the player where playback stands also passes the boundaries
    // that were heard.
    const uint32_t position = player ? player->GetPosition() : 0;
    ShowHeardSong();
    return position;
}

// The position is asked only for its side effect: the poll passes heard boundaries, so the flag
// read afterwards is current.
bool ZrMediaPlayer::IsSongChangePending() {
    GetPosition();
    return status && status->boundaryPending != 0;
}

bool ZrMediaPlayer::IsOpen() const {
    return player && player->IsOpened();
}

// Only a decoder player can answer true. For other players, or none, the cast gives null and *ms
// is not written.
bool ZrMediaPlayer::IsDecodeFinished(uint32_t* ms) {
    PruneFinishing();
    ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player);
    return decoder && decoder->IsDecodeFinished(ms);
}

void ZrMediaPlayer::SetEndWait(bool flag) {
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player))
        decoder->endWait = flag ? 1 : 0;
}

bool ZrMediaPlayer::Play(int32_t startMs, bool keepDisplay, int32_t fadeInMs) {
    if (!status || !player)
        return false;
    ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player);
    if (decoder)
        decoder->endWait = 1;
    // Taken before the player starts, so that GetState already reports 1 while it is starting up.
    playStart = ZrPlaybackClock.now();
    // Position and state are saved before the player starts again, because the forward-seek test
    // below compares against what was shown until now.
    const uint32_t shownPosition = status->position;
    const int32_t shownState = status->state;
    player->analyser.SetEnabled(false);

    player->SetLoop(loop != 0);
    PushSequencerSettings(true);
    if (volume <= MaxVolume) {
        player->SetVolume(volume);
        for (int i = 0; i < finishingCount; ++i)
            finishing[i]->SetVolume(volume);
    }
    echoDelay = std::clamp(echoDelay, 0, MaxEcho);
    // The unsigned compare also catches negative values: -1 becomes 4294967295 and is reset to 0.
    if (static_cast<uint32_t>(echoFeedback) > MaxEcho)
        echoFeedback = 0;
    if (decoder) {
        decoder->SetEcho(echoDelay, echoFeedback);
        replayGainMode = std::min(replayGainMode, 2);
        decoder->SetGain(GainOfMode());
    }

    // The cross-fade-in applies by default only while an older song is really sounding; with
    // nothing to fade against, the song starts at full level.
    int32_t defaultFadeIn = 0;
    for (int i = 0; i < finishingCount; ++i) {
        if (finishing[i]->GetState() == 1) {
            defaultFadeIn = crossFadeIn;
            break;
        }
    }
    if (lcd)
        lcd->Thread()->PauseDrawing();
    if (decoder)
        decoder->SetMmcss(mmcssTask, mmcssPriority);
    const uint32_t start = static_cast<uint32_t>(std::max(0, startMs));
    // Only -1 asks for the default; other negative values are raised to 0 in the Play call.
    const int32_t fadeIn = fadeInMs == -1 ? defaultFadeIn : fadeInMs;
    // A negative overlap delays the new song: -1500 gives a wait of 1500 ms, while 2000 gives 0
    // here and instead delays the old song's fade-out in Open.
    const uint32_t wait = crossFadeOverlap < 0 ? static_cast<uint32_t>(-crossFadeOverlap) : 0;
    const bool played = player->Play(start, static_cast<uint32_t>(std::max(0, fadeIn)), wait);
    // With the display kept, a jump from 30000 to 60000 is a forward seek: the LCD song is not
    // restarted and the owner gets no song-started call. A jump back to 10000 does both, as does a
    // start from state 3.
    const bool seekForward = keepDisplay && shownPosition < start && shownState != 3;

    if (lcd) {
        lcd->Thread()->ResumeDrawing();
        // A changed lyric file takes precedence even on a forward seek, since the lines on the LCD
        // no longer match it.
        if (IsLyricFileChanged()) {
            lcd->Thread()->Reset();
            ReloadLyrics();
            StartLcdSong(!keepDisplay);
        } else if (!seekForward) {
            StartLcdSong(!keepDisplay);
        }
    }
    // Comes before the result is checked, so a failed start also gets the analyser setting back.
    player->analyser.SetEnabled(analyserOn != 0);
    if (!played)
        return false;
    if (seekForward)
        return true;
    ZrInvokeSongStarted(callbacks, status);
    return true;
}

bool ZrMediaPlayer::PlayFrom(int32_t startMs, int32_t fadeInMs) {
    return Play(startMs, true, fadeInMs);
}

// Unlike Close, this keeps the current player and its loader, so Play can start the same song
// again. The finishing players go even when there is no current one.
void ZrMediaPlayer::Stop() {
    ClearFinishing();
    if (!player)
        return;
    ZrInvokeStopping(callbacks);
    // A song handed over and not yet heard is the one the window now shows:
    // the LCD stops on it too.
    if (lcdSongWaiting)
        BindWaitingSong(false);
    if (lcd)
        lcd->Thread()->Reset();
    lcdSongWaiting = 0;
    player->Stop();
    player->status.SetPosition(0);
    player->status.SetState(3);
    if (keptSequencer)
        keptSequencer->SetKeepRealTime(false);
}

void ZrMediaPlayer::Close(bool unload) {
    ClearFinishing();
    if (player) {
        ZrInvokeStopping(callbacks);
        if (lcd)
            lcd->Thread()->Reset();
        player->Stop();
        player->status.SetPosition(0);
        player->status.SetState(3);
        if (keptSequencer)
            keptSequencer->SetKeepRealTime(false);
    }
    // The outside viewer (kind 2) stays until a song without it is announced.
    ZrInvokeCloseWrd(callbacks, ZrWrdSherry);
    ZrInvokeCloseWrd(callbacks, ZrWrdNeo);
    if (player || finishingCount > 0) {
        // Must run before DisposeCurrent and before the loader is deleted: it clears the lyric
        // list through status, which points into the player, and the media info held by the
        // loader.
        ResetSongState();
        DisposeCurrent();
        ClearFinishing();
    }
    delete loader;
    loader = nullptr;
    delete preOpened;
    preOpened = nullptr;
    // Without unload the sequencer stays for the next MIDI song. Deleting it is possible here
    // because DisposeCurrent has already cleared player, which may have pointed to it.
    if (unload) {
        delete keptSequencer;
        keptSequencer = nullptr;
        if (ZrDecoderManager)
            ZrDecoderManager->Touch(nullptr);
    }
}

// The kept sequencer is only stopped, as CreatePlayer uses it again; other players are deleted.
// status points into the player, so it is cleared along with it.
void ZrMediaPlayer::DisposeCurrent() {
    if (player && player == keptSequencer)
        keptSequencer->Stop();
    else
        delete player;
    player = nullptr;
    status = nullptr;
}

// The result is the current player's alone; the finishing players are paused whatever it says.
bool ZrMediaPlayer::Pause() {
    if (!player)
        return false;
    const bool result = player->Pause();
    for (int i = 0; i < finishingCount; ++i)
        finishing[i]->Pause();
    return result;
}

bool ZrMediaPlayer::Resume() {
    if (!player || player->GetState() != 2)
        return false;
    player->Resume();
    // The state is read back from the player, not assumed to be 1, so the status block shows what
    // Resume really achieved.
    player->status.SetState(player->GetState());
    for (int i = 0; i < finishingCount; ++i) {
        if (finishing[i]->GetState() == 2)
            finishing[i]->Resume();
    }
    return true;
}

void ZrMediaPlayer::FadeOut(int32_t delayMs, int32_t durationMs) {
    PruneFinishing();
    if (player) {
        // A paused song is resumed first, which also resumes the paused finishing players, so the
        // fade starts from running playback.
        if (GetState() == 2)
            Resume();
        player->FadeOut(delayMs, durationMs);
    }
    for (int i = 0; i < finishingCount; ++i)
        finishing[i]->FadeOut(delayMs, durationMs);
}

void ZrMediaPlayer::SetLoop(bool flag) {
    loop = flag ? 1 : 0;
    if (player)
        player->SetLoop(flag);
}

void ZrMediaPlayer::SetVolume(int32_t percent) {
    if (percent > MaxVolume)
        return;
    volume = percent;
    if (player)
        player->SetVolume(percent);
    for (int i = 0; i < finishingCount; ++i)
        finishing[i]->SetVolume(percent);
}

// The speed is stored even without a player, and CoreOpen gives it to the next one.
void ZrMediaPlayer::SetSpeed(int32_t percent, int32_t quality) {
    if (percent <= 0)
        return;
    if (player) {
        ZrSetScalerQuality(quality);
        player->SetSpeed(percent);
        for (int i = 0; i < finishingCount; ++i)
            finishing[i]->SetSpeed(percent);
    }
    speed = percent;
}

void ZrMediaPlayer::SetEcho(int32_t delayMs, int32_t feedback) {
    echoDelay = std::clamp(delayMs, 0, MaxEcho);
    echoFeedback = static_cast<uint32_t>(feedback) > MaxEcho ? 0 : feedback;
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player))
        decoder->SetEcho(echoDelay, echoFeedback);
}

// The gains are 1.0 from the start of each open until tags supply others. A negative mode passes
// the min unchanged and lands on the album gain.
double ZrMediaPlayer::GainOfMode() const {
    switch (std::min(replayGainMode, 2)) {
    case 0: return 1.0;
    case 1: return trackGain;
    default: return albumGain;
    }
}

void ZrMediaPlayer::ApplyReplayGain() {
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player))
        decoder->SetGain(GainOfMode());
}

void ZrMediaPlayer::SetReplayGainMode(int32_t mode) {
    // Negative modes count as above 2 when compared unsigned.
    replayGainMode = static_cast<uint32_t>(mode) > 2 ? 2 : mode;
    ApplyReplayGain();
}

void ZrMediaPlayer::SetMmcss(int32_t task, int32_t priority) {
    mmcssTask = task;
    mmcssPriority = priority;
    if (ZrGixPlayer* decoder = dynamic_cast<ZrGixPlayer*>(player))
        decoder->SetMmcss(task, priority);
}

void ZrMediaPlayer::SetPlayerPriority(int32_t index) {
    if (static_cast<uint32_t>(index) > 6)
        return;
    playerPriority = index;
    // The kept sequencer is left out because its priority comes from seqSettings, through
    // SetSequencerPriority.
    if (player && player != keptSequencer)
        player->SetPriority(index);
}

// Reaches the kept sequencer even when it is idle or another player is current. LCD drawing is
// held while the settings change.
void ZrMediaPlayer::PushSequencerSettings(bool withPorts) {
    // The current player when it is the sequencer is the kept one.
    ZrMidiSequencer* sequencer = keptSequencer;
    if (!sequencer)
        return;
    if (lcd)
        lcd->Thread()->PauseDrawing();
    sequencer->ApplySettings(&seqSettings, withPorts ? &midiOut : nullptr);
    if (lcd)
        lcd->Thread()->ResumeDrawing();
}

void ZrMediaPlayer::SetSequencerPriority(int32_t index) {
    if (static_cast<uint32_t>(index) > 6)
        return;
    seqSettings.priority = index;
    PushSequencerSettings(true);
}

void ZrMediaPlayer::SetGsMapMode(int32_t mode) {
    seqSettings.mapMode = mode;
    // When the sequencer is not current, the mode is only stored; the next Play or MIDI open
    // applies it.
    if (IsSequencerPlaying())
        keptSequencer->ApplySettings(&seqSettings, nullptr);
}

// Takes effect with the next ApplySettings, for example the one in Play.
void ZrMediaPlayer::SetPortMode(int32_t mode) {
    seqSettings.portMode = mode;
}

// Either pointer may be null to leave that part alone. The port mode is not copied from seq; it
// changes only through SetPortMode here.
void ZrMediaPlayer::SetMidiSettings(const ZrSeqSettings* seq, const ZrMidiOutSettings* ports) {
    if (seq) {
        seqSettings.priority = seq->priority;
        seqSettings.mapMode = seq->mapMode;
    }
    if (ports)
        midiOut.Assign(ports);
    PushSequencerSettings(true);
}

void ZrMediaPlayer::SetDeviceRecord(const ZrDeviceRecord& record) {
    // An equal record returns early, so MakeCurrent runs only on a real change. The running player
    // is not touched.
    if (device.Compare(record) == 0)
        return;
    device = record;
    device.MakeCurrent();
}

void ZrMediaPlayer::SetAnalyzerEnabled(bool on) {
    analyserOn = on ? 1 : 0;
    if (status && status->analyser)
        status->analyser->SetEnabled(on);
}

bool ZrMediaPlayer::CanChangeVolume() const {
    if (player)
        return player->IsVolumeChangeable();
    // With no player, the answer follows notMidi, which starts at 1 (false) and which CoreOpen
    // sets to 0 for a MIDI song.
    return notMidi == 0;
}

void ZrMediaPlayer::SetMinimized(bool flag) {
    minimized = flag ? 1 : 0;
    ZrMciWindowVisible = flag ? 0 : 1;
    ZrSetPlayerMinimized(flag);
    if (ZrMciPlayer* plugin = dynamic_cast<ZrMciPlayer*>(player))
        plugin->SetPluginVisible(!flag);
}

bool ZrMediaPlayer::IsSequencerPlaying() const {
    // The null test matters: with neither a player nor a kept sequencer, the two null pointers
    // would compare equal.
    return player && player == keptSequencer;
}
