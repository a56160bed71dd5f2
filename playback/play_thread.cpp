/*
 * Runs the thread that takes decoded blocks from the decode-ahead thread and writes them to the
 * output device, while the player steers it from other threads. ThreadProc is a state machine:
 * Pass fills and writes a block, Drain lets the device play out, Seek moves to a new place and End
 * leaves. Requests arrive in shared fields such as pendingSeek and fadeOutState, which the loop
 * polls. The lock guards openOut and the decision whether a run goes on; startedEvent tells a
 * waiting Start that its seek was taken up or that the run ended.
 */
#include "playback/play_thread.h"

#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/shell/message_box.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "base/threads/scope_guards.h"
#include "base/threads/thread_pool.h"
#include "playback/decode_ahead_settings.h"
#include "playback/decode_context.h"
#include "playback/device_record.h"
#include "playback/out_device_host.h"
#include "playback/play_source.h"
#include "playback/play_status.h"
#include "playback/playback_clock.h"
#include "playback/silence.h"
#include "playback/spectrum_analyzer.h"
#include "playback/status_mapping.h"
#include "resources/string_ids.h"

namespace {

// Frames read and thrown away at a time while seeking forward; a newer seek, a pause or a stop is
// noticed between two such chunks.
constexpr uint32_t DropChunkFrames = 512;
// Each step sleeps 1 ms, so a wait for the next track is bounded at nominally five seconds.
constexpr int32_t EndWaitSteps = 5000;
constexpr DWORD DeviceErrorTimeoutMs = 30000;
constexpr DWORD DrainMarginMs = 200;

// Names the first allowed depth in table order, or nothing when none is allowed. The table has to
// keep the order of the record's allowed array.
const wchar_t* DepthName(const ZrDeviceRecord& record) {
    static const wchar_t* const names[ZrDepthCount] = {L"64bit(float)", L"32bit(float)",
                                                       L"32bit(int)",   L"24bit(int)",
                                                       L"16bit(int)",   L"8bit(uint)"};
    for (int i = 0; i < ZrDepthCount; ++i) {
        if (record.allowed[i])
            return names[i];
    }
    return L"";
}

}  // namespace

