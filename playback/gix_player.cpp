/*
 * Plays a song by handing its decode contexts to a play thread and serving that thread's requests
 * for sound. QueueNextSong takes the contexts, SelectSong picks the song and derives its length
 * and formats, and Play restarts the thread or creates one; SeekFrames and RenderMixed then
 * present both contexts as one stream. Settings stay in fields as well as going to a live thread,
 * so that Play can give them to a new one. The status block borrows the event list of a MIDI song
 * from its context, which is why replaced contexts wait in heardSongs until BindHeardSong has
 * moved the pointers.
 */
#include "playback/gix_player.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "media/media_info.h"
#include "midi/midi_data.h"
#include "playback/decode_context.h"
#include "playback/play_thread.h"
#include "playback/status_mapping.h"

namespace {
std::atomic<uint8_t> playerMinimized{0};
}

void ZrSetPlayerMinimized(bool minimized) {
    playerMinimized = minimized ? 1 : 0;
}

bool ZrIsPlayerMinimized() {
    return playerMinimized != 0;
}

ZrGixPlayer::ZrGixPlayer() : ZrPlayer(true) {
    volumeChangeable = 1;
}

ZrGixPlayer::~ZrGixPlayer() {
    // The thread renders from the contexts through this object, so it has to be gone before they
    // are deleted.
    Stop();
    DropContexts();
    free(mixScratch);
}

// The status block may point into a context's MIDI data, so its events are cleared before the
// contexts are deleted. Callers stop the thread first, since nothing here keeps it from rendering.
void ZrGixPlayer::DropContexts() {
    status.ClearEvents();
    eventsPending = false;
    DropHeardSongs();
    delete main;
    delete second;
    main = nullptr;
    second = nullptr;
    status.SetMapping(nullptr);
    status.fileType = 255;
    playLength = 0;
    opened = 0;
    currentSong = 0;
    memset(&selected, 0, sizeof(selected));
    memset(&output, 0, sizeof(output));
}

// Loads nothing and reports 0: a song arrives as ready contexts through QueueNextSong.
int ZrGixPlayer::Open(IGixFile*, IGixFolder*) {
    return 0;
}

void ZrGixPlayer::Close() {
    Stop();
    DropContexts();
}

// Length in milliseconds, taken from the range, else the MIDI data, else the play end. Range and
// play end count 100 ns units, and adding 5000 rounds to the nearest millisecond: 12345678 becomes
// 1235. UINT64_MAX means an open end and is tested before the addition, which would overflow; the
// resulting -1 is replaced by default lengths in SelectSong.
int32_t ZrGixPlayer::ComputePlayLength() const {
    if (!main)
        return 0;
    if (main->HasRangeEnd())
        return static_cast<int32_t>((main->GetRangeEnd() - main->GetRangeStart() + 5000) / 10000);
    if (main->GetMidiData())
        return main->GetMidiData()->total;
    const uint64_t end = main->GetPlayEnd();
    if (end == UINT64_MAX)
        return -1;
    return static_cast<int32_t>(std::min<uint64_t>((end + 5000) / 10000, INT32_MAX));
}

void ZrGixPlayer::TakeSongFields() {
    currentSong = main->GetCurrentSong();
    selected = main->GetSoundInfo();
    output = main->GetOutputInfo();
}

bool ZrGixPlayer::CanQueueNextSong() const {
    return !thread || thread->IsDecodeEnded();
}

