#include "app/play_control.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/files/file_queries.h"
#include "base/text/zr_string.h"
#include "base/threads/zr_random.h"
#include "playback/media_player.h"

namespace {

constexpr uint32_t MonitorMs = 50;
// Once decoding reached the song's end the monitor looks more often.
constexpr uint32_t MonitorEndMs = 25;
// The pre-opened song is handed over when less than this remains to be heard.
constexpr uint32_t HandOverMs = 1000;
constexpr int MaxTries = 16;

bool IsCdPath(const ZrFileName& item) {
    return item.full && ZrStrStrI(item.full, L"::AudioCD::") != nullptr;
}

}  // namespace

// The clock of the guard against play requests right after an open.
DWORD (*zrOpenGuardTicks)() = GetTickCount;

bool ZrPlayControlHost::ItemExists(const ZrFileName& item) {
    return ZrFileExists(item.container);
}
void ZrPlayControlHost::OnOpenStarting() {}
void ZrPlayControlHost::OnLoading(const ZrFileName&) {}
void ZrPlayControlHost::OnOpenFinished() {}
void ZrPlayControlHost::OnStartStarting() {}
void ZrPlayControlHost::OnStartFinished() {}
void ZrPlayControlHost::OnPreOpenStarting() {}
void ZrPlayControlHost::OnPreOpenFinished() {}
void ZrPlayControlHost::ShowPosition(uint32_t) {}
void ZrPlayControlHost::OnFileNotFound(const ZrFileName&, bool) {}
void ZrPlayControlHost::OnOpenFailed(const ZrFileName&, bool) {}
void ZrPlayControlHost::OnOpened(const ZrFileName&) {}
void ZrPlayControlHost::OnPlayStarted() {}
void ZrPlayControlHost::OnPlaybackStopped() {}

ZrPlayControl::ZrPlayControl(ZrMediaPlayer* mediaPlayer, ZrPlayControlHost* owner)
    : controller(mediaPlayer), host(owner) {}

void ZrPlayControl::StopMonitor() {
    host->StopTimers();
    monitorPeriod = 0;
    monitorArmed = false;
}

bool ZrPlayControl::OpenEntry(const ZrFileName& item, bool reportErrors, bool play,
                              bool singlePlay) {
    if (busy)
        return false;
    // The entries passed over on the way to a pre-opened song handed over
    // now; whatever else the pre-open passed over is the advance's again.
    const std::vector<ZrFileName> passed = std::exchange(handOverPassed, {});
    passedOver.clear();
    // A song that waited to be heard is shown before another one opens.
    ShowHeardSong(true);
    busy = true;
    host->OnOpenStarting();
    if (!IsCdPath(item) && !host->ItemExists(item)) {
        MarkPassed(passed);
        host->OnFileNotFound(item, reportErrors);
        busy = false;
        host->OnOpenFinished();
        return false;
    }
    if (!controller->HasPreOpened() || !item.IsEqual(controller->GetPreOpenedPath()))
        host->OnLoading(item);

    const bool crossFade =
        switchRequest != 0 || settings.crossFade || settings.playMode == ZrPlayModeMedley;
    const bool gapless = switchRequest == 2;
    switchRequest = 0;
    uint8_t handedOver = 0;
    const uint32_t heardLength = controller->GetLength();
    const bool opened = controller->Open(item, nullptr, crossFade, gapless ? &handedOver : nullptr);
    if (!opened)
        host->OnOpenFailed(item, reportErrors);

    StopMonitor();
    // A handed-over song is queued behind the song still heard: the window
    // keeps showing that one until playback reaches the new one.
    const bool waits = opened && handedOver && controller->IsSongChangePending();
    if (opened) {
        settings.singlePlay = singlePlay;
        listEnd = false;
        preOpenGivenUp = false;
    }
    if (waits) {
        songWaiting = true;
        waitingPassed = passed;
        waitingItem = item;
        waitingSinglePlay = singlePlay;
        lengthBefore = heardLength;
    } else if (opened) {
        host->SetCurrentEntry(host->IsInList(item) ? &item : nullptr);
        host->OnOpened(item);
    }
    controller->DropPreOpened();
    busy = false;
    if (!waits) {
        // The host may have renamed the song's entry when it opened.
        const ZrFileName played = opened ? controller->path : item;
        if (host->IsInList(played) && !singlePlay)
            host->MarkPlayed(played);
        MarkPassed(passed);
    }

    if (opened && play) {
        if (settings.singlePlay || settings.singleRepeat || settings.playMode != ZrPlayModeMedley) {
            medleyStart = 0;
            StartPlayback(-1, handedOver != 0);
        } else {
            const int32_t length = static_cast<int32_t>(controller->GetLength());
            const int32_t tail = settings.medleyTimeMs / 2 + settings.fadeOut;
            int32_t start =
                static_cast<int32_t>(static_cast<int64_t>(ZrRandomRange(0, 80)) * length / 100);
            if (start + tail >= length)
                start = length > tail ? length - tail : 0;
            medleyStart = start;
            PlayFrom(start, settings.fadeIn);
        }
    }
    lastOpen = zrOpenGuardTicks();
    openedOnce = true;
    host->OnOpenFinished();
    return opened;
}