ZrPlayThread::ZrPlayThread(ZrPlaySource* owner, int32_t fadeIn, int32_t fadeOut, uint32_t waitMs)
    : decoder(this), openOut(nullptr), status(owner->Status()), player(owner), seekCounter(-1),
      fadeInMs(fadeIn), startMs(owner->Status()->position.load()), pendingSeek(-1), speed(100),
      pendingSpeed(0), fadeOutState(0), fadeOutMs(fadeOut), fadeOutDelayMs(0), volume(100),
      echoDelay(0), echoFeedback(0), echoDelayApplied(0), echoFeedbackApplied(0), gain(1.0),
      reregister(0), paused(0), deferredBoundary(0), runOver(false), crossfadeWait(waitMs),
      pauseBegan(0) {
    InitializeCriticalSection(&lock);
    ZrDecodeContext* main = owner->MainContext();
    if (main)
        info = main->GetOutputInfo();
    else
        info = GixSoundInfo{};
    info.sampleFormat = GixSampleFloat64;
    // Samples are 64-bit floats, so a stereo frame takes 16 bytes, and a channel count of 0 is
    // taken as 2. Code below relies on frameSize / 8 being the number of samples in a frame.
    frameSize = (info.channels ? info.channels : 2) * 8;
    // A block is half the device buffer: at 44100 Hz, a 500 ms buffer would give 250 ms or 11025
    // frames.
    blockFrames = MulDiv(static_cast<int>(info.sampleRate), ZrGetDeviceBufferMs() / 2, 1000);
    startedEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

// Terminate, the decoder's Abort and the device's Stop come first so that the thread comes to its
// end. What it uses, from the device to the lock, is taken down only after Wait has seen it
// finish.
ZrPlayThread::~ZrPlayThread() {
    Terminate();
    decoder.Abort();
    {
        EnterCriticalSection(&lock);
        if (openOut)
            openOut->Stop();
        LeaveCriticalSection(&lock);
    }
    ZrThread::Wait(INFINITE);
    out.Close();
    status->fadeOutHeardAt = 0;
    status->fadeOutRunning = 0;
    status->fadeInRunning = 0;
    status->fadeOutPercent = 0;
    status->fadeInPercent = 0;
    CloseHandle(startedEvent);
    mmcss.Revert();
    DeleteCriticalSection(&lock);
}

void ZrPlayThread::SleepMs(DWORD ms) {
    ZrPlaybackClock.sleep(ms);
}

void ZrPlayThread::DecoderPriority(unsigned index) {
    decoder.SetPriority(index);
}

bool ZrPlayThread::DecoderDead() {
    return player->IsAnyContextDead();
}

bool ZrPlayThread::LinkedReady() {
    return player->IsLinkedPlayerReady();
}

void ZrPlayThread::ClearFadeState() {
    fadeOutState = 0;
    status->fadeOutHeardAt = 0;
    status->fadeOutRunning = 0;
    status->fadeInRunning = 0;
    status->fadeOutPercent = 0;
    status->fadeInPercent = 0;
}

// Under this thread's lock: the next track starts after what was decoded.
void ZrPlayThread::AddBoundaryLocked() {
    if (openOut) {
        ZrDecodeContext* main = player->MainContext();
        openOut->AddTrackBoundary(decoder.GetFramesRendered(),
                                  main ? main->GetStatusMapping() : nullptr);
    }
    decoder.ClearEndOfStream();
}

void ZrPlayThread::RequestBlock() {
    double* block = out.CurrentBlock();
    if (status->analyser)
        status->analyser->ReleaseBuffer(block);
    decoder.Request(block, static_cast<uint32_t>(blockFrames) * frameSize, out.HasDeviceFlag());
}

// Files a seek and blocks until the thread takes it up. False means that the run was already over
// or the thread ended without a signal. The event is also set as a run ends, so true does not
// prove that sound is playing; the status state tells.
bool ZrPlayThread::Start(uint32_t ms, int32_t newSpeed, int32_t newFadeInMs) {
    EnterCriticalSection(&lock);
    if (runOver) {
        LeaveCriticalSection(&lock);
        return false;
    }
    pendingSeek = static_cast<int32_t>(ms);
    // The new speed waits in pendingSpeed, where 0 means none, until SeekTo applies it together
    // with the new position.
    if (newSpeed != speed)
        pendingSpeed = newSpeed;
    if (openOut)
        openOut->Stop();
    paused = 0;
    fadeInMs = newFadeInMs;
    LeaveCriticalSection(&lock);
    ZrThread::Start();
    HANDLE ended = ZrThreadPoolGetWaitHandle(thread, worker);
    bool result = false;
    if (ended) {
        HANDLE handles[2] = {startedEvent, ended};
        result = WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
    }
    status->boundaryPending = 0;
    return result;
}

void ZrPlayThread::Stop() {
    Terminate();
    decoder.Abort();
    EnterCriticalSection(&lock);
    if (openOut)
        openOut->Stop();
    LeaveCriticalSection(&lock);
    ZrThread::Wait(INFINITE);
    // Stored after the wait, because ThreadProc writes an end state of its own on the way out.
    status->SetState(3);
}

void ZrPlayThread::Pause() {
    EnterCriticalSection(&lock);
    if (crossfadeWait)
        pauseBegan = ZrPlaybackClock.now();
    if (openOut)
        openOut->Pause();
    paused = 1;
    status->SetState(2);
    LeaveCriticalSection(&lock);
}

void ZrPlayThread::Resume() {
    EnterCriticalSection(&lock);
    if (paused) {
        if (openOut)
            openOut->Resume();
        paused = 0;
        // A seek that has not been taken up yet shows as seeking, not as playing.
        status->SetState(pendingSeek != -1 ? 4 : 1);
        if (crossfadeWait && pauseBegan) {
            // Time spent paused does not count towards the overlap: a wait of 2000 ms paused for
            // 700 ms becomes 2700.
            crossfadeWait += ZrPlaybackClock.now() - pauseBegan;
            pauseBegan = 0;
        }
    }
    LeaveCriticalSection(&lock);
}

// Only files the request. The state is set last because the loop acts on it without the lock and
// then reads the other two. It goes from 0 for none through 1 for asked or running to 2 for
// finished.
void ZrPlayThread::FadeOut(int32_t delayMs, int32_t durationMs) {
    fadeOutDelayMs = delayMs < 0 ? 0 : delayMs;
    fadeOutMs = durationMs;
    fadeOutState = 1;
}

void ZrPlayThread::SetSpeed(int32_t percent) {
    EnterCriticalSection(&lock);
    if (openOut)
        openOut->SetSpeed(percent);
    speed = percent;
    LeaveCriticalSection(&lock);
}

void ZrPlayThread::SetVolume(int32_t percent) {
    EnterCriticalSection(&lock);
    if (openOut)
        openOut->SetVolume(percent);
    volume = percent;
    LeaveCriticalSection(&lock);
}

void ZrPlayThread::SetEcho(int32_t delayMs, int32_t feedback) {
    EnterCriticalSection(&lock);
    // Unlike volume and gain, the echo is not passed to the device here; the play loop compares it
    // with the applied values before it writes a block.
    echoDelay = delayMs;
    echoFeedback = feedback;
    LeaveCriticalSection(&lock);
}

void ZrPlayThread::SetGain(double factor) {
    EnterCriticalSection(&lock);
    if (openOut)
        openOut->SetGain(factor);
    gain = factor;
    LeaveCriticalSection(&lock);
}

void ZrPlayThread::SetMmcss(int32_t task, int32_t priorityValue) {
    mmcss.Init(task, priorityValue);
    // The play thread registers itself on its next pass, as this method may run on another thread.
    reregister = 1;
}

uint32_t ZrPlayThread::GetPosition() {
    EnterCriticalSection(&lock);
    int64_t ms;
    // seekCounter is -1 while no seek runs. During a seek the position comes from the status
    // block, which SeekTo updates as it reads forward, and not from the device.
    if (seekCounter.load() == -1)
        ms = openOut ? openOut->GetPosition() : startMs.load();
    else
        ms = status->position.load();
    LeaveCriticalSection(&lock);
    return ms < 0 ? 0 : static_cast<uint32_t>(ms);
}

bool ZrPlayThread::IsDecodeFinished(uint32_t* ms) {
    if (!decoder.IsEndOfStream())
        return false;
    if (!openOut)
        return true;
    EnterCriticalSection(&lock);
    bool result = false;
    if (seekCounter.load() == -1 && openOut) {
        // Frames decoded but not yet played, less two blocks. At 44100 Hz with blocks of 4410
        // frames, 441000 rendered and 388080 played leave 52920 - 8820 = 44100 frames, so *ms
        // becomes 1000. A negative rest counts as 0.
        const int64_t left = decoder.GetFramesRendered() -
                             static_cast<int64_t>(openOut->DevicePosition()) - 2 * blockFrames;
        if (ms)
            *ms = static_cast<uint32_t>(
                MulDiv(static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left, INT32_MAX))),
                       1000, static_cast<int>(info.sampleRate)));
        result = true;
    }
    LeaveCriticalSection(&lock);
    return result;
}

