// The output chain of a play thread: takes blocks of interleaved doubles to
// the output device of the current device record, applying on the way the
// echo, the speed change through the time-stretch library, the gain of each
// track with the software volume, the fades, and the conversion to the
// device's format. Keeps the track boundaries of gapless playback and turns
// the device's frame counter into the song position.
//
// Threads: the play thread calls Open, Write and Close; the controller's
// thread (through the play thread) Pause, Resume, Stop, the volume, speed and
// gain; the decode-ahead thread GetPosition and AddTrackBoundary. Every field
// change and device call happens under the output-device lock
// (output_device_lock.h), except the device's blocking Wait, made under no lock.
#pragma once
#include <windows.h>

#include <cstdint>

#include "playback/echo.h"
#include "playback/fader.h"

class ZrOpenedDevice;
class ZrPlayStatus;
class ZrSpectrumAnalyzer;
class ZrStatusMapping;
struct IZrPitchScaler;

struct ZrTrackBoundary {
    double gain;
    uint64_t end;  // frames on the chain's timeline, UINT64_MAX = open
    uint64_t addend;
    ZrStatusMapping* mapping;  // one reference
};

class ZrOutBuffer {
public:
    ZrOutBuffer();
    virtual ~ZrOutBuffer();
    ZrOutBuffer(const ZrOutBuffer&) = delete;
    ZrOutBuffer& operator=(const ZrOutBuffer&) = delete;

    // kind: -1, 0 PCM or 1 DSD; bits: the format the blocks carry (-64).
    bool Open(ZrPlayStatus* status, int32_t kind, int32_t rate, int32_t channels, int32_t bits,
              int32_t blockFrames);
    void Close();
    bool IsOpen() const { return device != nullptr; }

    // The current block to fill: blockFrames x channels doubles.
    double* CurrentBlock() const { return blocks[current]; }
    int32_t GetBlockFrames() const { return blockFrames; }
    // Processes and writes the current block's first frames frames (0: only
    // waits for room); the device's result, or 1 when a pending stop
    // consumed the call.
    uint32_t Write(uint32_t frames);
    void ProcessBlock(int index);

    // A next track starts after framesRendered frames; -1 clears the list.
    void AddTrackBoundary(int64_t framesRendered, ZrStatusMapping* mapping);
    // ms of the current track heard; written into the status block.
    uint32_t GetPosition();
    // Waits until the device has played every frame written, so that a
    // reset after it throws nothing away. Returns at a stop, or once the
    // device's position has stood still for stallMs while not paused.
    void Drain(DWORD stallMs);
    // Frames queued in the device; frames the device has played.
    uint64_t Buffered();
    uint64_t DevicePosition();
    // The play thread's start of a run at ms of the song; a stop still
    // pending there (none of its writes took it) is taken here.
    void SetClock(uint32_t ms);

    void Stop();
    void Pause();
    void Resume();
    void SetVolume(int32_t percent);
    void SetSpeed(int32_t percent);
    // ReplayGain factor of the track being written.
    void SetGain(double factor);
    void SetEcho(uint32_t delayMs, uint32_t feedbackPerMille);
    // duration -1 cancels.
    void StartFadeOut(int32_t durationMs, int32_t delayMs);
    void StartFadeIn(int32_t ms);

    bool HasDeviceFlag() const { return deviceFlag != 0; }
    int32_t GetDeviceBits() const { return deviceBits; }
    int32_t GetBlocksWritten() const { return blocksWritten; }
    int32_t GetSpeed() const { return speed; }
    int32_t GetSoftwareGain() const { return softwareGain; }
    bool IsFadeOutRunning() const { return fadeOutRunning != 0; }

private:
    bool Negotiate();
    // After a stop: the sound held back for the stopped device goes.
    void ForgetStoppedSound();
    void ResetBoundaries();
    // Under the lock: frames of the current track heard, or -1 when a stop is pending.
    int64_t UpdateBoundaries();
    void TimeStretch(double* block, uint32_t frames);
    void ApplyGain(double* block, uint32_t frames);
    void ApplyFades(double* block, uint32_t frames);

    ZrTrackBoundary* boundaries;
    int32_t boundaryCount;
    int32_t boundaryCapacity;
    ZrFader fader;
    ZrEcho echo;
    ZrPlayStatus* status;
    ZrSpectrumAnalyzer* analyser;
    HANDLE pauseGate;
    int32_t kind;
    int32_t rate;
    int32_t channels;
    int32_t deviceVolume;
    int32_t softwareGain;
    int32_t speed;
    int32_t pendingSpeed;
    int32_t pauses;
    int32_t stops;
    int32_t fadeOutDelay;
    int32_t lastFadeFrames;
    uint8_t fadeInRunning;
    uint8_t fadeOutRunning;
    uint8_t started;
    ZrOpenedDevice* device;
    double* blocks[4];
    void* allocation;
    int32_t blockFrames;
    int32_t requestedBits;
    int32_t deviceBits;
    int32_t current;
    int32_t blocksWritten;
    double msPerFrame;
    uint64_t clockBase;
    uint64_t framesWritten;
    uint64_t boundaryBase;
    double* scratch;
    IZrPitchScaler* scaler;
    int32_t scalerQuality;
    uint8_t scalerPrimed;
    uint8_t deviceFlag;
};
