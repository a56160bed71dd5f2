// Wave-in capture: records the default wave-in device (44100 Hz, stereo,
// 16 bits, blocks of 7056 bytes) in two alternating headers and gives each
// recorded block to the player's spectrum analyser.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstdint>

#include "playback/input_thread.h"

// 1 turns wave-in capture off: a capture thread then opens no device. The
// settings option "WaveIn" sets it; until the settings are applied it is 1,
// so nothing records without the user's choice.
extern std::atomic<uint8_t> ZrWaveInDisabled;

class ZrWaveInThread : public ZrInputThread {
public:
    // Sets the analyser's input format to 44100 Hz, 2 channels, 16 bits.
    // The owner starts the thread.
    explicit ZrWaveInThread(ZrSpectrumAnalyzer* analyser);
    // Stops the recording, waits for the thread without limit and detaches
    // the analyser's buffer before the buffers go.
    ~ZrWaveInThread() override;

    void ThreadProc() override;

private:
    static void CALLBACK OnWaveIn(HWAVEIN handle, UINT message, DWORD_PTR instance,
                                  DWORD_PTR param1, DWORD_PTR param2);
    // Hands the recorded block of a header to the analyser through the ring.
    void Deliver(const WAVEHDR& header);

    WAVEHDR headers[2] = {};
    HANDLE stopEvent = nullptr;  // manual reset
    uint8_t* memory = nullptr;   // six blocks: four analysis buffers, two capture buffers
};

// A new capture thread on the analyser, not started.
ZrInputThread* ZrCreateWaveInThread(ZrSpectrumAnalyzer* analyser);