void ZrPlayThread::NewTrack(const GixSoundInfo& next, ZrStatusMapping* mapping) {
    EnterCriticalSection(&lock);
    info = next;
    info.sampleFormat = GixSampleFloat64;
    ClearFadeState();
    if (openOut) {
        ZrDecodeContext* main = player->MainContext();
        openOut->AddTrackBoundary(decoder.GetFramesRendered(),
                                  mapping ? mapping : (main ? main->GetStatusMapping() : nullptr));
    }
    // Without this, IsDecodeFinished would go on reporting the end of the previous track.
    decoder.ClearEndOfStream();
    LeaveCriticalSection(&lock);
}

int ZrPlayThread::ShowDeviceError() {
    ZrDeviceRecord record;
    ZrGetCurrentDeviceRecord(&record);
    wchar_t plugInName[256] = L"";
    if (ZrOutDeviceHost* host = ZrGetOutDeviceHost())
        host->GetDisplayName(record.pluginPath, plugInName, sizeof(plugInName));
    const wchar_t* kindName = info.sampleKind == GixSamplePcm   ? L"PCM"
                              : info.sampleKind == GixSampleDsd ? L"DSD"
                                                                : L"Unknown";
    std::vector<wchar_t> text(4096);
    ZrSPrintf(text.data(), static_cast<int>(text.size() * sizeof(wchar_t)),
              ZrLoadStr(IDS_WAVE_DEVICE_OPEN_FAILED), record.pluginPath, plugInName,
              record.deviceName, record.deviceId, kindName, static_cast<int>(info.sampleRate),
              DepthName(record), info.channels == 2 ? L"stereo" : L"mono");
    return ZrTimedMessageBox(nullptr, text.data(), L"WAVE Device Error",
                             MB_RETRYCANCEL | MB_ICONERROR | MB_TOPMOST, DeviceErrorTimeoutMs);
}

