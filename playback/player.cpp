/*
 * Supplies the defaults a player kind inherits and guarded access to its linked player. Setter and
 * queries each hold the spin lock briefly, so polling never blocks the controller for long. The
 * lock is not recursive.
 */
#include "playback/player.h"

#include <windows.h>

ZrPlayer::ZrPlayer(bool analyserOn) {
    status.state = 3;
    status.analyser = analyserOn ? &analyser : nullptr;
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

// Free is -1: the first caller reads -1 and leaves 0; a second reads 0, raises it to 1, then
// undoes that.
void ZrPlayer::LockLink() {
    // A value not negative before the increment means another thread holds
    // it: step back and let that thread run.
    while (linkLock.fetch_add(1) >= 0) {
        linkLock.fetch_sub(1);
        Sleep(0);
    }
}

void ZrPlayer::UnlockLink() {
    linkLock.fetch_sub(1);
}

void ZrPlayer::SetLinkedPlayer(ZrPlayer* player) {
    // The queries below dereference the link under this lock, so once this returns none of them
    // still touches the previous player.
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

bool ZrPlayer::HasLinkedPlayer() {
    LockLink();
    const bool set = linked != nullptr;
    UnlockLink();
    return set;
}

uint32_t ZrPlayer::LinkedFadeHeardAt() {
    LockLink();
    const uint32_t at = linked ? linked->status.fadeOutHeardAt.load() : 0;
    UnlockLink();
    return at;
}
