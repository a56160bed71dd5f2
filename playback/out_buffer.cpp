/*
 * Carries audio from the caller's blocks to the output device and maps the device's frame count
 * back to song time. Open picks a sample format, opens the device and lays out three double blocks
 * as a ring plus a fourth for converted samples. Write runs the current block through echo, time
 * stretch, gain and fades, converts it, waits for room, hands it over and moves on in the ring.
 * Stop and Pause act on the device and keep counts under the lock, which Write checks after its
 * wait. The boundary list splits the timeline, clockBase plus the device's count, into tracks.
 */
#include "playback/out_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/audio/pcm_convert.h"
#include "base/threads/zr_random.h"
#include "gix/abi/gix_decoder.h"
#include "playback/device_record.h"
#include "playback/out_device_host.h"
#include "gix/host/output_device_lock.h"
#include "playback/pitch_scaler.h"
#include "playback/play_status.h"
#include "playback/playback_clock.h"
#include "playback/silence.h"
#include "playback/spectrum_analyzer.h"
#include "playback/status_mapping.h"

namespace {

// In order of preference: Negotiate takes the first entry whose flag is set in the device record,
// so with 24 and 16 both allowed 24 wins.
constexpr int32_t DepthCodes[ZrDepthCount] = {-64, -32, 32, 24, 16, 8};

int32_t Percent(uint32_t done, uint32_t length) {
    // The product needs 64 bits: 50,000,000 frames times 100 is 5,000,000,000, past the 32-bit
    // range. A fade of length 0 counts as finished.
    return length ? static_cast<int32_t>(static_cast<uint64_t>(done) * 100 / length) : 100;
}

}  // namespace

ZrOutBuffer::ZrOutBuffer()
    : boundaries(nullptr), boundaryCount(0), boundaryCapacity(0), status(nullptr),
      analyser(nullptr), pauseGate(nullptr), kind(-1), rate(0), channels(0), deviceVolume(100),
      softwareGain(100), speed(100), pendingSpeed(0), pauses(0), stops(0), fadeOutDelay(0),
      lastFadeFrames(0), fadeInRunning(0), fadeOutRunning(0), started(0), device(nullptr), blocks{},
      allocation(nullptr), blockFrames(0), requestedBits(-64), deviceBits(0), current(0),
      blocksWritten(0), msPerFrame(0), clockBase(0), framesWritten(0), boundaryBase(0),
      scratch(nullptr), scaler(nullptr), scalerQuality(0), scalerPrimed(0), deviceFlag(0) {
    ResetBoundaries();
}

ZrOutBuffer::~ZrOutBuffer() {
    Close();
    free(boundaries);
}

// Drops the references the entries hold and leaves a single open one with gain 1.0. The list is
// thus never left empty, which SetGain and AddTrackBoundary rely on when they index boundaryCount
// - 1.
void ZrOutBuffer::ResetBoundaries() {
    for (int32_t i = 0; i < boundaryCount; ++i) {
        if (boundaries[i].mapping)
            boundaries[i].mapping->Release();
    }
    if (!boundaries) {
        boundaryCapacity = 4;
        boundaries = static_cast<ZrTrackBoundary*>(calloc(4, sizeof(ZrTrackBoundary)));
    }
    boundaryCount = 1;
    boundaries[0] = {1.0, UINT64_MAX, 0, nullptr};
}

void ZrOutBuffer::Close() {
    ZrOpenedDevice* closing = nullptr;
    {
        // Pointer and device go under one lock, so Stop, Pause or GetPosition on another thread
        // sees either a live device or null.
        ZrOutputDeviceGuard guard;
        closing = device;
        device = nullptr;
        if (closing)
            closing->Release();
    }
    // The analyser may still point into allocation, so it must let go before the memory is freed.
    if (analyser)
        analyser->SetBuffer(nullptr, 0);
    free(allocation);
    allocation = nullptr;
    for (double*& block : blocks)
        block = nullptr;
    if (scaler)
        scaler->Release();
    scaler = nullptr;
    scalerQuality = 0;
    free(scratch);
    scratch = nullptr;
    if (pauseGate)
        CloseHandle(pauseGate);
    pauseGate = nullptr;
    ZrOutputDeviceGuard guard;
    ResetBoundaries();
}

