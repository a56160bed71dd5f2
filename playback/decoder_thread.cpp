/*
 * Decodes ahead on a worker thread into a byte ring, so that the reader rarely waits for a
 * plug-in. Request starts the worker, takes what the ring holds and records the shortfall; Wait
 * then fills the rest as the worker signals data. Reset parks the worker and empties the ring
 * before decoding starts again elsewhere. The ring, the counters and the end flag are shared under
 * this object's lock, which is released while rendering, seeking or taking the owner's lock, so
 * the two locks are never nested.
 */
#include "playback/decoder_thread.h"

#include <objbase.h>

#include <algorithm>
#include <cstdlib>

#include "playback/decode_ahead_settings.h"
#include "playback/decode_context.h"
#include "playback/play_source.h"
#include "playback/play_status.h"
#include "playback/play_thread.h"
#include "playback/playback_clock.h"

namespace {
constexpr uint32_t ChunkFrames = 8192;
// Running out of this time fails nothing: Wait nudges the worker and goes on waiting.
constexpr DWORD ReaderTimeoutMs = 5000;
}  // namespace

ZrDecoderThread::ZrDecoderThread(ZrPlayThread* playThread)
    : owner(playThread), wanted(0), delivered(0), destination(nullptr), framesRendered(0), stop(0),
      busy(0), endOfStream(0), urgent(0), aborted(0) {
    InitializeCriticalSection(&lock);
    // All three events are manual-reset: a signal stays up until code here resets it, so one
    // raised before the other side starts waiting is not lost.
    runEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    dataReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

ZrDecoderThread::~ZrDecoderThread() {
    // The worker must have ended before the handles and the lock it uses go away.
    ShutDown();
    CloseHandle(runEvent);
    CloseHandle(wakeEvent);
    CloseHandle(dataReady);
    DeleteCriticalSection(&lock);
}

void ZrDecoderThread::ShutDown() {
    Terminate();
    stop = 1;
    // The worker may be parked on either event, so both are raised before the join.
    SetEvent(runEvent);
    SetEvent(wakeEvent);
    ZrThread::Wait(INFINITE);
}

void ZrDecoderThread::Abort() {
    // The flag goes up before the event, so a reader woken in Wait sees it and returns with what
    // it has. Reset leaves it set.
    aborted = 1;
    SetEvent(dataReady);
}

void ZrDecoderThread::SizeRing() {
    const uint32_t frameSize = owner->frameSize;
    const uint32_t rate = owner->info.sampleRate;
    const uint64_t ahead =
        static_cast<uint64_t>(MulDiv(ZrGetDecodeAheadMs(), static_cast<int>(rate), 1000)) *
        frameSize;
    // The ring holds at least two output blocks, however short the decode-ahead time. For example,
    // 500 ms at 44100 Hz is 22050 frames, or 352800 bytes with 16-byte frames.
    const uint64_t twoBlocks = 2ull * static_cast<uint32_t>(owner->blockFrames) * frameSize;
    EnterCriticalSection(&lock);
    ring.Resize(static_cast<uint32_t>(std::min<uint64_t>(std::max(ahead, twoBlocks), 0x7FFFFFF0)));
    LeaveCriticalSection(&lock);
}

void ZrDecoderThread::ThreadProc() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    while (!terminated) {
        WaitForSingleObject(runEvent, INFINITE);
        if (terminated)
            break;
        busy = 1;
        DecodeLoop();
        busy = 0;
        // Idle again until the next request.
        ResetEvent(runEvent);
    }
    CoUninitialize();
}

void ZrDecoderThread::RefreshPosition() {
    // Must be called without holding this object's lock. A seekCounter of -1 means no seek is
    // running; during one the output is left alone.
    EnterCriticalSection(&owner->lock);
    if (owner->seekCounter.load() == -1 && owner->openOut)
        owner->openOut->GetPosition();
    LeaveCriticalSection(&owner->lock);
}

void ZrDecoderThread::IdleWait(DWORD stepMs) {
    while (!terminated && !stop) {
        if (WaitForSingleObject(wakeEvent, stepMs) == WAIT_OBJECT_0)
            break;
        RefreshPosition();
    }
}

// Entered and left with the lock held, but gives it up in between, so the caller must test the
// ring and flags afresh afterwards.
void ZrDecoderThread::RestartLoop() {
    // Raised from -1 to 0 before the lock is released, which also stops RefreshPosition from
    // touching the output. A value above 0 later shows that another seek overlaps.
    ++owner->seekCounter;
    LeaveCriticalSection(&lock);
    ZrPlaySource* player = owner->player;
    player->SeekFrames(0, false);
    EnterCriticalSection(&owner->lock);
    // Only this restart counted: no seek runs.
    const bool noSeek = owner->seekCounter.load() == 0;
    if (noSeek) {
        owner->ClearFadeState();
        owner->AddBoundaryLocked();
        if (owner->openOut)
            owner->openOut->SetGain(owner->gain);
    } else {
        owner->deferredBoundary = 1;
    }
    LeaveCriticalSection(&owner->lock);
    EnterCriticalSection(&lock);
    --owner->seekCounter;
}