// Tries until the device opens, the thread is told to end or the user gives up. The message box
// and the wait after it run without the lock, so that calls such as Pause or SetVolume are not
// held up meanwhile.
bool ZrPlayThread::OpenDevice() {
    int32_t asideSeek = -1;
    for (;;) {
        EnterCriticalSection(&lock);
        if (!openOut &&
            out.Open(status, static_cast<int32_t>(info.sampleKind),
                     static_cast<int32_t>(info.sampleRate), static_cast<int32_t>(info.channels),
                     GixSampleFloat64, blockFrames)) {
            openOut = &out;
            // While openOut is null the setters only store their values, so whatever was set
            // before the device opened is passed on here, under the same lock.
            out.SetClock(startMs);
            out.SetVolume(volume);
            out.SetEcho(static_cast<uint32_t>(echoDelay), static_cast<uint32_t>(echoFeedback));
            echoDelayApplied = echoDelay;
            echoFeedbackApplied = echoFeedback;
            out.SetSpeed(speed);
            out.SetGain(gain);
            if (paused)
                out.Pause();
        }
        const bool open = openOut != nullptr;
        LeaveCriticalSection(&lock);
        if (open || terminated)
            break;
        // Retry reopens; Cancel, the time running out, or a box that could
        // not be shown (0) give up.
        if (ShowDeviceError() != IDRETRY)
            break;
        EnterCriticalSection(&lock);
        if (pendingSeek != -1) {
            // Lets the player's Start return while the user decides.
            asideSeek = pendingSeek;
            pendingSeek = -1;
            if (pendingSpeed) {
                speed = pendingSpeed;
                pendingSpeed = 0;
            }
            SetEvent(startedEvent);
        }
        LeaveCriticalSection(&lock);
        ZrOutDeviceHost* host = ZrGetOutDeviceHost();
        // A retry is made once no plug-in has a device open any more, not just this one.
        while (host && host->CountOpenDevices() != 0 && !terminated)
            SleepMs(10);
    }
    if (asideSeek != -1) {
        EnterCriticalSection(&lock);
        pendingSeek = asideSeek;
        LeaveCriticalSection(&lock);
    }
    return openOut != nullptr;
}

