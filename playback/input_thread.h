// The capture thread of players whose sound does not pass through the
// program (player plug-ins, the CD drive): it records what the sound card
// plays and hands it to the player's spectrum analyser. The recording itself
// belongs to the kind (wave_in_thread.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "base/threads/zr_thread.h"

class ZrSpectrumAnalyzer;

class ZrInputThread : public ZrThread {
public:
    // 1764 stereo 16-bit frames: 40 ms at 44100 Hz.
    static constexpr uint32_t BlockBytes = 7056;

    // analyser: fed, not owned. Runs below normal priority.
    explicit ZrInputThread(ZrSpectrumAnalyzer* analyser);
    ~ZrInputThread() override;

    // 1 stops feeding the analyser (the player paused or stopped), 0 feeds
    // again.
    void SetPaused(bool on) { paused = on ? 1 : 0; }
    bool IsPaused() const { return paused != 0; }

protected:
    ZrSpectrumAnalyzer* analyser;
    // Analysis buffers of BlockBytes each, owned by the kind; the first three
    // form the ring that the analyser is given in turn, so the block the LCD
    // reads is not overwritten by the next one.
    uint8_t* buffers[4] = {};
    int ring = 0;  // 0..2
    std::atomic<uint8_t> paused{0};
};