// Owns both contexts from the call on, whatever it returns, so the caller must not touch them
// after a false. The same pointer may be passed twice, hence the comparison before the first
// delete.
bool ZrGixPlayer::QueueNextSong(ZrDecodeContext* nextMain, ZrDecodeContext* nextSecond) {
    if (thread && !thread->IsDecodeEnded()) {
        if (nextSecond != nextMain)
            delete nextSecond;
        delete nextMain;
        return false;
    }
    // The song before goes only once nothing points at its event list.
    ZrDecodeContext* oldMain = main != nextMain ? main : nullptr;
    ZrDecodeContext* oldSecond = second != nextSecond ? second : nullptr;
    main = nextMain;
    second = nextSecond;
    // Without a new main context the event list is cleared before the deletes, since the old
    // context may own it.
    if (!main) {
        status.ClearEvents();
        eventsPending = false;
        delete oldMain;
        delete oldSecond;
        return false;
    }
    TakeSongFields();
    playLength = ComputePlayLength();

    // Behind a song still heard, the status block follows that song's event
    // list until the next one is heard; the song before stays until then.
    const bool behind = thread != nullptr;
    if (behind) {
        if (oldMain)
            heardSongs.push_back(oldMain);
        if (oldSecond)
            heardSongs.push_back(oldSecond);
        // heardSongs owns these contexts now; nulling the pointers keeps the deletes at the end
        // from freeing them.
        oldMain = nullptr;
        oldSecond = nullptr;
        eventsPending = true;
    }
    EnterCriticalSection(&status.lock);
    if (ZrMidiData* midi = main->GetMidiData()) {
        // As the sequencer fills it: the displays take the module's look and
        // the second port from here, whichever player plays the song.
        status.fileType = midi->FileType();
        const ZrMidiModuleInfo& facts = main->GetMidiInfo().moduleInfo;
        static_assert(sizeof(facts) == sizeof(status.midiInfo));
        memcpy(status.midiInfo, &facts, sizeof(status.midiInfo));
    } else {
        status.fileType = main->GetFileType();
        memset(status.midiInfo, 0, sizeof(status.midiInfo));
    }
    if (!behind)
        PointStatusAtEvents();
    LeaveCriticalSection(&status.lock);
    if (!thread) {
        status.SetMapping(main->GetStatusMapping());
        status.SetState(3);
    } else if (ZrStatusMapping* mapping = main->GetStatusMapping()) {
        // The output chain moves the status block to it when the track is heard.
        mapping->WriteState(1);
    }
    delete oldMain;
    delete oldSecond;
    return true;
}

void ZrGixPlayer::PointStatusAtEvents() {
    if (ZrMidiData* midi = main ? main->GetMidiData() : nullptr) {
        status.loopEnd = static_cast<uint32_t>(midi->end);
        status.events = midi->Events();
        status.eventCount = static_cast<int32_t>(midi->EventCount());
        status.loopIndex = midi->LoopIndex();
    } else {
        status.events = nullptr;
        status.eventCount = 0;
        status.loopIndex = -1;
    }
    // An index into the old list means nothing in the new one, so the display starts again from
    // the first event.
    status.eventIndex = 0;
    status.lyricEvents = nullptr;
    status.lyricCount = 0;
}

void ZrGixPlayer::BindHeardSong() {
    // A repeated call does nothing, so eventIndex is not set back to 0 in the middle of a song.
    if (!eventsPending)
        return;
    EnterCriticalSection(&status.lock);
    PointStatusAtEvents();
    LeaveCriticalSection(&status.lock);
    eventsPending = false;
}

void ZrGixPlayer::DropHeardSongs() {
    for (ZrDecodeContext* song : heardSongs)
        delete song;
    heardSongs.clear();
}

// Returns number on success and 0 when there is no main context, decoding is still under way or
// the main context cannot select the song. A failure of the second context is not fatal: it is
// dropped and the main one plays alone.
uint32_t ZrGixPlayer::SelectSong(uint32_t number, ZrMediaInfo* info) {
    if (!main)
        return 0;
    if (thread && !thread->IsDecodeEnded())
        return 0;
    if (main->SelectSong(number, info) != number) {
        opened = 0;
        return 0;
    }
    if (second) {
        // RenderMixed adds the two streams sample by sample, which makes sense only when rate,
        // channels and sample kind agree.
        const GixSoundInfo& a = main->GetOutputInfo();
        if (second->SelectSong(number, nullptr) != number ||
            second->GetOutputInfo().sampleRate != a.sampleRate ||
            second->GetOutputInfo().channels != a.channels ||
            second->GetOutputInfo().sampleKind != a.sampleKind) {
            delete second;
            second = nullptr;
        }
    }
    TakeSongFields();
    playLength = ComputePlayLength();
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    // An open-ended song gets the default length plus the default fade-out. With a loopLength of
    // -1 the fade is added to the known length: a fadeOutLength of 50000000 adds 5000 ms, and -1
    // there means the default fade-out.
    if (playLength == -1) {
        playLength = limits.DefaultFadeOut + limits.DefaultLengthMS;
    } else if (selected.loopLength == -1) {
        playLength += selected.fadeOutLength != -1
                          ? static_cast<int32_t>(selected.fadeOutLength / 10000)
                          : limits.DefaultFadeOut;
    }
    opened = selected.sampleRate != 0 ? 1 : 0;
    volumeChangeable = selected.sampleKind == GixSamplePcm ? 1 : 0;
    if (thread) {
        // Gapless: the play thread goes on with the new song.
        main->Rewind(false);
        if (second)
            second->Rewind(false);
        // Both contexts are rewound before this call, so the thread finds the new song at its
        // start.
        thread->NewTrack(output, main->GetStatusMapping());
    }
    return number;
}