void ZrPlayThread::SeekTo() {
    // Goes from the idle -1 to 0, which switches GetPosition to the status position; a count above
    // 0 is waited out below.
    ++seekCounter;
    const unsigned ownPriority = priority;
    SetPriority(3);
    while (seekCounter.load() > 0 && !terminated)
        SleepMs(1);
    const uint32_t rate = info.sampleRate;
    const bool canSeek = info.capabilities != 0 && info.capabilities != 0xFFFFFFFFu;
    std::vector<uint8_t> dropped(static_cast<size_t>(DropChunkFrames) * frameSize);
    for (;;) {
        if (status->analyser)
            status->analyser->SetBuffer(nullptr, 0);
        // Positions stay in frames: the decoder stands at the exact frame the
        // seek reached, which a round trip through milliseconds would lose.
        const int64_t target = static_cast<int64_t>(rate) * startMs.load() / 1000;
        int64_t at;
        // Such a song can only be read forwards: a target ahead is reached by dropping frames from
        // the current place, one at or behind it by going back to the start first.
        if (!canSeek) {
            at = decoder.DecodedPosition();
            if (target <= at) {
                decoder.Reset();
                at = player->SeekFrames(0, false);
                startMs = static_cast<uint32_t>(at * 1000 / rate);
            }
        } else {
            decoder.Reset();
            // Aims 100 ms before the target and reads the rest away: for 5000 ms the seek goes to
            // 4900, for 60 ms to 0. Wherever the decoder really lands, the reading below continues
            // from there.
            const uint32_t from = startMs.load() < 100 ? 0 : startMs.load() - 100;
            at = player->SeekFrames(static_cast<int64_t>(rate) * from / 1000, false);
            startMs = static_cast<uint32_t>(at * 1000 / rate);
        }
        EnterCriticalSection(&lock);
        out.SetClock(startMs);
        status->SetPosition(startMs);
        if (pendingSpeed) {
            speed = pendingSpeed;
            pendingSpeed = 0;
            if (openOut)
                openOut->SetSpeed(speed);
        }
        // From here on a new Start counts as a fresh request, which the reading loop below notices
        // by pendingSeek. The signal frees the waiting Start before the reading is done, so a long
        // seek does not block the caller.
        pendingSeek = -1;
        SetEvent(startedEvent);
        LeaveCriticalSection(&lock);

        // Reads forward to the target, showing progress after half a second.
        const int64_t span = target - at;
        const DWORD began = ZrPlaybackClock.now();
        bool interrupted = false;
        while (at < target) {
            if (terminated || paused || pendingSeek != -1) {
                interrupted = true;
                break;
            }
            status->SetState(4);
            const uint32_t n =
                static_cast<uint32_t>(std::min<int64_t>(target - at, DropChunkFrames));
            decoder.Request(dropped.data(), n * frameSize, false);
            const uint32_t got = decoder.Wait() / frameSize;
            at += got;
            status->SetPosition(static_cast<uint32_t>(at * 1000 / rate));
            if (ZrPlaybackClock.now() - began >= 500) {
                status->seekShown = 1;
                // The share of the span already read: with 3000 of 12000 frames left, 100 - 25
                // gives 75.
                status->seekPercent = std::clamp(
                    100 - MulDiv(100, static_cast<int>(target - at), static_cast<int>(span)), 0,
                    100);
            }
            // A short read means that the song ended before the target; going on would never reach
            // it.
            if (got < n)
                break;
        }
        status->seekPercent = 100;
        status->SetState(paused ? 2 : 1);
        if (interrupted && pendingSeek != -1 && !terminated) {
            // A newer seek replaces the target and the whole procedure runs again, with
            // seekCounter still raised.
            EnterCriticalSection(&lock);
            startMs = static_cast<uint32_t>(pendingSeek);
            LeaveCriticalSection(&lock);
            continue;
        }
        // Where the read stopped is where the song now stands.
        startMs = static_cast<uint32_t>(at * 1000 / rate);
        break;
    }
    status->seekShown = 0;
    decoder.MarkReadPosition();
    EnterCriticalSection(&lock);
    out.SetClock(startMs);
    status->SetPosition(startMs);
    if (deferredBoundary) {
        ClearFadeState();
        AddBoundaryLocked();
        if (openOut)
            openOut->SetGain(gain);
        deferredBoundary = 0;
    }
    LeaveCriticalSection(&lock);
    // Restored only if it is still the 3 set above, so a priority chosen by another thread during
    // the seek stays in force.
    if (priority == 3)
        SetPriority(ownPriority);
    --seekCounter;
}

