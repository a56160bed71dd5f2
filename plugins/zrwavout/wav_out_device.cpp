/*
 * Turns the calls on an opened device into WAV data, a simulated play position and log lines.
 * Write appends to the file and raises written; Advance on the real clock, or WaitVirtual on the
 * virtual one, raises played up to written at most, and the difference is the queue. The lock
 * guards these counters, and the condition variable wakes a sleeping Wait after a write, pause,
 * resume or reset so that it looks at them again.
 */
#include "plugins/zrwavout/wav_out_device.h"

#include <cmath>

namespace {

std::string Number(const char* name, uint64_t value) {
    return std::string(name) + "=" + std::to_string(value);
}

}  // namespace

// A negative format code has its sign dropped for the size: -32 with 2 channels gives 32 / 8 * 2 =
// 8 bytes a frame, 24 with 2 channels gives 6.
ZrWavOutDevice::ZrWavOutDevice(ZrWavOutContext& shared, uint32_t openNumber,
                               const GixOutDeviceFormat& opened, uint32_t block)
    : context(shared), number(openNumber), format(opened), blockFrames(block),
      frameBytes(static_cast<uint32_t>(opened.sampleFormat < 0 ? -opened.sampleFormat
                                                               : opened.sampleFormat) /
                 8 * opened.channels),
      file(shared.folder, opened.sampleFormat, opened.sampleRate, opened.channels) {
    InitializeCriticalSection(&lock);
    InitializeConditionVariable(&changed);
    QueryPerformanceFrequency(&frequency);
    // The first Advance measures from here, so the clock runs from the opening.
    QueryPerformanceCounter(&last);
}

// The answer of Count is dropped, so a fail rule cannot stop the closing. The file is finished
// before the log line is written.
ZrWavOutDevice::~ZrWavOutDevice() {
    context.log.Count("Close");
    file.Finish();
    EnterCriticalSection(&lock);
    Log("Close", Number("frames", sent), 1);
    LeaveCriticalSection(&lock);
    DeleteCriticalSection(&lock);
}

void ZrWavOutDevice::Advance() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (context.recipe.clock == ZrWavClock::Real && !paused) {
        const double seconds = static_cast<double>(now.QuadPart - last.QuadPart) /
                               static_cast<double>(frequency.QuadPart);
        // The fraction is kept between calls. At 44100 Hz, 0.01 ms is 0.441 frames, which whole
        // numbers would lose at every quick call.
        playedExact += seconds * format.sampleRate;
        // An empty queue earns no credit: with 1000 frames written and time for 1500, played stops
        // at 1000.
        if (playedExact > static_cast<double>(written))
            playedExact = static_cast<double>(written);
        played = static_cast<uint64_t>(playedExact);
    }
    // Moved on even while paused, so that paused time is never counted as playing time later.
    last = now;
}

// Virtual time is split into whole seconds and a rest to keep the products small: 66150 frames at
// 44100 Hz give 1000000 + 500000 microseconds. Reset leaves virtualFrames alone, so the stamps do
// not jump back.
uint64_t ZrWavOutDevice::Now() const {
    if (context.recipe.clock == ZrWavClock::Virtual)
        return virtualFrames / format.sampleRate * 1000000 +
               virtualFrames % format.sampleRate * 1000000 / format.sampleRate;
    return context.log.RealMicroseconds();
}

void ZrWavOutDevice::Log(const char* call, const std::string& details, uint64_t result) {
    context.log.Write(Now(), number, call, details, result);
}

// Does not wait for room in the queue; pacing is left to Wait. Null data is accepted with 0
// frames, and a failed append leaves the counters as they were.
uint32_t GIX_CALL ZrWavOutDevice::Write(const void* data, uint32_t frames) {
    const bool fail = context.log.Count("Write");
    EnterCriticalSection(&lock);
    // Must come before written grows. Otherwise time that passed with an empty queue would play
    // the new frames at once.
    Advance();
    std::string details = Number("frames", frames);
    uint32_t result = 0;
    if (!fail && (data || !frames) &&
        file.Append(data, static_cast<uint64_t>(frames) * frameBytes)) {
        written += frames;
        sent += frames;
        result = 1;
        // The path is logged once, with the first accepted write after which the writer has one.
        if (!fileNamed && !file.Path().empty()) {
            fileNamed = true;
            details += " file=\"" + ZrWavCallLog::Utf8(file.Path().c_str()) + "\"";
        }
    }
    Log("Write", details, result);
    LeaveCriticalSection(&lock);
    WakeAllConditionVariable(&changed);
    return result;
}