bool ZrOutBuffer::Open(ZrPlayStatus* statusBlock, int32_t streamKind, int32_t sampleRate,
                       int32_t channelCount, int32_t bits, int32_t frames) {
    Close();
    if (streamKind < -1 || streamKind > 1)
        return false;
    {
        ZrOutputDeviceGuard guard;
        rate = sampleRate < 0 ? 0 : sampleRate;
        blockFrames = frames < 0 ? 0 : frames;
        channels = channelCount >= 3 || channelCount < 0 ? 0 : channelCount;
        kind = streamKind;
        requestedBits = bits;
        deviceBits = 0;
        deviceVolume = softwareGain = speed = 100;
        pendingSpeed = 0;
        pauses = stops = 0;
        fadeInRunning = fadeOutRunning = 0;
        fader = ZrFader();
        ResetBoundaries();
        current = blocksWritten = 0;
        fadeOutDelay = 0;
        clockBase = framesWritten = boundaryBase = 0;
    }
    if (rate == 0 || !Negotiate())
        return false;
    status = statusBlock;
    analyser = status ? status->analyser : nullptr;
    if (status)
        status->volume = 100;
    if (analyser)
        analyser->SetFormat(rate, channels, -64);
    // Manual reset: once Resume or Stop signals the gate it stays open until the next Pause. Write
    // waits on it just while paused, so its closed start holds nothing up.
    pauseGate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    started = 0;
    return true;
}

bool ZrOutBuffer::Negotiate() {
    ZrOutDeviceHost* host = ZrGetOutDeviceHost();
    if (!host)
        return false;
    ZrDeviceRecord record;
    ZrGetCurrentDeviceRecord(&record);
    int32_t bits = 0;
    for (int i = 0; i < ZrDepthCount && !bits; ++i) {
        if (record.allowed[i])
            bits = DepthCodes[i];
    }
    if (!bits)
        return false;
    // The depth was picked without regard to kind, so DSD fails here if the first allowed depth is
    // 16 or 8; nothing above them was allowed.
    if (kind == GixSampleDsd && (bits == 16 || bits == 8))
        return false;
    ZrOpenedDevice* opened =
        host->Open(record, kind < 0 ? 0 : static_cast<uint32_t>(kind), static_cast<uint32_t>(rate),
                   static_cast<uint32_t>(channels), bits, static_cast<uint32_t>(blockFrames));
    if (!opened)
        return false;
    const size_t n = static_cast<size_t>(blockFrames) * channels;
    // Three blocks of doubles at 8 bytes a sample, one block in the device's depth, and 8 bytes on
    // top. For 1024 stereo frames at 24 bits, n is 2048 and the sum 49152 + 6144 + 8 = 55304; the
    // blocks then start at 0, 16384, 32768 and 49152.
    const size_t bytes = 24 * n + n * static_cast<size_t>(bits < 0 ? -bits : bits) / 8 + 8;
    allocation = calloc(1, bytes);
    if (!allocation) {
        ZrOutputDeviceGuard guard;
        opened->Release();
        return false;
    }
    uint8_t* base = static_cast<uint8_t*>(allocation);
    blocks[0] = reinterpret_cast<double*>(base);
    blocks[1] = reinterpret_cast<double*>(base + 8 * n);
    blocks[2] = reinterpret_cast<double*>(base + 16 * n);
    blocks[3] = reinterpret_cast<double*>(base + 24 * n);
    msPerFrame = 1000.0 / rate;
    ZrOutputDeviceGuard guard;
    device = opened;
    deviceBits = bits;
    deviceFlag = opened->NoOverlap() ? 1 : 0;
    return true;
}

