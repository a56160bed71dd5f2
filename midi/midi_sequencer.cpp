/*
 * Loads a song, shares it with a playback thread through the status block, and keeps the playback
 * settings that outlive that thread. Open fills status from the loaded song, and Play creates the
 * thread when there is none and starts it. Most setters store their value here and also pass it to
 * an existing thread, so that CreateThread can hand the same values to a later one. The thread
 * works on the status given to it, so playback has to stop before the song behind status is freed.
 */
#include "midi/midi_sequencer.h"

#include <cstring>

#include "base/text/zr_string.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"

ZrMidiSequencer::ZrMidiSequencer() : ZrPlayer(false) {
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    fade = limits.DefaultFadeOut;
    loopCount = limits.DefaultLoopCount;
    volumeChangeable = 1;
}

// The thread goes first because it holds pointers to this object and its status. Close deletes it
// again, which does nothing once the pointer is null.
ZrMidiSequencer::~ZrMidiSequencer() {
    DeleteThread();
    Close();
}

void ZrMidiSequencer::DeleteThread() {
    delete thread;
    thread = nullptr;
}

// Brings a new thread up to the values stored while none existed. The loop count is not set here;
// Play does that through SetLoop.
void ZrMidiSequencer::CreateThread() {
    if (thread)
        return;
    thread = new ZrSeqThread(this, &status, seqSettings, outSettings);
    thread->SetSpeed(speed);
    thread->SetVolume(volume);
    thread->keepRealTime = keepRealTime;
    thread->fadeTime = fade;
    thread->endPadding = endPadding;
}

int ZrMidiSequencer::Open(IGixFile* newFile, IGixFolder* newFolder) {
    Stop();
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    file = nullptr;
    folder = nullptr;
    info.Clear();
    // The song is loaded into a fresh object, so a failed load can be dropped without touching the
    // one in data.
    auto* loaded = new ZrMidiData();
    if (!loaded->Load(newFile, newFolder, &info, seqSettings.portMode, fade, loopCount)) {
        delete loaded;
        info.Clear();
        return 0;
    }
    const ZrMidiParser& parser = loaded->Parser();
    status.length = uint32_t(loaded->length);
    status.fileType = loaded->FileType();
    std::memcpy(status.midiInfo, &loaded->moduleInfo, sizeof(status.midiInfo));
    status.events = loaded->Events();
    status.eventCount = int32_t(loaded->EventCount());
    status.loopIndex = loaded->LoopIndex();
    status.loopEnd = loaded->LoopEnd();
    status.state = 3;
    parser.GetPortFlags(status.portFlags);
    // The old song is freed after status has taken the new event list, so status never points into
    // freed events.
    delete data;
    data = loaded;
    opened = 1;
    file = newFile;
    folder = newFolder;
    // One reference is held on each until the next Open or CloseSong releases it.
    if (file)
        file->AddRef();
    if (folder)
        folder->AddRef();
    playLength = data->total;
    return 1;
}

// Returns 0 when nothing is open; otherwise song number 0 is taken as 1 and other numbers come
// back unchanged.
uint32_t ZrMidiSequencer::SelectSong(uint32_t number, ZrMediaInfo* target) {
    if (!opened)
        return 0;
    if (target) {
        info.CopyTo(target);
        target->SetValue(nullptr, nullptr);
    }
    return number ? number : 1;
}

void ZrMidiSequencer::Close() {
    DeleteThread();
    CloseSong();
}

// Frees the song but keeps the thread object, merely stopped; Close is the variant that deletes it
// too. The fade, loop count and end padding set for this song fall back to their defaults.
void ZrMidiSequencer::CloseSong() {
    Stop();
    SetLinkedPlayer(nullptr);
    status.clockBase = 0;
    status.position = 0;
    // Has to follow Stop, which sets the state to 3 while a song is open.
    status.state = 0;
    // Drops the event pointers before the delete below frees the song.
    status.ClearEvents();
    status.fileType = 255;
    status.SetMapping(nullptr);
    info.Clear();
    playLength = 0;
    opened = 0;
    delete data;
    data = nullptr;
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    fade = limits.DefaultFadeOut;
    loopCount = limits.DefaultLoopCount;
    endPadding = 0;
    if (folder)
        folder->Release();
    if (file)
        file->Release();
    folder = nullptr;
    file = nullptr;
}

