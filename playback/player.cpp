#include "playback/player.h"

#include <windows.h>

ZrPlayer::ZrPlayer(bool /*analyserOn*/) {
    status.state = 3;
}

ZrPlayer::~ZrPlayer() = default;

void ZrPlayer::SetPriority(int index) {
    priority = index < 0 ? 0 : index > 6 ? 6 : index;
}

void ZrPlayer::SetSpeed(int) {}

void ZrPlayer::SetVolume(int) {}

int32_t ZrPlayer::SetTiming(int64_t, int64_t, int64_t, int32_t) {
    return playLength;
}

void ZrPlayer::SetEndPadding(int32_t ms) {
    endPadding = ms;
}

void ZrPlayer::GetVideoSize(int32_t* width, int32_t*) {
    if (width)
        *width = 0;
}

void ZrPlayer::LockLink() {
    for (;;) {
        if (InterlockedIncrement(&linkLock) == 0)
            return;
        InterlockedDecrement(&linkLock);
        Sleep(0);
    }
}

void ZrPlayer::UnlockLink() {
    InterlockedDecrement(&linkLock);
}

void ZrPlayer::SetLinkedPlayer(ZrPlayer* player) {
    LockLink();
    linked = player;
    UnlockLink();
}

bool ZrPlayer::IsLinkedPlayerReady() {
    LockLink();
    bool ready = !linked || linked->status.fadeOutRunning;
    UnlockLink();
    return ready;
}