uint32_t ZrOutBuffer::Write(uint32_t frames) {
    if (!device)
        return 0;
    if (frames > static_cast<uint32_t>(blockFrames))
        frames = static_cast<uint32_t>(blockFrames);
    // The whole block is processed even if fewer frames get written, and before the wait, so a
    // software gain or fade change made during the wait is heard from the next block on.
    ProcessBlock(current);
    // The device's Wait blocks until it can take a block: under no lock, so
    // that Stop and Pause from other threads reach the device meanwhile.
    device->Device()->Wait();

    EnterCriticalSection(ZrOutputDeviceLock());
    // A loop, because pauses may have risen again between the signal and retaking the lock. The
    // lock is released during the wait so that Resume and Stop can get in.
    while (pauses != 0 && stops == 0) {
        LeaveCriticalSection(ZrOutputDeviceLock());
        WaitForSingleObject(pauseGate, INFINITE);
        EnterCriticalSection(ZrOutputDeviceLock());
    }
    // One Write takes one counted stop and discards its block. Stop has reset the device, which
    // counts from 0 again, so the written counters must restart too, or ApplyGain and Buffered
    // would work from the wrong frame.
    if (stops != 0) {
        --stops;
        framesWritten = 0;
        blocksWritten = 0;
        LeaveCriticalSection(ZrOutputDeviceLock());
        ForgetStoppedSound();
        current = 0;
        return 1;
    }
    IGixOutDevice* out = device->Device();
    if (device->TakeConfigUpdate())
        out->UpdateConfig(nullptr);
    const uint32_t result = out->Write(blocks[3], frames);
    started = 1;
    framesWritten += frames;
    ++blocksWritten;
    // A new speed reaches the device one block late. TimeStretch sets -1 when it prepares the
    // first block at that speed; this write turns it into -2, and the next one calls SetSpeed and
    // clears it.
    if (pendingSpeed == -1) {
        pendingSpeed = -2;
    } else if (pendingSpeed == -2) {
        pendingSpeed = 0;
        out->SetSpeed(static_cast<uint32_t>(speed));
    }
    const int32_t written = blocksWritten;
    LeaveCriticalSection(ZrOutputDeviceLock());
    if (kind == GixSamplePcm && analyser && written > 1) {
        // The block before the current one, going round the ring: writing block 0 hands over block
        // 2 while block 1 is filled next. The analyser thus gets a newer block before the one it
        // holds is filled again.
        const int before = current == 0 ? 2 : current - 1;
        analyser->SetBuffer(blocks[before], static_cast<uint32_t>(blockFrames) *
                                                static_cast<uint32_t>(channels) * 8);
    }
    current = (current + 1) % 3;
    return result;
}

void ZrOutBuffer::ProcessBlock(int index) {
    double* block = blocks[index];
    if (!block)
        return;
    const uint32_t frames = static_cast<uint32_t>(blockFrames);
    // DSD data cannot be scaled or mixed like PCM, so it goes straight to conversion and the fades
    // are reported as off.
    if (kind != GixSampleDsd) {
        {
            ZrOutputDeviceGuard guard;
            echo.Process(block, frames);
        }
        TimeStretch(block, frames);
        ApplyGain(block, frames);
        ApplyFades(block, frames);
    } else if (status) {
        status->fadeOutRunning = 0;
        status->fadeInRunning = 0;
    }
    ZrPcmFromDouble(blocks[3], block, static_cast<int>(frames), deviceBits, channels);
}

// Walks the block and the boundary list side by side, so a track change inside a block switches
// the gain at the exact frame. With the block at 1000..1500 and the first track ending at 1200,
// 200 frames get the first gain and 300 the next one.
void ZrOutBuffer::ApplyGain(double* block, uint32_t frames) {
    ZrOutputDeviceGuard guard;
    const uint64_t blockStart = clockBase + framesWritten;
    const uint64_t blockEnd = blockStart + frames;
    uint64_t at = blockStart;
    for (int32_t i = 0; i < boundaryCount && at < blockEnd; ++i) {
        const uint64_t end = std::min(boundaries[i].end, blockEnd);
        if (end <= at)
            continue;
        const double factor = softwareGain / 100.0 * boundaries[i].gain;
        if (factor != 1.0) {
            double* sample = block + (at - blockStart) * channels;
            double* last = block + (end - blockStart) * channels;
            for (; sample < last; ++sample)
                *sample *= factor;
        }
        at = end;
    }
}

void ZrOutBuffer::ApplyFades(double* block, uint32_t frames) {
    ZrOutputDeviceGuard guard;
    if (!fadeInRunning && !fadeOutRunning)
        return;
    // The delay can span blocks: with 1500 frames left and blocks of 1000, the first block passes
    // untouched and leaves 500, and in the second the fade starts at frame 500.
    if (frames <= static_cast<uint32_t>(fadeOutDelay)) {
        fadeOutDelay -= static_cast<int32_t>(frames);
        return;
    }
    const uint32_t from = static_cast<uint32_t>(fadeOutDelay);
    double* part = block + static_cast<size_t>(from) * channels;
    const int32_t count = static_cast<int32_t>(frames - from);
    if (fadeOutRunning) {
        lastFadeFrames = fader.Apply(part, count, true);
        if (status)
            status->fadeOutPercent = Percent(fader.fadeOutDone, fader.fadeOutLength);
        if (fader.fadeOutDone >= fader.fadeOutLength)
            fadeOutRunning = 0;
    }
    if (fadeInRunning) {
        fader.Apply(part, count, false);
        if (status)
            status->fadeInPercent = Percent(fader.fadeInDone, fader.fadeInLength);
        if (fader.fadeInDone >= fader.fadeInLength)
            fadeInRunning = 0;
    }
    if (status)
        status->fadeInRunning = fadeInRunning;
    fadeOutDelay = 0;
}