// A live thread is started again first; if that fails, it is replaced and one new thread is tried.
// With no thread, or a terminated one, up to two new threads are tried. False means that none
// started, and thread is then null.
bool ZrGixPlayer::Play(uint32_t startMs, uint32_t fadeInMs, uint32_t waitMs) {
    if (!main || IsAnyContextDead())
        return false;
    // The song played from here is the current one, whatever was still heard.
    BindHeardSong();
    int attempts = 2;
    if (thread && !thread->IsTerminated()) {
        thread->SetGain(gain);
        status.SetState(1);
        if (thread->Start(startMs, speed, static_cast<int32_t>(fadeInMs)))
            return true;
        // Its run had ended by itself: a new thread plays, once.
        attempts = 1;
    }
    delete thread;
    thread = nullptr;
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        status.SetPosition(startMs);
        main->Rewind(false);
        if (second)
            second->Rewind(false);
        thread =
            new ZrPlayThread(this, static_cast<int32_t>(fadeInMs), limits.DefaultFadeOut, waitMs);
        // The setters reach only a thread that exists at the time, so a new one has to be given
        // the stored values before it starts.
        thread->SetEcho(echoDelay, echoFeedback);
        thread->SetSpeed(speed);
        SetLoop(loop != 0);
        thread->SetVolume(volume);
        thread->SetPriority(static_cast<unsigned>(priority));
        thread->SetMmcss(mmcssTask, mmcssPriority);
        thread->SetGain(gain);
        status.SetState(1);
        if (thread->Start(startMs, speed, static_cast<int32_t>(fadeInMs)))
            return true;
        delete thread;
        thread = nullptr;
    }
    return false;
}

void ZrGixPlayer::Stop() {
    if (!thread)
        return;
    thread->Stop();
    delete thread;
    thread = nullptr;
    // The display was reset before the stop: the songs before may go.
    BindHeardSong();
    // Binding comes before this, as the status block may still point into one of these songs.
    DropHeardSongs();
    status.SetPosition(0);
    status.SetState(3);
}

bool ZrGixPlayer::Pause() {
    if (thread)
        thread->Pause();
    status.MirrorState();
    return true;
}

bool ZrGixPlayer::Resume() {
    if (thread)
        thread->Resume();
    status.MirrorState();
    return true;
}

uint32_t ZrGixPlayer::GetPosition() {
    return thread ? thread->GetPosition() : 0;
}

int ZrGixPlayer::GetState() {
    // Read before MirrorState runs, so the caller gets the state as it was before that call.
    const int32_t state = status.state;
    status.MirrorState();
    return state;
}

void ZrGixPlayer::FadeOut(int32_t delayMs, int32_t durationMs) {
    if (thread)
        thread->FadeOut(delayMs, durationMs);
}

void ZrGixPlayer::SetLoop(bool on) {
    loop = on ? 1 : 0;
    if (main)
        main->SetLoopForever(on);
    // The second context loops only when the main one has a loop; otherwise it would go on alone
    // after the main one had ended.
    if (second)
        second->SetLoopForever(
            main && main->GetSoundInfo().loopLength != 0 && main->HasLoop() ? on : false);
}

void ZrGixPlayer::SetPriority(int index) {
    ZrPlayer::SetPriority(index);
    if (thread)
        thread->SetPriority(static_cast<unsigned>(priority));
}

void ZrGixPlayer::SetSpeed(int percent) {
    // Zero is ignored here and the last speed stays, whereas SetVolume accepts 0.
    if (percent <= 0)
        return;
    speed = percent;
    if (thread)
        thread->SetSpeed(percent);
}

void ZrGixPlayer::SetVolume(int percent) {
    if (percent < 0)
        return;
    volume = percent;
    if (thread)
        thread->SetVolume(percent);
}