// Called with the lock held; the sleep gives it up so that other calls get in. With 2 blocks of
// 480 frames room is 480, so 960 queued frames at 48000 Hz wait for 480 frames, or 10 ms.
uint32_t ZrWavOutDevice::WaitReal() {
    // Comparing a count rather than a flag also catches a Reset that was followed by a Pause or
    // Write before this thread got the lock back.
    const uint32_t generation = resets;
    const uint64_t room = static_cast<uint64_t>(context.recipe.bufferBlocks - 1) * blockFrames;
    for (;;) {
        Advance();
        if (resets != generation)
            return 1;
        if (paused) {
            SleepConditionVariableCS(&changed, &lock, INFINITE);
            continue;
        }
        const uint64_t queued = written - played;
        if (queued <= room)
            return 1;
        const double ms = static_cast<double>(queued - room) * 1000.0 / format.sampleRate;
        // Rounded up plus 1 ms, so that the frames have normally played on waking. An early wake
        // just goes round the loop again.
        SleepConditionVariableCS(&changed, &lock, static_cast<DWORD>(std::ceil(ms)) + 1);
    }
}

uint32_t ZrWavOutDevice::WaitVirtual() {
    const uint32_t generation = resets;
    while (paused && resets == generation)
        SleepConditionVariableCS(&changed, &lock, INFINITE);
    if (resets != generation)
        return 1;
    // The clock moves a full block even when less is queued: with 480-frame blocks and 200 frames
    // queued, time gains 480 and played gains 200.
    virtualFrames += blockFrames;
    const uint64_t queued = written - played;
    played += queued < blockFrames ? queued : blockFrames;
    return 1;
}

// A call chosen to fail returns 0 without blocking. The log line is written after the wait, so
// calls made meanwhile stand before it.
uint32_t GIX_CALL ZrWavOutDevice::Wait() {
    const bool fail = context.log.Count("Wait");
    EnterCriticalSection(&lock);
    uint32_t result = 0;
    if (!fail)
        result = context.recipe.clock == ZrWavClock::Virtual ? WaitVirtual() : WaitReal();
    Log("Wait", Number("played", played), result);
    LeaveCriticalSection(&lock);
    return result;
}

uint64_t GIX_CALL ZrWavOutDevice::GetPosition() {
    const bool fail = context.log.Count("GetPosition");
    EnterCriticalSection(&lock);
    Advance();
    const uint64_t result = fail ? 0 : played;
    Log("GetPosition", std::string(), result);
    LeaveCriticalSection(&lock);
    return result;
}

uint32_t GIX_CALL ZrWavOutDevice::Reset() {
    const bool fail = context.log.Count("Reset");
    EnterCriticalSection(&lock);
    // Brings played up to date first, so the logged split is right: 960 written and 300 played
    // give queued=660. The file keeps the discarded frames, and sent still counts them.
    Advance();
    // What the reset throws away is what was written and never played.
    const std::string details = Number("played", played) + " " + Number("queued", written - played);
    if (!fail) {
        written = 0;
        played = 0;
        playedExact = 0.0;
        paused = false;
        ++resets;
    }
    Log("Reset", details, fail ? 0 : 1);
    LeaveCriticalSection(&lock);
    WakeAllConditionVariable(&changed);
    return fail ? 0 : 1;
}

uint32_t GIX_CALL ZrWavOutDevice::Pause() {
    const bool fail = context.log.Count("Pause");
    EnterCriticalSection(&lock);
    // Credits the time up to now while the device still counts as running; once paused is set,
    // Advance would skip it.
    Advance();
    if (!fail)
        paused = true;
    Log("Pause", std::string(), fail ? 0 : 1);
    LeaveCriticalSection(&lock);
    // Moves a Wait that sleeps with a time limit over to the unlimited sleep for a pause.
    WakeAllConditionVariable(&changed);
    return fail ? 0 : 1;
}

uint32_t GIX_CALL ZrWavOutDevice::Resume() {
    const bool fail = context.log.Count("Resume");
    EnterCriticalSection(&lock);
    // Runs while paused is still set, so it just moves the time base past the pause.
    Advance();
    if (!fail)
        paused = false;
    Log("Resume", std::string(), fail ? 0 : 1);
    LeaveCriticalSection(&lock);
    WakeAllConditionVariable(&changed);
    return fail ? 0 : 1;
}

// The percentage is logged but not applied to the samples. Any nonzero recipe value is answered as
// 1.
uint32_t GIX_CALL ZrWavOutDevice::SetVolume(uint32_t percent) {
    const bool fail = context.log.Count("SetVolume");
    const uint32_t result = fail || !context.recipe.volume ? 0 : 1;
    EnterCriticalSection(&lock);
    Log("SetVolume", Number("percent", percent), result);
    LeaveCriticalSection(&lock);
    return result;
}

uint32_t GIX_CALL ZrWavOutDevice::SetSpeed(uint32_t percent) {
    const bool fail = context.log.Count("SetSpeed");
    const uint32_t result = fail || !context.recipe.speed ? 0 : 1;
    EnterCriticalSection(&lock);
    Log("SetSpeed", Number("percent", percent), result);
    LeaveCriticalSection(&lock);
    return result;
}

uint64_t GIX_CALL ZrWavOutDevice::UpdateConfig(void*) {
    context.log.Count("UpdateConfig");
    EnterCriticalSection(&lock);
    Log("UpdateConfig", std::string(), 0);
    LeaveCriticalSection(&lock);
    return 0;
}