void ZrOutBuffer::TimeStretch(double* block, uint32_t frames) {
    int32_t ratioSpeed = 0;
    bool prime = false;
    {
        ZrOutputDeviceGuard guard;
        if (speed == 100 && pendingSpeed <= 0)
            return;
        if (pendingSpeed > 0) {
            speed = pendingSpeed;
            pendingSpeed = -1;
        }
        const int32_t quality = ZrGetScalerQuality();
        if (quality != scalerQuality) {
            if (scaler)
                scaler->Release();
            scaler = nullptr;
            scalerPrimed = 0;
            if (quality > 0) {
                const int32_t window = std::min(1024 << (quality / 3), 2048);
                scaler = ZrCreatePitchScaler(channels, rate, 2 << quality, window);
                if (scaler && !scratch)
                    scratch = static_cast<double*>(
                        malloc(static_cast<size_t>(blockFrames) * channels * sizeof(double)));
            }
            scalerQuality = quality;
        }
        if (!scaler || scalerQuality == 0 || speed == 0 || !scratch)
            return;
        prime = !scalerPrimed;
        scalerPrimed = 1;
        ratioSpeed = speed;
    }
    // From here on the lock is not held, so the scaler's work does not hold up other threads;
    // scaler and scratch must therefore stay with the thread that writes.
    uint32_t produced = 0;
    const size_t samples = static_cast<size_t>(frames) * channels;
    if (prime) {
        // Fills the scaler's window so that its delay does not eat the start.
        if (ratioSpeed == 50) {
            scaler->SetRatio(0.5);
            // About one second of blocks: 44100 Hz with 1024 frames gives 43 passes. The output
            // lands in scratch and is dropped.
            const int32_t passes = std::max(1, rate / std::max(blockFrames, 1));
            for (int32_t p = 0; p < passes; ++p) {
                for (size_t i = 0; i < samples; ++i)
                    scratch[i] = (ZrRandomRange(0, 10) - 20) * 0.1;
                scaler->Process(scratch, frames, scratch, &produced);
            }
        }
        std::fill(scratch, scratch + samples, 0.0);
        scaler->Process(scratch, frames, scratch, &produced);
    }
    memcpy(scratch, block, samples * sizeof(double));
    // The device itself is told to play faster or slower, so the ratio goes the opposite way:
    // speed 200 gives 0.5, speed 50 gives 2.0.
    scaler->SetRatio(100.0 / ratioSpeed);
    scaler->Process(scratch, frames, block, &produced);
}

void ZrOutBuffer::AddTrackBoundary(int64_t framesRendered, ZrStatusMapping* mapping) {
    {
        ZrOutputDeviceGuard guard;
        if (framesRendered == -1) {
            ResetBoundaries();
            if (status)
                status->boundaryPending = 0;
        } else {
            UpdateBoundaries();
            // Closes the running track on the timeline: with clockBase 44100 and 441000 frames
            // rendered it ends at 485100, where the entry added below takes over.
            boundaries[boundaryCount - 1].end = clockBase + static_cast<uint64_t>(framesRendered);
            if (boundaryCount == boundaryCapacity) {
                void* grown = realloc(boundaries, sizeof(ZrTrackBoundary) * boundaryCapacity * 2);
                if (!grown)
                    return;
                boundaries = static_cast<ZrTrackBoundary*>(grown);
                boundaryCapacity *= 2;
            }
            if (mapping)
                mapping->AddRef();
            boundaries[boundaryCount++] = {1.0, UINT64_MAX, 0, mapping};
            if (status)
                status->boundaryPending = 1;
        }
    }
    ZrOutputDeviceGuard guard;
    // Both fades are cancelled here, so one meant for the next track must be started after this
    // call.
    fader.fadeOutDone = 0;
    fadeOutRunning = 0;
    fadeOutDelay = 0;
    fader.fadeInDone = 0;
    fadeInRunning = 0;
}

