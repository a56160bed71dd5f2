/*
 * Records 16-bit stereo at 44100 Hz and hands each block to the spectrum analyser. Two headers
 * take turns at the device: ThreadProc queues them and waits for the event that OnWaveIn sets when
 * one is full, and Deliver copies the block into a ring of three buffers, so the header can be
 * queued again while the analyser still reads. The stop event or the terminated flag ends the
 * loop; then the device is reset, the headers are unprepared and the device is closed, in that
 * order.
 */
#include "playback/wave_in_thread.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "playback/audio_tap_lock.h"
#include "playback/spectrum_analyzer.h"
#include "playback/wave_in_api.h"

// Starts at 1, so capture stays off until this is cleared. ThreadProc reads it once, at its start.
std::atomic<uint8_t> ZrWaveInDisabled{1};

namespace {

constexpr DWORD PausePollMs = 40;
constexpr DWORD StillPlayingRetryMs = 10;

}  // namespace

ZrWaveInThread::ZrWaveInThread(ZrSpectrumAnalyzer* analyser) : ZrInputThread(analyser) {
    // Manual reset: once set it stays set, so every later wait on it returns at once.
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // One zeroed allocation of six blocks: the first four go to the buffers, the last two to the
    // headers.
    memory = static_cast<uint8_t*>(std::calloc(6, BlockBytes));
    if (memory) {
        for (int i = 0; i < 4; ++i)
            buffers[i] = memory + i * BlockBytes;
        for (int i = 0; i < 2; ++i) {
            headers[i].lpData = reinterpret_cast<LPSTR>(memory + (4 + i) * BlockBytes);
            headers[i].dwBufferLength = BlockBytes;
        }
    }
    // An auto-reset event for each header, carried in dwUser where OnWaveIn finds it. A wait that
    // succeeds uses the signal up.
    for (WAVEHDR& header : headers)
        header.dwUser = reinterpret_cast<DWORD_PTR>(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (analyser)
        analyser->SetFormat(44100, 2, 16);
}

ZrWaveInThread::~ZrWaveInThread() {
    // Wakes the thread from its waits. The events and the memory may go only after Wait has
    // returned, since the thread uses both until its end.
    if (stopEvent)
        SetEvent(stopEvent);
    Terminate();
    Wait(INFINITE);
    // The analyser may still point into the memory freed below, so it is detached first.
    if (analyser)
        analyser->SetBuffer(nullptr, 0);
    if (stopEvent)
        CloseHandle(stopEvent);
    for (WAVEHDR& header : headers)
        if (header.dwUser)
            CloseHandle(reinterpret_cast<HANDLE>(header.dwUser));
    std::free(memory);
}

// Called by the driver, where further waveIn calls could deadlock, so it does no more than set the
// header's event and leaves the work to ThreadProc.
void CALLBACK ZrWaveInThread::OnWaveIn(HWAVEIN, UINT message, DWORD_PTR, DWORD_PTR param1,
                                       DWORD_PTR) {
    if (message != WIM_DATA || !param1)
        return;
    const WAVEHDR* header = reinterpret_cast<const WAVEHDR*>(param1);
    if (header->dwUser)
        SetEvent(reinterpret_cast<HANDLE>(header->dwUser));
}

void ZrWaveInThread::Deliver(const WAVEHDR& header) {
    // A device never records more than the header holds, but the count comes
    // from the driver: never copy beyond the block.
    const uint32_t recorded =
        header.dwBytesRecorded < BlockBytes ? header.dwBytesRecorded : BlockBytes;
    // Held over the copy and the attachment together, so that the drawing thread never reads a
    // half-written block.
    ZrAudioTapGuard lock;
    uint8_t* target = buffers[ring];
    std::memcpy(target, header.lpData, recorded);
    analyser->SetBuffer(target, recorded);
    // Runs 0, 1, 2, 0, so a new block does not overwrite the one attached last.
    ring = ring == 2 ? 0 : ring + 1;
}

void ZrWaveInThread::ThreadProc() {
    if (ZrWaveInDisabled || !memory || !stopEvent || !analyser || !headers[0].dwUser ||
        !headers[1].dwUser)
        return;

    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    // 44100 frames of 4 bytes each.
    format.nAvgBytesPerSec = 176400;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    HWAVEIN device = nullptr;
    if (ZrWaveInCalls.open(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(OnWaveIn), 0,
                           CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
        return;

    for (WAVEHDR& header : headers)
        ZrWaveInCalls.prepareHeader(device, &header, sizeof(WAVEHDR));

    // Which headers the device holds: only those give their event back on a
    // reset.
    bool queued[2] = {false, false};
    // The header whose block is due next. At the top of each pass it is the only one the device
    // holds.
    int current = 0;
    if (!terminated &&
        ZrWaveInCalls.addBuffer(device, &headers[0], sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
        queued[0] = true;
        ZrWaveInCalls.start(device);
        while (!terminated) {
            bool stop = false;
            bool idled = false;
            while (!terminated && (paused || !analyser->IsEnabled())) {
                idled = true;
                // Waiting on the stop event instead of sleeping lets a stop end the pause at once.
                if (WaitForSingleObject(stopEvent, PausePollMs) == WAIT_OBJECT_0) {
                    stop = true;
                    break;
                }
            }
            if (stop || terminated)
                break;
            // Going on continues with the next block: blocks recorded while
            // idle go back to the device unread, in the device's order.
            for (int drop = 0; idled && drop < 2 && !stop; ++drop) {
                // A timeout of 0 only asks whether the block is full. If it is, the signal is used
                // up, so the header counts as not queued until it is added again.
                const HANDLE done = reinterpret_cast<HANDLE>(headers[current].dwUser);
                if (!queued[current] || WaitForSingleObject(done, 0) != WAIT_OBJECT_0)
                    break;
                queued[current] = false;
                stop = ZrWaveInCalls.addBuffer(device, &headers[current], sizeof(WAVEHDR)) !=
                       MMSYSERR_NOERROR;
                queued[current] = !stop;
                if (queued[1 - current])
                    current = 1 - current;
            }
            if (stop)
                break;
            // The second header is queued before the wait, so the device has a block to go on with
            // while Deliver copies the first.
            const int other = 1 - current;
            if (!queued[other]) {
                if (ZrWaveInCalls.addBuffer(device, &headers[other], sizeof(WAVEHDR)) !=
                    MMSYSERR_NOERROR)
                    break;
                queued[other] = true;
            }
            const HANDLE events[2] = {stopEvent, reinterpret_cast<HANDLE>(headers[current].dwUser)};
            // The stop event comes first in the array and wins when both are set. A failed wait
            // ends the loop as well.
            if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
                break;
            // The event has been used up; were the header still marked as queued, the wait after
            // the reset would never end.
            queued[current] = false;
            Deliver(headers[current]);
            current = other;
        }
    }

    // A reset hands back the blocks still queued, and each sets its event through OnWaveIn.
    // Waiting for them makes sure that the driver is done with the headers before they are
    // unprepared.
    ZrWaveInCalls.reset(device);
    for (int i = 0; i < 2; ++i)
        if (queued[i])
            WaitForSingleObject(reinterpret_cast<HANDLE>(headers[i].dwUser), INFINITE);
    for (WAVEHDR& header : headers)
        while (ZrWaveInCalls.unprepareHeader(device, &header, sizeof(WAVEHDR)) ==
               WAVERR_STILLPLAYING)
            Sleep(StillPlayingRetryMs);
    while (ZrWaveInCalls.close(device) == WAVERR_STILLPLAYING)
        Sleep(StillPlayingRetryMs);
}

ZrInputThread* ZrCreateWaveInThread(ZrSpectrumAnalyzer* analyser) {
    // A failed allocation gives null instead of an exception.
    return new (std::nothrow) ZrWaveInThread(analyser);
}