void ZrPlayThread::ThreadProc() {
    ZrTimerResolutionGuard timer;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    decoder.SetPriority(2);
    decoder.SizeRing();
    decoder.Start();

    const uint32_t blockBytes = static_cast<uint32_t>(blockFrames) * frameSize;
    int32_t endState = 3;
    // firstRun limits the wait for the previous player to the start of the run, while firstBlock
    // comes back after a seek so that the fade-in is repeated.
    bool firstRun = true;
    bool runFades = fadeInMs != 0;
    bool firstBlock = true;
    uint32_t have = 0;  // frames already in the current block
    enum class Next {
        Pass,
        Drain,
        Seek,
        End
    };
    Next next = Next::Pass;

    if (terminated || !OpenDevice()) {
        // Only a device that would not open counts as failed; a stop request during the opening
        // ends as stopped.
        endState = terminated ? 3 : 0;
        next = Next::End;
    } else {
        if (pendingSeek != -1) {
            EnterCriticalSection(&lock);
            DecoderPriority(2);
            startMs = static_cast<uint32_t>(pendingSeek);
            LeaveCriticalSection(&lock);
            SeekTo();
        }
        RequestBlock();
    }

    while (next != Next::End) {
        if (next == Next::Pass) {
            if (terminated) {
                next = Next::End;
                continue;
            }
            DecoderPriority(runFades && firstBlock ? 3 : priority);
            if (reregister.exchange(0))
                mmcss.Register();
            // A block can be filled by two requests. If a track ended after 3000 of 11025 frames,
            // have is 3000 and this Wait adds up to 8025 frames of the next track.
            const uint32_t frames = have + decoder.Wait() / frameSize;
            have = 0;
            if (frames < 1 && DecoderDead()) {
                next = Next::Drain;
                continue;
            }
            if (pendingSeek != -1) {
                next = Next::Seek;
                continue;
            }
            double* block = out.CurrentBlock();
            if (frames < static_cast<uint32_t>(blockFrames)) {
                // Silence goes right behind the decoded frames; a next track may still overwrite
                // it further down.
                ZrFillSilenceForKind(block + static_cast<size_t>(frames) * (frameSize / 8),
                                     static_cast<uint32_t>(blockFrames) - frames, frameSize / 8,
                                     GixSampleFloat64, info.sampleKind);
                if (player->IsLooping() && fadeOutState.load() == 0) {
                    while (decoder.IsDrained() && !DecoderDead() && !terminated &&
                           pendingSeek == -1)
                        SleepMs(1);
                }
            }
            if (fadeOutState.load() == 1) {
                // The fade has run its full length. State 2 makes Drain end the run even if the
                // ring holds more data.
                if (status->fadeOutPercent.load() == 100 && status->fadeOutRunning) {
                    fadeOutState = 2;
                    next = Next::Drain;
                    continue;
                }
                if (!status->fadeOutRunning) {
                    // The fade's first frames follow what the device holds.
                    const uint64_t held =
                        info.sampleRate ? out.Buffered() * 1000 / info.sampleRate : 0;
                    // With 22050 frames held at 44100 Hz, the fade is first heard 500 ms from now.
                    // Set before fadeOutRunning, so that whoever sees the flag finds the time.
                    status->fadeOutHeardAt = ZrPlaybackClock.now() + static_cast<uint32_t>(held);
                    status->fadeOutRunning = 1;
                    status->fadeOutPercent = 0;
                    out.StartFadeOut(fadeOutMs, fadeOutDelayMs);
                }
            }
            if (firstBlock && runFades) {
                if (firstRun) {
                    while (!LinkedReady() && pendingSeek == -1 && !terminated)
                        SleepMs(1);
                    // The overlap counts in heard time: this device starts
                    // empty, the old one first plays what it still holds.
                    const uint32_t heardAt = player->LinkedFadeHeardAt();
                    // The signed difference stays right when the millisecond clock wraps. A time
                    // already past gives 0 or less and adds nothing, and a heardAt of 0 means
                    // unknown.
                    const int32_t lead = static_cast<int32_t>(heardAt - ZrPlaybackClock.now());
                    if (heardAt && lead > 0) {
                        EnterCriticalSection(&lock);
                        crossfadeWait += static_cast<uint32_t>(lead);
                        LeaveCriticalSection(&lock);
                    }
                    if (crossfadeWait) {
                        const DWORD began = ZrPlaybackClock.now();
                        // Ends early when the previous player goes away. A pause keeps it waiting,
                        // and Resume lengthens crossfadeWait to match.
                        while (player->HasLinkedPlayer() && pendingSeek == -1 && !terminated &&
                               (paused || ZrPlaybackClock.now() - began < crossfadeWait))
                            SleepMs(1);
                    }
                }
                out.StartFadeIn(fadeInMs);
            }
            firstBlock = false;
            firstRun = false;
            DecoderPriority(static_cast<unsigned>(ZrGetDecoderPriority()));
            EnterCriticalSection(&lock);
            if (echoDelay != echoDelayApplied || echoFeedback != echoFeedbackApplied) {
                out.SetEcho(static_cast<uint32_t>(echoDelay), static_cast<uint32_t>(echoFeedback));
                echoDelayApplied = echoDelay;
                echoFeedbackApplied = echoFeedback;
            }
            LeaveCriticalSection(&lock);

            if (frames >= static_cast<uint32_t>(blockFrames)) {
                if (!out.Write(static_cast<uint32_t>(blockFrames))) {
                    out.Stop();
                    endState = 0;
                    next = Next::End;
                    continue;
                }
                RequestBlock();
                continue;
            }
            if (fadeOutState.load() == 2) {
                next = Next::Drain;
                continue;
            }
            // The end of the data: a next track may still be queued. Whether
            // one was is asked of the ring, not of the end flag alone: a track
            // queued since may already have been decoded to its own end.
            if (out.GetBlocksWritten() <= 2 && decoder.IsDrained()) {
                // Bounded, so that a short last song without a next track ends.
                for (int32_t step = 0; step < EndWaitSteps && decoder.IsDrained() &&
                                       pendingSeek == -1 && !terminated && player->IsEndWaitSet();
                     ++step)
                    SleepMs(1);
            }
            bool continued = false;
            bool seek = false;
            // Differs from any real fill, so the first look at the device counts as a change.
            uint64_t lastBuffered = UINT64_MAX;
            for (int32_t step = 0; !terminated; ++step) {
                if (!decoder.IsDrained()) {
                    // Gapless: the rest of the block comes from the next track.
                    have = frames;
                    decoder.Request(block + static_cast<size_t>(frames) * (frameSize / 8),
                                    blockBytes - frames * frameSize, out.HasDeviceFlag());
                    continued = true;
                    break;
                }
                if (pendingSeek != -1) {
                    seek = true;
                    break;
                }
                if (out.HasDeviceFlag() && step < EndWaitSteps && player->IsEndWaitSet()) {
                    SleepMs(1);
                    continue;
                }
                const uint64_t buffered = out.Buffered();
                // Holds the last short write back while the device has at least a block and its
                // fill keeps changing, which leaves time for a next track to arrive. An unchanged
                // fill ends the wait, so a device that stands still cannot hold the loop.
                if (buffered >= static_cast<uint64_t>(blockFrames) && buffered != lastBuffered) {
                    lastBuffered = buffered;
                    SleepMs(1);
                    continue;
                }
                break;
            }
            if (continued)
                continue;
            if (seek) {
                next = Next::Seek;
                continue;
            }
            if (terminated) {
                next = Next::End;
                continue;
            }
            // Writes only the decoded frames, without the silence behind them.
            if (!out.Write(frames)) {
                out.Stop();
                endState = 0;
                next = Next::End;
                continue;
            }
            next = Next::Drain;
            continue;
        }

        if (next == Next::Drain) {
            // The device's reset discards what it still holds: the end of the
            // song is heard first. A device whose position stops moving for
            // longer than its buffer is given up on.
            if (!terminated)
                out.Drain(static_cast<DWORD>(ZrGetDeviceBufferMs()) + DrainMarginMs);
            out.Stop();
            if (terminated) {
                next = Next::End;
                continue;
            }
            EnterCriticalSection(&lock);
            // Data in the ring at this point belongs to a track queued while the device played
            // out. A seek to 0 keeps the run going and plays it from its start, unless a fade-out
            // has finished or another seek is waiting.
            if (fadeOutState.load() != 2 && !decoder.IsDrained() && pendingSeek == -1)
                pendingSeek = 0;
            const bool seek = pendingSeek != -1;
            // Decided under the lock that a Start takes: it either comes
            // before, and its seek keeps this run going, or finds it over.
            if (!seek)
                runOver = true;
            LeaveCriticalSection(&lock);
            if (!seek) {
                next = Next::End;
                continue;
            }
            status->SetState(1);
            next = Next::Seek;
            continue;
        }

        // Seek request.
        EnterCriticalSection(&lock);
        DecoderPriority(2);
        ClearFadeState();
        startMs = static_cast<uint32_t>(pendingSeek == -1 ? 0 : pendingSeek);
        LeaveCriticalSection(&lock);
        SeekTo();
        // Frames kept for a gapless join belong to the place before the seek.
        have = 0;
        RequestBlock();
        // A start from 0 or a set fade goes through the first-block path again; a jump into the
        // middle without one gets a 100 ms fade-in.
        if (fadeInMs != 0 || startMs.load() == 0) {
            runFades = fadeInMs != 0;
            firstBlock = true;
        } else {
            out.StartFadeIn(100);
        }
        next = Next::Pass;
    }

    EnterCriticalSection(&lock);
    // Needed for the ways out that bypass Drain, such as a failed write or a stop: a later Start
    // then returns false at once.
    runOver = true;
    LeaveCriticalSection(&lock);
    status->SetState(endState);
    mmcss.Revert();
    // Frees a Start that is still waiting. It comes after SetState, so the caller finds the end
    // state in place.
    SetEvent(startedEvent);
    decoder.ShutDown();
    status->boundaryPending = 0;
    CoUninitialize();
}