int64_t ZrOutBuffer::UpdateBoundaries() {
    if (stops != 0)
        return -1;
    // Until a block has been written, the device's count is not used and the position is clockBase
    // alone.
    const uint64_t played = device && started ? device->Device()->GetPosition() : 0;
    const uint64_t heard = clockBase + played;
    // Moves past finished tracks, several at once if need be. With an end at 441000 and 485100
    // frames heard, boundaryBase becomes 441000 and the result is 44100, one second into the next
    // track at 44100 Hz.
    while (boundaryCount > 1 && boundaries[0].end != UINT64_MAX && heard >= boundaries[0].end) {
        boundaryBase = boundaries[0].end;
        clockBase += boundaries[0].addend;
        if (status)
            status->SetMapping(boundaries[1].mapping);
        if (boundaries[1].mapping) {
            boundaries[1].mapping->Release();
            boundaries[1].mapping = nullptr;
        }
        if (boundaries[0].mapping)
            boundaries[0].mapping->Release();
        memmove(boundaries, boundaries + 1, sizeof(ZrTrackBoundary) * (boundaryCount - 1));
        --boundaryCount;
        if (status)
            status->boundaryPending = 0;
    }
    return heard > boundaryBase ? static_cast<int64_t>(heard - boundaryBase) : 0;
}

uint32_t ZrOutBuffer::GetPosition() {
    int64_t frames;
    {
        ZrOutputDeviceGuard guard;
        frames = UpdateBoundaries();
    }
    // With a stop pending the device's count has been reset, so the last known position is
    // returned instead of a jump back.
    if (frames < 0 || rate == 0)
        return status ? status->position.load() : 0;
    const uint64_t ms = static_cast<uint64_t>(frames) * 1000 / static_cast<uint64_t>(rate);
    const uint32_t value = ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
    if (status)
        status->SetPosition(value);
    return value;
}

void ZrOutBuffer::Drain(DWORD stallMs) {
    uint64_t last = UINT64_MAX;
    DWORD since = ZrPlaybackClock.now();
    for (;;) {
        bool paused;
        IGixOutDevice* out;
        {
            ZrOutputDeviceGuard guard;
            if (!device || stops != 0)
                return;
            out = device->Device();
            const uint64_t played = out->GetPosition();
            if (played >= framesWritten)
                return;
            paused = pauses != 0;
            // A pause keeps restarting the timer, so it does not count as a stall.
            if (played != last || paused) {
                last = played;
                since = ZrPlaybackClock.now();
            }
        }
        if (ZrPlaybackClock.now() - since >= stallMs)
            return;
        // A device that plays as it is waited on moves on here; the others
        // answer at once while they have room.
        if (!paused)
            out->Wait();
        ZrPlaybackClock.sleep(1);
    }
}

uint64_t ZrOutBuffer::Buffered() {
    ZrOutputDeviceGuard guard;
    if (blocksWritten <= 1 || !device)
        return 0;
    const uint64_t played = device->Device()->GetPosition();
    return framesWritten > played ? framesWritten - played : 0;
}

uint64_t ZrOutBuffer::DevicePosition() {
    ZrOutputDeviceGuard guard;
    if (blocksWritten <= 1 || !device)
        return 0;
    return device->Device()->GetPosition();
}

void ZrOutBuffer::ForgetStoppedSound() {
    if (analyser)
        analyser->SetBuffer(nullptr, 0);
    if (kind == GixSamplePcm && scaler && scratch) {
        // Flushes what the scaler still holds of the stopped sound.
        ZrFillSilence(scratch, static_cast<uint32_t>(blockFrames), static_cast<uint32_t>(channels),
                      -64);
        uint32_t produced = 0;
        scaler->Process(scratch, static_cast<uint32_t>(blockFrames), scratch, &produced);
    }
}

void ZrOutBuffer::SetClock(uint32_t ms) {
    bool stopTaken = false;
    {
        ZrOutputDeviceGuard guard;
        if (stops != 0) {
            // The device was reset and counts from 0 again: so does what
            // was written to it.
            framesWritten = 0;
            blocksWritten = 0;
            stopTaken = true;
        }
        // MulDiv keeps the product in 64 bits: 90500 ms at 44100 Hz becomes frame 3991050.
        clockBase = static_cast<uint64_t>(MulDiv(static_cast<int>(ms), rate, 1000));
        boundaryBase = 0;
        // Entry 0 stays, with its gain, and is opened again below; the tracks queued behind it are
        // dropped.
        for (int32_t i = 1; i < boundaryCount; ++i) {
            if (boundaries[i].mapping)
                boundaries[i].mapping->Release();
        }
        boundaryCount = 1;
        boundaries[0].end = UINT64_MAX;
        stops = 0;
        if (status)
            status->boundaryPending = 0;
    }
    if (stopTaken)
        ForgetStoppedSound();
}