int32_t ZrGixPlayer::SetTiming(int64_t length, int64_t loopTime, int64_t fade, int32_t count) {
    if (!main) {
        playLength = 0;
        return 0;
    }
    playLength = main->SetTiming(length, loopTime, fade, count);
    if (second) {
        ZrMidiData* midi = main->GetMidiData();
        // For a looping MIDI song, open values (-1) are filled in from the main context's MIDI
        // data, so that the second context follows the same length and loop instead of its own.
        // Milliseconds become 100 ns units: 180000 ms is 1800000000.
        if (midi && midi->loopLength != 0) {
            if (length == -1)
                length = static_cast<int64_t>(midi->length) * 10000;
            if (loopTime == -1)
                loopTime = static_cast<int64_t>(midi->loopLength) * 10000;
        }
        second->SetTiming(length, loopTime, fade, count);
    }
    return playLength;
}

void ZrGixPlayer::SetEndPadding(int32_t ms) {
    endPadding = ms;
    if (main)
        main->SetEndPadding(ms);
    if (second)
        second->SetEndPadding(ms);
}

void ZrGixPlayer::GetVideoSize(int32_t* width, int32_t* height) {
    if (width)
        *width = static_cast<int32_t>(selected.videoWidth);
    if (height)
        *height = static_cast<int32_t>(selected.videoHeight);
}

void ZrGixPlayer::SetEcho(int32_t delayMs, int32_t feedback) {
    echoDelay = delayMs;
    echoFeedback = feedback;
    if (thread)
        thread->SetEcho(delayMs, feedback);
}

void ZrGixPlayer::SetGain(double factor) {
    gain = factor;
    if (thread)
        thread->SetGain(factor);
}

void ZrGixPlayer::SetMmcss(int32_t task, int32_t priorityValue) {
    mmcssTask = task;
    mmcssPriority = priorityValue;
    if (thread)
        thread->SetMmcss(task, priorityValue);
}

bool ZrGixPlayer::IsDecodeFinished(uint32_t* ms) {
    if (loop || !thread)
        return false;
    return thread->IsDecodeFinished(ms);
}

ZrDecGix* ZrGixPlayer::GetDecoderGix(int index) const {
    const ZrDecodeContext* context = index == 0 ? main : index == 1 ? second : nullptr;
    return context ? context->GetRecord() : nullptr;
}

bool ZrGixPlayer::IsAnyContextDead() const {
    return (main && main->IsDead()) || (second && second->IsDead());
}

// Returns the frame at which the stream now stands, which may lie before target. Two contexts are
// not sought separately, which could set them apart: they stay where they are or both go back to
// 0. At frame 48000, a target of 96000 returns 48000, while a target of 24000, or 48000 itself,
// rewinds both and returns 0.
int64_t ZrGixPlayer::SeekFrames(int64_t target, bool force) {
    if (!main)
        return 0;
    int64_t frames;
    if (second) {
        const int64_t at = main->GetPosition() - main->GetRangeStartFrames();
        if (at >= target) {
            main->Rewind(force);
            second->Rewind(force);
            frames = 0;
        } else {
            frames = at < 0 ? 0 : at;
        }
    } else {
        frames = main->Seek(target, force);
    }
    return frames;
}

// destination must hold frames * 2 samples, as both streams are mixed in stereo. The shorter one
// is padded with silence and the longer count is returned: with 600 main frames and 1000 from the
// second, the result is 1000 and the last 400 carry the second alone.
uint32_t ZrGixPlayer::RenderMixed(double* destination, uint32_t frames, uint32_t* silence) {
    if (!main)
        return 0;
    uint32_t got = main->Render(destination, frames, silence);
    if (!second)
        return got;
    const size_t samples = static_cast<size_t>(frames) * 2;
    if (got < frames)
        std::fill(destination + static_cast<size_t>(got) * 2, destination + samples, 0.0);
    if (mixCapacity < frames) {
        // When this fails, the old block and mixCapacity stay valid and the main sound goes out
        // unmixed; a later call tries again.
        double* grown = static_cast<double*>(realloc(mixScratch, samples * sizeof(double)));
        if (!grown)
            return got;
        mixScratch = grown;
        mixCapacity = frames;
    }
    uint32_t secondSilence = 0;
    const uint32_t other = second->Render(mixScratch, frames, &secondSilence);
    std::fill(mixScratch + static_cast<size_t>(other) * 2, mixScratch + samples, 0.0);
    for (size_t i = 0; i < samples; ++i)
        destination[i] += mixScratch[i];
    if (silence)
        *silence = secondSilence;
    return std::max(got, other);
}
