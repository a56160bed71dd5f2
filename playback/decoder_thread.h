// The decode-ahead thread of a play thread: keeps a ring of interleaved
// doubles filled ahead of the output, so that a slow or bursty decoder
// never starves the device; restarts a looping song without a gap and trims
// the trailing silence that the decode context reports.
//
// Lock order: the play thread's lock, then this thread's lock, then the
// output-device lock. Plug-in calls run outside this lock. The reader (the
// play thread) requests a block and waits for it; the hand-over uses three
// manual-reset events: run (wakes the idle thread), wake (the reader wants
// more, or the thread waits for room) and data ready.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/containers/ring_buffer.h"
#include "base/threads/zr_thread.h"

class ZrPlayThread;

class ZrDecoderThread : public ZrThread {
public:
    explicit ZrDecoderThread(ZrPlayThread* owner);
    ~ZrDecoderThread() override;

    void ThreadProc() override;
    // Sizes the ring from the decode-ahead length and the owner's blocks;
    // before the thread starts.
    void SizeRing();

    // Reader side.
    void Request(void* destination, uint32_t bytes, bool urgent);
    // The bytes delivered for the last request. Returns early (with what
    // arrived) once Abort was called.
    uint32_t Wait();
    // Makes the thread idle and empties the ring.
    void Reset();
    // The song frame (from the range start) that the reader gets next.
    int64_t DecodedPosition();
    // Frames rendered := the frames the ring holds.
    void MarkReadPosition();
    // Ends the thread: terminate, stop, run and wake, and waits.
    void ShutDown();
    // A Wait in progress or to come returns at once (the play thread ends).
    void Abort();

    // Decoding reached the end of the stream; the ring may still hold frames
    // the reader has not had.
    bool IsEndOfStream() const { return endOfStream != 0; }
    // The end of the stream was reached and the reader has had every frame:
    // nothing more comes unless a next track is queued. Unlike the end of
    // the stream alone this cannot miss a next track that was queued and
    // decoded to its own end before the reader looked.
    bool IsDrained();
    // Under the lock (a next track was queued, or the loop restarted); an
    // idle thread decodes on at once.
    void ClearEndOfStream();
    int64_t GetFramesRendered();
    uint32_t GetRingCapacity() const { return ring.Capacity(); }

    CRITICAL_SECTION lock;

private:
    void DecodeLoop();
    void RefreshPosition();
    void RestartLoop();
    // Waits on wake in steps, refreshing the position, until wake, stop or
    // the end of the thread.
    void IdleWait(DWORD stepMs);

    ZrPlayThread* owner;
    ZrRingBuffer ring;
    HANDLE runEvent;
    HANDLE wakeEvent;
    HANDLE dataReady;
    uint32_t wanted;
    uint32_t delivered;
    uint8_t* destination;
    int64_t framesRendered;
    std::atomic<uint8_t> stop;
    std::atomic<uint8_t> busy;
    std::atomic<uint8_t> endOfStream;
    std::atomic<uint8_t> urgent;
    std::atomic<uint8_t> aborted;
};