void ZrOutBuffer::Stop() {
    ZrOutputDeviceGuard guard;
    // Of several pending stops, the first alone resets the device. The gate is opened and pauses
    // cleared so that a Write held in a pause wakes and takes the stop.
    if (++stops == 1) {
        if (device)
            device->Device()->Reset();
        if (pauseGate)
            SetEvent(pauseGate);
        pauses = 0;
        started = 0;
    }
}

void ZrOutBuffer::Pause() {
    ZrOutputDeviceGuard guard;
    // Pauses nest: the first halts the device, and the Resume that brings the count to 0 releases
    // it. Before the first write the device is left alone and the gate holds Write back.
    if (++pauses == 1) {
        if (started && device)
            device->Device()->Pause();
        if (pauseGate)
            ResetEvent(pauseGate);
    }
}

void ZrOutBuffer::Resume() {
    ZrOutputDeviceGuard guard;
    if (--pauses == 0) {
        if (started && device)
            device->Device()->Resume();
        if (pauseGate)
            SetEvent(pauseGate);
    }
    // A Resume without a matching Pause, for instance after Stop cleared the count, must not leave
    // -1, or the next Pause would reach 0 and do nothing.
    if (pauses < 0)
        pauses = 0;
}

void ZrOutBuffer::SetVolume(int32_t percent) {
    ZrOutputDeviceGuard guard;
    // Amplification is left to software: 150 sets the device to 100 and multiplies the samples by
    // 1.5. Below 100 the device is asked first; if it declines 40, the samples are multiplied by
    // 0.4 instead.
    if (percent >= 100) {
        if (device)
            device->Device()->SetVolume(100);
        deviceVolume = 100;
        softwareGain = percent;
    } else if (device &&
               device->Device()->SetVolume(static_cast<uint32_t>(percent < 0 ? 0 : percent))) {
        deviceVolume = percent < 0 ? 0 : percent;
        softwareGain = 100;
    } else {
        deviceVolume = 100;
        softwareGain = percent < 0 ? 0 : percent;
    }
    if (status)
        status->volume = deviceVolume;
}

void ZrOutBuffer::SetSpeed(int32_t percent) {
    percent = std::clamp(percent, 50, 200);
    ZrOutputDeviceGuard guard;
    // A request for the speed in force still counts while another one is pending, since it must
    // replace that one.
    if (percent == speed && pendingSpeed <= 0)
        return;
    if (ZrGetScalerQuality() == 0) {
        if (device)
            device->Device()->SetSpeed(static_cast<uint32_t>(percent));
        speed = percent;
        pendingSpeed = 0;
    } else {
        pendingSpeed = percent;
    }
}

void ZrOutBuffer::SetGain(double factor) {
    ZrOutputDeviceGuard guard;
    // The last entry is the track being written, so call this after AddTrackBoundary, whose new
    // entry starts at 1.0.
    boundaries[boundaryCount - 1].gain = factor;
}

void ZrOutBuffer::SetEcho(uint32_t delayMs, uint32_t feedbackPerMille) {
    ZrOutputDeviceGuard guard;
    echo.Setup(delayMs, feedbackPerMille, static_cast<uint32_t>(rate),
               static_cast<uint32_t>(channels));
}

void ZrOutBuffer::StartFadeOut(int32_t durationMs, int32_t delayMs) {
    ZrOutputDeviceGuard guard;
    fader.fadeOutDone = 0;
    if (durationMs == -1) {
        fadeOutRunning = 0;
        fadeOutDelay = 0;
        return;
    }
    fadeOutRunning = 1;
    // Times become frames: 2000 ms at 48000 Hz is 96000, and a delay of 500 ms is 24000. Negative
    // results are raised to 0.
    fader.SetFadeOut(static_cast<uint32_t>(std::max(0, MulDiv(durationMs, rate, 1000))),
                     static_cast<uint32_t>(channels));
    fadeOutDelay = std::max(0, MulDiv(delayMs, rate, 1000));
}

void ZrOutBuffer::StartFadeIn(int32_t ms) {
    ZrOutputDeviceGuard guard;
    fader.fadeInDone = 0;
    if (ms == -1) {
        fadeInRunning = 0;
        return;
    }
    fadeInRunning = 1;
    fader.SetFadeIn(static_cast<uint32_t>(std::max(0, MulDiv(ms, rate, 1000))),
                    static_cast<uint32_t>(channels));
    // ApplyFades holds back both fades by this one delay, so it is cleared for the fade-in to
    // start with the next block.
    fadeOutDelay = 0;
}