void ZrDecoderThread::DecodeLoop() {
    const uint32_t frameSize = owner->frameSize;
    const uint32_t rate = owner->info.sampleRate;
    // 50 ms of frames, the measure for pacing below: 2400 at 48000 Hz.
    const uint32_t quota = rate * 50 / 1000;
    const uint32_t blockBytes = static_cast<uint32_t>(owner->blockFrames) * frameSize;
    double* scratch = static_cast<double*>(malloc(static_cast<size_t>(ChunkFrames) * frameSize));
    if (!scratch) {
        EnterCriticalSection(&lock);
        // Without a buffer nothing can be decoded; flagging the end lets a waiting reader drain
        // the ring and return instead of hanging.
        endOfStream = 1;
        SetEvent(dataReady);
        LeaveCriticalSection(&lock);
        return;
    }
    uint32_t accumulated = 0;
    uint64_t silenceCounted = 0;
    ZrPlaySource* player = owner->player;
    while (!terminated) {
        RefreshPosition();
        EnterCriticalSection(&lock);
        if (stop) {
            SetEvent(dataReady);
            LeaveCriticalSection(&lock);
            break;
        }
        if (endOfStream && player->IsLooping() && !player->IsAnyContextDead() &&
            owner->fadeOutState.load() == 0) {
            RestartLoop();
        }
        if (ring.Count() >= ring.Capacity() || endOfStream) {
            // A wake still pending may be a reader's request. No more can be added now, so the
            // reader is released; the reset then lets IdleWait really sleep.
            if (WaitForSingleObject(wakeEvent, 0) == WAIT_OBJECT_0)
                SetEvent(dataReady);
            ResetEvent(wakeEvent);
            LeaveCriticalSection(&lock);
            ZrDecodeContext* main = player->MainContext();
            IdleWait(main && main->GetStatusMapping() ? 5 : 50);
            if (endOfStream) {
                EnterCriticalSection(&lock);
                SetEvent(dataReady);
                LeaveCriticalSection(&lock);
            }
            continue;
        }
        const uint32_t room = (ring.Capacity() - ring.Count()) / frameSize;
        const uint32_t n = std::min(room, ChunkFrames);
        // Rendering can be slow, so the reader gets the lock meanwhile. It only takes bytes out,
        // so the room measured above can only grow.
        LeaveCriticalSection(&lock);

        uint32_t silence = 0;
        const uint32_t got = player->RenderMixed(scratch, n, &silence);

        EnterCriticalSection(&lock);
        ring.Write(scratch, got * frameSize);
        framesRendered += got;
        bool shortCall = got < n;
        if (shortCall)
            endOfStream = 1;
        if (silence) {
            uint64_t k = silence;
            if (k > got) {
                endOfStream = 1;
                shortCall = true;
                // k counts quiet frames that earlier calls already wrote
                // into the ring: they go too.
                if (silenceCounted) {
                    // silenceCounted frames of this quiet run are already gone from the ring, so
                    // only the rest is dropped. With k 5000, 3000 counted and got 1000, 2000 go:
                    // the 1000 just written and 1000 before them.
                    k = (k >= silenceCounted && got < k - silenceCounted) ? k - silenceCounted
                                                                          : got;
                    silenceCounted = 0;
                }
            } else {
                silenceCounted += k;
                // Once the dropped quiet frames would fill a whole ring, the song counts as ended.
                if (silenceCounted * frameSize >= ring.Capacity()) {
                    endOfStream = 1;
                    silenceCounted = 0;
                    shortCall = true;
                }
            }
            // The reader may have taken part of the quiet tail already, so no more is dropped than
            // the ring still holds.
            const uint64_t dropBytes = std::min<uint64_t>(k * frameSize, ring.Count());
            const uint32_t removed = ring.DropTail(static_cast<uint32_t>(dropBytes)) / frameSize;
            framesRendered -= removed;
        }

        const bool full = ring.Count() >= ring.Capacity();
        // An unfinished request keeps the loop decoding without a signal, sparing the reader
        // wake-ups for partial data. An urgent one fills the whole ring first.
        if (!shortCall && ring.Count() < (urgent ? ring.Capacity() : wanted)) {
            LeaveCriticalSection(&lock);
            continue;
        }
        SetEvent(dataReady);
        // With two blocks or less in hand the loop runs at full speed; pacing starts only above
        // that.
        if (ring.Count() <= 2 * blockBytes || urgent || full) {
            LeaveCriticalSection(&lock);
            continue;
        }
        accumulated += ChunkFrames;
        if (accumulated <= quota) {
            LeaveCriticalSection(&lock);
            continue;
        }
        ResetEvent(wakeEvent);
        LeaveCriticalSection(&lock);
        WaitForSingleObject(wakeEvent, 10);
        // At 48000 Hz one chunk of 8192 exceeds the 2400 quota, so each paced pass pauses up to 10
        // ms, and the remaining 5792 is cleared. At 192000 Hz the quota is 9600, so the first pass
        // goes without a pause.
        accumulated -= quota;
        if (accumulated > quota)
            accumulated = 0;
    }
    free(scratch);
}

