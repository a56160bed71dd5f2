#include "playback/audio_tap_lock.h"

namespace {

struct AudioTapLock {
    AudioTapLock() { InitializeCriticalSection(&section); }
    ~AudioTapLock() { DeleteCriticalSection(&section); }
    CRITICAL_SECTION section;
};

}  // namespace

CRITICAL_SECTION* ZrAudioTapLock() {
    // Made on first use (thread-safe), so analysers work before and after the
    // plug-in system's start-up alike.
    static AudioTapLock lock;
    return &lock.section;
}