bool ZrPlayControl::ShowHeardSong(bool force) {
    if (!songWaiting)
        return true;
    if (!force && controller->IsSongChangePending())
        return false;
    songWaiting = false;
    const ZrFileName item = waitingItem;
    waitingItem = ZrFileName();
    host->SetCurrentEntry(host->IsInList(item) ? &item : nullptr);
    host->OnOpened(item);
    // The host may have renamed the song's entry when it showed it.
    const ZrFileName played = controller->path;
    if (host->IsInList(played) && !waitingSinglePlay)
        host->MarkPlayed(played);
    MarkPassed(std::exchange(waitingPassed, {}));
    return true;
}

void ZrPlayControl::MarkPassed(const std::vector<ZrFileName>& entries) {
    for (const ZrFileName& entry : entries)
        host->MarkPlayed(entry);
}

uint32_t ZrPlayControl::ShownLength() const {
    return songWaiting ? lengthBefore : controller->GetLength();
}

bool ZrPlayControl::OpenedWithin(uint32_t ms) const {
    return openedOnce && zrOpenGuardTicks() - lastOpen < ms;
}

bool ZrPlayControl::StartPlayback(int32_t fadeInMs, bool alreadyPlaying) {
    fadingToStop = false;
    if (!controller->IsOpen()) {
        StopPlayback();
        return false;
    }
    if (busy)
        return false;
    host->ShowPosition(alreadyPlaying ? controller->GetPosition() : 0);
    host->OnStartStarting();
    busy = true;
    const bool started = alreadyPlaying || controller->Play(0, false, fadeInMs);
    busy = false;
    if (!started) {
        StopPlayback();
        host->OnStartFinished();
        return false;
    }
    controller->SetEndWait(!settings.singlePlay || settings.singleRepeat);
    StartMonitor();
    host->OnPlayStarted();
    host->OnStartFinished();
    return true;
}

void ZrPlayControl::PlayFrom(int32_t positionMs, int32_t fadeInMs) {
    if (busy || !controller->IsOpen())
        return;
    controller->PlayFrom(positionMs, fadeInMs);
    host->OnPlayStarted();
    StartMonitor();
}

void ZrPlayControl::TogglePause() {
    if (busy)
        return;
    const int state = controller->GetState();
    if (state == 1 || state == 4) {
        if (controller->Pause()) {
            UpdatePosition();
            StopMonitor();
        }
    } else if (state == 2) {
        controller->Resume();
        StartMonitor();
    } else {
        StopPlayback();
    }
}

void ZrPlayControl::StopPlayback() {
    if (busy)
        return;
    ShowHeardSong(true);
    StopMonitor();
    controller->Stop();
    host->ShowPosition(0);
    host->OnPlaybackStopped();
}

void ZrPlayControl::FadeToStop(int32_t fadeMs) {
    if (fadeMs <= 0) {
        // Stopped here, the monitor does not take the stop for the song's end.
        StopPlayback();
        return;
    }
    const int state = controller->GetState();
    // Nothing heard, nothing to fade: the stop it asks for is already there,
    // and a flag left set would stop the next song started at its end.
    if (state != 1 && state != 2 && state != 4)
        return;
    const bool paused = state == 2;
    if (paused)
        controller->Resume();
    controller->FadeOut(0, fadeMs);
    fadingToStop = true;
    // A pause stopped the monitor: the fade's position shows, and its end
    // stops playback.
    if (paused)
        StartMonitor();
}

void ZrPlayControl::StartMonitor() {
    monitorPeriod = MonitorMs;
    host->StartMonitorTimer(MonitorMs);
}

uint32_t ZrPlayControl::UpdatePosition() {
    const uint32_t position = controller->GetPosition();
    host->ShowPosition(position);
    return position;
}