bool ZrMidiSequencer::Play(uint32_t startMs, uint32_t fadeInMs, uint32_t waitMs) {
    if (!opened)
        return false;
    status.fadeInRunning = 0;
    status.fadeOutRunning = 0;
    // A start outside the song means the beginning: with a play length of 90000, 95000 becomes 0
    // while 90000 is kept. The signed cast also catches values from 0x80000000 up.
    if (int32_t(startMs) <= 0 || startMs > uint32_t(playLength))
        startMs = 0;
    if (outSettings.PlayerChoice() != 0) {
        DeleteThread();
        return false;
    }
    if (!thread) {
        status.state = 3;
        status.position = 0;
        status.clockBase = 0;
        CreateThread();
    }
    // Wave cues are played only for ".mus" songs, from the song's folder.
    wchar_t name[260] = {};
    if (file)
        file->GetFileName(name, sizeof(name));
    const wchar_t* dot = ZrStrRChr(name, L'.');
    thread->SetWaveFolder(dot && !ZrStrCmpI(dot, L".mus") ? folder : nullptr);
    // Pushes the stored loop flag and count into the thread, which a newly created one has not
    // received yet.
    SetLoop(loop != 0);
    thread->fadeTime = fade;
    if (startMs)
        return thread->StartAt(startMs, int32_t(fadeInMs), int32_t(waitMs));
    return thread->Start(int32_t(fadeInMs), int32_t(waitMs));
}

void ZrMidiSequencer::Stop() {
    if (thread)
        thread->Stop();
    if (opened)
        status.state = 3;
    status.SetPosition(0);
    status.clockBase = 0;
    status.fadeInRunning = 0;
    status.fadeOutRunning = 0;
}

bool ZrMidiSequencer::Pause() {
    return thread ? thread->Pause() : false;
}

bool ZrMidiSequencer::Resume() {
    return thread ? thread->Resume() : false;
}

uint32_t ZrMidiSequencer::GetPosition() {
    return status.position;
}

// Without a thread the state is forced to 3, replacing even the 0 that CloseSong leaves.
int ZrMidiSequencer::GetState() {
    if (!thread) {
        status.state = 3;
        return 3;
    }
    return status.state;
}

void ZrMidiSequencer::FadeOut(int32_t delayMs, int32_t durationMs) {
    if (thread)
        thread->FadeOut(delayMs, durationMs);
}

// The thread gets -1 while looping is on. The member loopCount stays untouched, so switching off
// restores the finite count.
void ZrMidiSequencer::SetLoop(bool on) {
    loop = on ? 1 : 0;
    if (thread)
        thread->loopCount = on ? -1 : loopCount;
}

void ZrMidiSequencer::SetSpeed(int percent) {
    if (percent < 0)
        return;
    speed = percent;
    if (thread)
        thread->SetSpeed(percent);
}

void ZrMidiSequencer::SetVolume(int percent) {
    if (percent > 100)
        return;
    volume = percent;
    if (thread)
        thread->SetVolume(percent);
    status.volume = percent;
}

// The first two arguments are ignored. A count or fade is taken just when its bit in LoopFlags
// allows it, else the default applies. The fade comes in 100 ns units: 50000000 becomes 5000 ms.
int32_t ZrMidiSequencer::SetTiming(int64_t, int64_t, int64_t fadeGiven, int32_t countGiven) {
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    loopCount = countGiven > 0 && (limits.LoopFlags & 1) ? countGiven : limits.DefaultLoopCount;
    fade = fadeGiven != -1 && (limits.LoopFlags & 2) ? int32_t(fadeGiven / 10000)
                                                     : limits.DefaultFadeOut;
    if (data) {
        playLength = data->length;
        // Each pass after the first adds the part from the loop point to the end. Length 120000,
        // loop time 30000, fade 5000 and count 2 give 120000 + 5000 + 90000 = 215000.
        if (data->LoopIndex() >= 0)
            playLength += fade + (data->length - data->Parser().LoopTime()) * (loopCount - 1);
    }
    if (thread) {
        thread->fadeTime = fade;
        if (!loop)
            thread->loopCount = loopCount;
    }
    return playLength;
}

void ZrMidiSequencer::SetEndPadding(int32_t ms) {
    endPadding = ms;
    if (thread)
        thread->endPadding = ms;
}

// Either pointer may be null to leave that group unchanged. A nonzero PlayerChoice deletes the
// thread, and Play then refuses to start.
void ZrMidiSequencer::ApplySettings(const ZrSeqSettings* seq, const ZrMidiOutSettings* out) {
    if (seq) {
        seqSettings = *seq;
        if (thread)
            thread->ApplySeqSettings(seqSettings);
    }
    if (out) {
        outSettings.Assign(out);
        if (outSettings.PlayerChoice() != 0) {
            DeleteThread();
            outSettings.Offset = 0;
        } else {
            // The thread shares status, so both fields are cleared under its lock.
            EnterCriticalSection(&status.lock);
            status.analyser = nullptr;
            status.SetMapping(nullptr);
            LeaveCriticalSection(&status.lock);
            if (thread)
                thread->ApplyOutSettings(outSettings);
        }
    }
}

void ZrMidiSequencer::SetKeepRealTime(bool on) {
    keepRealTime = on;
    if (thread)
        thread->keepRealTime = on;
}