void ZrDecoderThread::Request(void* target, uint32_t bytes, bool isUrgent) {
    EnterCriticalSection(&lock);
    urgent = isUrgent ? 1 : 0;
    stop = 0;
    if (!busy) {
        SetEvent(runEvent);
        // Spinning with the lock held cannot deadlock, because the worker sets busy before it
        // first needs this lock.
        while (!busy && !terminated)
            ZrPlaybackClock.sleep(1);
    }
    const uint32_t got = ring.Read(target, bytes);
    delivered = got;
    if (got == bytes) {
        wanted = 0;
    } else {
        // Asked for 4096 bytes with 1000 in the ring, this leaves 3096 for Wait, which writes them
        // behind the first part. The target must stay valid until Wait returns.
        wanted = bytes - got;
        destination = static_cast<uint8_t*>(target) + got;
        ResetEvent(dataReady);
    }
    SetEvent(wakeEvent);
    LeaveCriticalSection(&lock);
}

uint32_t ZrDecoderThread::Wait() {
    while (wanted && !aborted) {
        if (WaitForSingleObject(dataReady, ReaderTimeoutMs) == WAIT_TIMEOUT) {
            // A stalled decoder: ask again, and keep asking.
            SetEvent(wakeEvent);
            continue;
        }
        if (aborted)
            break;
        EnterCriticalSection(&lock);
        const uint32_t got = ring.Read(destination, wanted);
        delivered += got;
        wanted -= got;
        destination += got;
        // At the end of the stream the rest will never come, so the shortfall is cancelled and the
        // caller gets a short count.
        if (endOfStream && ring.Count() == 0) {
            wanted = 0;
        } else if (wanted) {
            ResetEvent(dataReady);
            SetEvent(wakeEvent);
        }
        LeaveCriticalSection(&lock);
    }
    return delivered;
}

void ZrDecoderThread::Reset() {
    EnterCriticalSection(&lock);
    stop = 1;
    ResetEvent(runEvent);
    SetEvent(wakeEvent);
    // The lock must be free here, since the loop needs it to see stop and leave.
    LeaveCriticalSection(&lock);
    // The loop sees stop at its next step (a plug-in call in progress ends first).
    while (busy)
        ZrPlaybackClock.sleep(1);
    EnterCriticalSection(&lock);
    endOfStream = 0;
    ring.DropTail(ring.Count());
    framesRendered = 0;
    wanted = 0;
    ResetEvent(dataReady);
    LeaveCriticalSection(&lock);
}

int64_t ZrDecoderThread::DecodedPosition() {
    EnterCriticalSection(&lock);
    ZrDecodeContext* main = owner->player->MainContext();
    int64_t value = 0;
    // The decoder is ahead of the reader by what the ring holds. A position of 100000 with 4410
    // frames buffered and a range start of 44100 gives 51490.
    if (main)
        value = main->GetPosition() - static_cast<int64_t>(ring.Count() / owner->frameSize) -
                main->GetRangeStartFrames();
    LeaveCriticalSection(&lock);
    return value;
}

void ZrDecoderThread::MarkReadPosition() {
    EnterCriticalSection(&lock);
    // Counts only the frames still buffered, as if rendering had begun at the next frame to be
    // read.
    framesRendered = ring.Count() / owner->frameSize;
    LeaveCriticalSection(&lock);
}

bool ZrDecoderThread::IsDrained() {
    EnterCriticalSection(&lock);
    // Both are tested under one lock, so a chunk being added cannot slip between the two tests.
    const bool drained = endOfStream && ring.Count() == 0;
    LeaveCriticalSection(&lock);
    return drained;
}

void ZrDecoderThread::ClearEndOfStream() {
    EnterCriticalSection(&lock);
    endOfStream = 0;
    // The next track is decoded ahead while the reader still plays the end
    // of the one before, not only once it asks for more.
    SetEvent(wakeEvent);
    LeaveCriticalSection(&lock);
}

int64_t ZrDecoderThread::GetFramesRendered() {
    EnterCriticalSection(&lock);
    const int64_t value = framesRendered;
    LeaveCriticalSection(&lock);
    return value;
}