void ZrPlayControl::PlayMonitorTick() {
    if (monitorArmed || busy)
        return;
    const int state = controller->GetState();
    if (state == 3 || state == 0) {
        ShowHeardSong(true);
        StopMonitor();
        if (state == 3)
            host->PostAdvance(ZrAdvanceSongEnded);
        else
            StopPlayback();
        return;
    }
    monitorArmed = true;
    if (!ShowHeardSong(false)) {
        // The song before is still heard: its position shows, and nothing
        // moves on from a position and a length of two songs.
        UpdatePosition();
        if (monitorPeriod != MonitorEndMs) {
            monitorPeriod = MonitorEndMs;
            host->StartMonitorTimer(MonitorEndMs);
        }
        monitorArmed = false;
        return;
    }
    const int32_t position = static_cast<int32_t>(UpdatePosition());
    const int32_t length = static_cast<int32_t>(controller->GetLength());

    if (settings.singlePlay || settings.playMode == ZrPlayModeSingle) {
        uint32_t remaining = 0;
        if (controller->IsDecodeFinished(&remaining))
            controller->SetEndWait(false);
        monitorArmed = false;
        return;
    }
    if (!settings.singleRepeat) {
        if (settings.playMode == ZrPlayModeMedley) {
            const int32_t played = std::max(position - medleyStart, 0);
            if ((played > settings.medleyTimeMs || position + settings.fadeOut >= length) &&
                host->ListCount() > 0) {
                switchRequest = 1;
                StopMonitor();
                host->PostAdvance(ZrAdvanceCrossFade);
                monitorArmed = false;
                return;
            }
        } else if (settings.crossFade2) {
            if (settings.continuous < length && position + settings.continuous >= length &&
                host->ListCount() > 0 && switchRequest == 0) {
                switchRequest = 1;
                host->PostAdvance(ZrAdvanceCrossFade);
                monitorArmed = false;
                return;
            }
        }
    }

    uint32_t remaining = 0;
    if (!controller->IsDecodeFinished(&remaining)) {
        monitorArmed = false;
        return;
    }
    if (monitorPeriod != MonitorEndMs) {
        monitorPeriod = MonitorEndMs;
        host->StartMonitorTimer(MonitorEndMs);
    }
    // Once the list's end is known nothing is pre-opened again: the song
    // drains and its end stops playback.
    if (!controller->HasPreOpened() && !listEnd && !preOpenGivenUp)
        host->SendAdvance(ZrAdvancePreOpen);
    const bool gapless = controller->CanPlayGapless();
    if (remaining < HandOverMs && gapless && switchRequest == 0) {
        switchRequest = 2;
        host->PostAdvance(ZrAdvanceGapless);
    }
    // No hand-over will come (another format, nothing pre-opened): the play
    // thread need not wait for one at the end of the data.
    if (!gapless && controller->GetState() == 1)
        controller->SetEndWait(false);
    monitorArmed = false;
}

void ZrPlayControl::OnAdvance(int reason) {
    // An open resets the request: a switch posted for the song before one
    // the user opened meanwhile is no longer wanted.
    if ((reason == ZrAdvanceCrossFade || reason == ZrAdvanceGapless) && switchRequest == 0)
        return;
    if (fadingToStop) {
        StopPlayback();
        fadingToStop = false;
        return;
    }
    if (settings.singleRepeat) {
        if (!controller->IsOpen()) {
            StopPlayback();
            return;
        }
        StartPlayback(-1, false);
        return;
    }
    if (settings.singlePlay || settings.playMode == ZrPlayModeSingle || listEnd) {
        controller->SetEndWait(false);
        StopPlayback();
        return;
    }
    if (busy)
        return;

    ZrFileName candidate;
    int tries = 1;
    if (reason == ZrAdvanceGapless) {
        candidate = controller->GetPreOpenedPath();
        // The entries passed over on the way are passed when the list
        // reaches the pre-opened song (when it is heard).
        handOverPassed = std::exchange(passedOver, {});
    } else {
        tries = std::min(host->ListCount(), MaxTries);
        if (!host->NextEntry(&candidate)) {
            if (!settings.repeat) {
                controller->SetEndWait(false);
                if (controller->GetState() == 3)
                    StopPlayback();
                return;
            }
            bool found = false;
            // A new round clears the marks when the list moves on to it, not
            // while the last song of this one is still heard.
            if (settings.skipPlayDone && reason == ZrAdvancePreOpen) {
                preOpenGivenUp = true;
                return;
            }
            if (settings.skipPlayDone) {
                host->ClearPlayedMarks();
                found = host->NextEntry(&candidate);
            }
            if (!found && !host->FirstEntry(&candidate)) {
                controller->SetEndWait(false);
                // An empty list: while only the next song was looked for,
                // the current one still sounds and its end stops playback.
                if (reason != ZrAdvancePreOpen)
                    StopPlayback();
                return;
            }
        }
    }
    TryEntries(candidate, tries, reason);
}

void ZrPlayControl::PreOpenAhead(ZrFileName candidate, int tries) {
    std::vector<ZrFileName> passed;
    for (int tried = 1;; ++tried) {
        if (IsCdPath(candidate) || host->ItemExists(candidate)) {
            host->OnPreOpenStarting();
            const bool done = controller->PreOpenNext(candidate);
            host->OnPreOpenFinished();
            if (done) {
                passedOver = std::move(passed);
                return;
            }
        }
        passed.push_back(candidate);
        if (tried >= tries || !host->NextEntryAfter(candidate, &candidate))
            break;
    }
    // Nothing opens ahead: the song plays to its end, and the list moves on
    // from there (marking what it passes over, or ending).
    preOpenGivenUp = true;
}

void ZrPlayControl::TryEntries(ZrFileName candidate, int tries, int reason) {
    if (reason == ZrAdvancePreOpen) {
        PreOpenAhead(candidate, tries);
        return;
    }
    for (int tried = 1;; ++tried) {
        const bool exists = IsCdPath(candidate) || host->ItemExists(candidate);
        if (exists && OpenEntry(candidate, false, true, false))
            return;
        host->MarkPlayed(candidate);
        if (busy)
            return;
        host->SetCurrentEntry(&candidate);
        if (tried >= tries || !host->NextEntry(&candidate))
            break;
    }
    // No playable entry left.
    host->SetCurrentEntry(nullptr);
    listEnd = true;
    controller->SetEndWait(false);
    StopPlayback();
}
