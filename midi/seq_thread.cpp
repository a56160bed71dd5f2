/*
 * Plays a list of timed MIDI cells to as many as eight output ports from a thread of its own. The
 * main thread's operations only set command flags under the lock and wake the thread, while Stop
 * and Pause also wait for its acknowledgement; ThreadProc looks at the flags between cells and
 * parks, pauses or seeks. Song time is the time elapsed since clockBase multiplied by
 * appliedSpeed, so speed changes, pauses, seeks, loops and waits after resets are all made by
 * moving clockBase. Volume and both fades are multiplied into one factor that scales the song's
 * own channel volumes. The shared state field is 1 while playing, 2 paused, 3 stopped, 4 seeking
 * and 0 after the devices failed to open.
 */
#include "midi/seq_thread.h"

#include <objbase.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/shell/message_box.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/files/work_folder_paths.h"
#include "midi/midi_info.h"
#include "midi/midi_module.h"
#include "midi/midi_out_api.h"
#include "playback/player.h"
#include "resources/string_ids.h"

namespace {

// Indexed by the reset number that ResetOfKind returns. Row 0 is empty because 0 stands for no
// reset, and SendReset returns before it would use that row.
const uint8_t ZrResetBytes[5][12] = {
    {},
    {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
    {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7},
    {0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0x00, 0x7F, 0x00, 0x01, 0xF7},
    {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7},
};
// The rows above are padded to 12 bytes, so the count to send is kept separately and has to change
// together with its row.
const uint32_t ZrResetLength[5] = {0, 6, 11, 11, 9};

// One entry per channel, like the program table below; SendMapSetup uses both in map mode 10 only.
constexpr uint8_t ZrCm64Msb[16] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                                   0x7F, 0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E};
constexpr uint8_t ZrCm64Program[16] = {0,   68,  48, 95, 78, 41, 3,  110,
                                       122, 127, 27, 29, 0,  43, 13, 46};

// Modes 2 to 5 and 6 to 9 both run through the values 1 to 4, so mode 4 and mode 8 each give 3.
// The two groups differ in how SendChannelMessage applies the value. A mode outside 0 to 10 gives
// 0.
uint8_t MapLsb(int32_t mode) {
    static const uint8_t lsb[11] = {0, 0, 1, 2, 3, 4, 1, 2, 3, 4, 1};
    return mode >= 0 && mode <= 10 ? lsb[mode] : 0;
}

// The reset a cell of kind 64..69 is (1 GM, 2 GS, 3 System Mode Set, 4 XG).
int ResetOfKind(uint8_t kind) {
    // Both GM kinds count as reset 1 and both mode set kinds as reset 3, so
    // HasResetBeforeFirstNote treats either one of a pair as the same reset.
    switch (kind) {
    case ZrMidiKindGmSystemOn:
    case ZrMidiKindGm2SystemOn: return 1;
    case ZrMidiKindGsReset: return 2;
    case ZrMidiKindGsModeSet1:
    case ZrMidiKindGsModeSet2: return 3;
    case ZrMidiKindXgSystemOn: return 4;
    default: return 0;
    }
}

// A pause, stop or wait never lasts longer than this for the main thread.
constexpr DWORD ZrSeqAckWaitMs = 10000;
// While it waits, the main thread looks this often for a device error box to
// answer.
constexpr DWORD ZrSeqBoxPollMs = 50;

// Waiting for a cell, the thread sleeps whole milliseconds as long as the
// wake-up lands no more than this after the cell's time, and otherwise gives
// the processor up until the cell is due: messages stay well within a
// millisecond of their time while the thread sleeps most of the song.
constexpr uint64_t ZrSeqLateSlackUs = 750;

// Answers Cancel on a dialog box (the device error box) of the thread.
BOOL CALLBACK AnswerCancel(HWND window, LPARAM) {
    wchar_t className[16] = L"";
    // A longer class name is cut to fit the buffer and then cannot match the short dialog class
    // name. The answer is posted rather than sent, so the main thread does not wait for the box to
    // handle it.
    GetClassNameW(window, className, 16);
    if (wcscmp(className, L"#32770") == 0)
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    // Going on with the enumeration reaches the thread's other windows too.
    return TRUE;
}

uint64_t NowUs() {
    return ZrSeqClock.microseconds();
}

// The 32-bit count wraps after about 49.7 days. Times are therefore compared through the signed
// difference, as in int32_t(now - start), and not with a plain less-than.
uint32_t Now() {
    return uint32_t(NowUs() / 1000);
}

void SleepMs(DWORD ms) {
    ZrSeqClock.sleep(ms);
}

}  // namespace

ZrSeqThread::ZrSeqThread(ZrPlayer* owner, ZrPlayStatus* block, const ZrSeqSettings& seq,
                         const ZrMidiOutSettings& out)
    : player(owner), status(block), settings(seq) {
    outSettings.Assign(&out);
    // The wake event resets itself, so one signal ends one wait. The acknowledgement is reset by
    // hand: it stays set until the next command clears it, and a wait that begins late still sees
    // it.
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ack = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    InitializeCriticalSection(&lock);
    ZrPlayLimits limits;
    ZrGetPlayLimits(&limits);
    fadeTime = limits.DefaultFadeOut;
    status->fadeOutRunning = 0;
    status->fadeOutPercent = 0;
    // 100 is the channel volume assumed until the song sends its own. Both tables are put back to
    // it wherever a reset goes out.
    std::memset(songVolume, 100, sizeof(songVolume));
    std::memset(sentVolume, 100, sizeof(sentVolume));
    SetPriority(unsigned(settings.priority));
}

// Copies the raw bytes of the status block into a typed record instead of casting the pointer, so
// the block needs no particular alignment or type.
int32_t ZrSeqThread::SongModule() const {
    ZrMidiModuleInfo facts;
    std::memcpy(&facts, status->midiInfo, sizeof(facts));
    return facts.module;
}

// The thread uses both events, the lock and the wave folder, so they may go only after the wait
// reports its end. While waiting, an open device error box is answered, because the thread cannot
// finish as long as the box is up.
ZrSeqThread::~ZrSeqThread() {
    Terminate();
    SetEvent(wake);
    while (Wait(ZrSeqBoxPollMs) == WAIT_TIMEOUT)
        CancelDeviceBox();
    CloseHandle(wake);
    CloseHandle(ack);
    DeleteCriticalSection(&lock);
    if (waveFolder)
        waveFolder->Release();
    ports.Close();
}

// ---- operations of the main thread ----

bool ZrSeqThread::Start(int32_t fadeInMs, int32_t waitMs) {
    // Stop also clears the fade fields, so it has to run before the new fade-in is set below.
    Stop();
    EnterCriticalSection(&lock);
    fadeInDuration = fadeInMs;
    if (fadeInMs > 0) {
        fadeInFactor = 0;
        // A negative wait counts as none. The start may lie in the future; RunFades and the loops
        // of ThreadProc hold the song until it comes.
        fadeInStart = Now() + uint32_t(waitMs > 0 ? waitMs : 0);
    } else {
        fadeInFactor = 1;
        fadeInStart = 0;
    }
    // Play must be the one command standing before the wake-up is given, since Park goes back to
    // sleep when it finds no command pending.
    stopCmd = pauseCmd = seekCmd = 0;
    playCmd = 1;
    status->state = 1;
    LeaveCriticalSection(&lock);
    SetEvent(wake);
    ZrThread::Start();
    return true;
}

bool ZrSeqThread::StartAt(uint32_t startMs, int32_t fadeInMs, int32_t waitMs) {
    // A target past the end only makes sense in a song with a loop point, where Chase folds it
    // back into the list.
    if (startMs > status->length && status->loopIndex < 0)
        return false;
    EnterCriticalSection(&lock);
    fadeInDuration = fadeInMs;
    if (fadeInMs > 0) {
        fadeInFactor = 0;
        fadeInStart = Now() + uint32_t(waitMs > 0 ? waitMs : 0);
    } else {
        fadeInFactor = 1;
        fadeInStart = 0;
    }
    // The seek does not stop the song first. A parked thread leaves ParkStopped because of the
    // seek flag, opens the devices if needed, sends the start resets and then meets the seek; a
    // playing thread meets it between two cells. The caller does not wait, and further progress
    // shows in the status block.
    seekTarget = startMs;
    stopCmd = pauseCmd = 0;
    seekCmd = 1;
    ResetEvent(ack);
    LeaveCriticalSection(&lock);
    SetEvent(wake);
    ZrThread::Start();
    return true;
}

bool ZrSeqThread::Stop() {
    EnterCriticalSection(&lock);
    stopCmd = 1;
    // A cleared start time means no fade, and factors of 1 keep a fade that was cut off from
    // making the next song quieter.
    fadeInStart = fadeOutStart = 0;
    fadeInDuration = fadeOutDuration = 0;
    fadeInFactor = fadeOutFactor = 1;
    ResetEvent(ack);
    LeaveCriticalSection(&lock);
    SetEvent(wake);
    ZrThread::Start();
    // Bounded: a thread stuck in a device call must not hang the main thread.
    // A device error box the thread shows meanwhile is answered with Cancel:
    // the stop wins whatever the user would answer.
    const DWORD started = GetTickCount();
    // Waits in steps of 50 ms for up to ten seconds. The thread acknowledges before it silences
    // the devices, so a return from here means the command was taken, not that the last note is
    // already off.
    while (WaitForSingleObject(ack, ZrSeqBoxPollMs) == WAIT_TIMEOUT &&
           GetTickCount() - started < ZrSeqAckWaitMs)
        CancelDeviceBox();
    PurgeWave();
    return true;
}

void ZrSeqThread::CancelDeviceBox() {
    // Read once into a local, because the thread sets it back to 0 as soon as its box closes.
    const DWORD owner = boxThread;
    if (!owner)
        return;
    EnumThreadWindows(owner, AnswerCancel, 0);
}

bool ZrSeqThread::Pause() {
    if (status->state == 2)
        return true;
    EnterCriticalSection(&lock);
    pauseCmd = 1;
    ResetEvent(ack);
    LeaveCriticalSection(&lock);
    SetEvent(wake);
    ZrThread::Start();
    WaitForSingleObject(ack, ZrSeqAckWaitMs);
    PurgeWave();
    EnterCriticalSection(&lock);
    // A nonzero pauseTime makes RunFades hold both fades where they are, and Resume uses it to
    // shift them. Without a fade there is nothing to hold.
    if (fadeInStart || fadeOutStart)
        pauseTime = Now();
    LeaveCriticalSection(&lock);
    return true;
}

// Works only from the paused state. The clock has to be set before the play flag is raised,
// because that flag releases the thread from ServePause.
bool ZrSeqThread::Resume() {
    if (status->state != 2)
        return false;
    EnterCriticalSection(&lock);
    status->state = 1;
    uint32_t now = Now();
    // The clock goes on from the song time of the pause: the shown position
    // holds the passes already played and less the latency offset.
    status->clockBase = now - uint32_t(pausedSongMs / speed);
    appliedSpeed = speed;
    playCmd = 1;
    fullResetDone = false;
    if (pauseTime) {
        // Each fade start moves on by the length of the pause, so a fade paused after 2 of its 5
        // seconds still has 3 seconds to run.
        uint32_t paused = now - pauseTime;
        if (fadeInStart)
            fadeInStart = fadeInStart + paused;
        if (fadeOutStart)
            fadeOutStart = fadeOutStart + paused;
        pauseTime = 0;
    }
    LeaveCriticalSection(&lock);
    ZrThread::Start();
    SetEvent(wake);
    return true;
}

void ZrSeqThread::FadeOut(int32_t delayMs, int32_t durationMs) {
    EnterCriticalSection(&lock);
    // The first request wins: a fade already set is neither restarted nor given a new length.
    if (!fadeOutStart) {
        uint32_t start = Now() + uint32_t(delayMs > 0 ? delayMs : 0);
        // 0 means that no fade is set, so a start time that happens to be 0 is stored as 1.
        fadeOutStart = start ? start : 1;
        fadeOutDuration = durationMs;
    }
    LeaveCriticalSection(&lock);
}

// Only stores the wish. The thread takes it up in Rebase, which moves the clock at the same moment
// so that the song does not jump. Zero or a negative percentage means normal speed.
void ZrSeqThread::SetSpeed(int percent) {
    EnterCriticalSection(&lock);
    speed = percent > 0 ? percent / 100.0 : 1.0;
    LeaveCriticalSection(&lock);
}

void ZrSeqThread::SetVolume(int percent) {
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    EnterCriticalSection(&lock);
    // At 25 percent the factor is 0.5, so a channel the song set to 100 is sent as 50.
    volumeFactor = std::sqrt(percent / 100.0);
    status->volume = percent;
    // Dated back by the 200 ms that VolumeRefresh waits for, so the change is due at its next
    // call. A timer already running is left alone.
    if (!volumeTimer && percent != lastVolumePercent)
        volumeTimer = Now() - 200;
    lastVolumePercent = percent;
    LeaveCriticalSection(&lock);
}

void ZrSeqThread::SetWaveFolder(IGixFolder* folder) {
    EnterCriticalSection(&lock);
    // The new folder is referenced before the old one is released, so passing the folder already
    // held does not destroy it. One reference is kept until the next change or the destructor, and
    // null just drops the old folder.
    if (folder)
        folder->AddRef();
    if (waveFolder)
        waveFolder->Release();
    waveFolder = folder;
    LeaveCriticalSection(&lock);
}

void ZrSeqThread::ApplySeqSettings(const ZrSeqSettings& next) {
    EnterCriticalSection(&lock);
    bool mapChanged = next.mapMode != settings.mapMode;
    settings = next;
    LeaveCriticalSection(&lock);
    // This and the stop come after the lock is given up. Stop waits for the acknowledgement, and
    // the thread needs the lock to give it, so stopping from inside the lock would run into the
    // time-out.
    SetPriority(unsigned(next.priority));
    // The map setup goes out only at the start of a song or during a seek, so a playing song would
    // go on with the old map.
    if (mapChanged)
        Stop();
}

// Different settings only mark the devices for reopening. ThreadProc acts on the mark at the start
// of the next play, and the current song keeps the devices it has. The comparison must come before
// the new values overwrite the old ones.
void ZrSeqThread::ApplyOutSettings(const ZrMidiOutSettings& next) {
    EnterCriticalSection(&lock);
    if (outSettings.Differs(&next))
        reopen = true;
    outSettings.Assign(&next);
    LeaveCriticalSection(&lock);
}

void ZrSeqThread::PurgeWave() {
    if (wavePlaying) {
        ZrWaveCues.playSound(nullptr, nullptr, SND_PURGE);
        wavePlaying = false;
    }
}

// ---- the sequencer thread ----

uint32_t ZrSeqThread::SongTime() {
    return uint32_t(SongTimeUs() / 1000);
}

uint64_t ZrSeqThread::SongTimeUs() {
    uint64_t now = NowUs();
    // The base is kept in milliseconds, and the microseconds within the current millisecond are
    // added afterwards. With 2000 ms elapsed plus 500 us at speed 1.5, the result is 3000750 us.
    int32_t elapsedMs = int32_t(uint32_t(now / 1000) - status->clockBase);
    // The base lies in the future when a wait has pushed it ahead; song time then stands at 0
    // instead of wrapping to a huge value.
    if (elapsedMs < 0)
        return 0;
    return uint64_t(double(uint64_t(elapsedMs) * 1000 + now % 1000) * appliedSpeed);
}

// Requires dueUs to be later than songUs, since the difference is unsigned. A cell 2.3 ms away
// gives (2300 + 750) / 1000 = 3 ms of sleep and goes out 0.7 ms late; one 0.2 ms away gives 0 and
// only yields.
void ZrSeqThread::WaitUntilDue(uint64_t dueUs, uint64_t songUs) {
    double realUs = double(dueUs - songUs) / appliedSpeed;
    uint32_t sleepMs = uint32_t((realUs + double(ZrSeqLateSlackUs)) / 1000);
    if (sleepMs)
        SleepMs(std::min<uint32_t>(sleepMs, 8));
    else
        ZrSeqClock.yield();
}

// Keeps the song position across a change of speed. At 60000 ms, going from 1.0 to 2.0 sets the
// base to now less 30000, and 30000 times 2 is 60000 again. The song time has to be read before
// appliedSpeed changes.
void ZrSeqThread::Rebase() {
    double wanted;
    EnterCriticalSection(&lock);
    wanted = speed;
    LeaveCriticalSection(&lock);
    if (wanted != appliedSpeed) {
        uint32_t h = SongTime();
        status->clockBase = Now() - uint32_t(h / wanted);
        appliedSpeed = wanted;
    }
}

// Sleeps until a command or the end of the thread. The flags are looked at again at least every
// half second, so correct waking does not rest on the event alone.
void ZrSeqThread::Park() {
    while (!terminated && !CommandPending())
        WaitForSingleObject(wake, 500);
}

// Goes by the ports the song uses, not by the devices that are open.
void ZrSeqThread::SilenceUsed(bool full) {
    for (int p = 0; p < 8; ++p)
        if (status->portFlags[p])
            ports.Silence(p, full);
}

// The thread takes a command and acknowledges it under the lock under which
// the main thread posts commands and resets the acknowledgement. Otherwise a
// command posted between the clearing of the flags and the acknowledgement is
// wiped while its reset swallows the acknowledgement, and the poster waits out
// its whole time-out.
void ZrSeqThread::ParkStopped() {
    for (;;) {
        EnterCriticalSection(&lock);
        stopCmd = pauseCmd = seekCmd = playCmd = 0;
        status->fadeInRunning = status->fadeOutRunning = 0;
        status->fadeInPercent = status->fadeOutPercent = 0;
        status->clockBase = 0;
        status->eventIndex = 0;
        // State 0, set when the devices could not be opened, is kept so that the failure does not
        // look like an ordinary stop.
        if (status->state != 0)
            status->state = 3;
        SetEvent(ack);
        LeaveCriticalSection(&lock);
        // Done outside the lock, so that slow device calls do not hold up the main thread. The
        // flags see to it that notes are silenced once and that the full reset is not repeated
        // until playing clears fullResetDone.
        if (!silenced) {
            bool full = outSettings.midiOutReset && !fullResetDone;
            SilenceUsed(full);
            if (full)
                fullResetDone = true;
            silenced = true;
        }
        Park();
        // A further stop arriving while parked goes round again, because it too has to be
        // acknowledged. Any other command returns to the caller.
        if (terminated || !stopCmd)
            return;
    }
}

// Acknowledges before the seek is carried out, because Chase may take long to work through the
// cells.
void ZrSeqThread::AcknowledgeSeek() {
    EnterCriticalSection(&lock);
    seekCmd = 0;
    status->state = 4;
    SetEvent(ack);
    LeaveCriticalSection(&lock);
}

bool ZrSeqThread::CheckStop() {
    // The fades come first, since a fade-out that has just ended raises the stop flag itself.
    RunFades();
    if (terminated || !stopCmd)
        return false;
    ParkStopped();
    // True means that the thread was parked and has been released again, so the caller must start
    // over from the top. False is also returned on termination, which callers test for themselves.
    return true;
}

void ZrSeqThread::ServePause() {
    EnterCriticalSection(&lock);
    // Recorded before the acknowledgement, so the value is ready by the time Pause returns and
    // Resume can read it.
    pausedSongMs = SongTime();
    pauseCmd = 0;
    playCmd = 0;
    status->state = 2;
    SetEvent(ack);
    LeaveCriticalSection(&lock);
    if (!silenced) {
        SilenceUsed(false);
        silenced = true;
    }
    Park();
    // The resume's wake-up is taken: a play command left standing would let
    // the lead-in send its cells at once.
    EnterCriticalSection(&lock);
    playCmd = 0;
    LeaveCriticalSection(&lock);
    // Sound may follow from here, so the next stop or pause has to silence the devices again.
    silenced = false;
}

void ZrSeqThread::StartFadeOutNow() {
    EnterCriticalSection(&lock);
    if (!fadeOutStart) {
        uint32_t now = Now();
        fadeOutStart = now ? now : 1;
        fadeOutDuration = fadeTime.load();
    }
    LeaveCriticalSection(&lock);
}

// Adds the further passes that a fade-out needs. With a count of 2, a fade of 10000 ms and a loop
// of 4000 ms the limit is 2 + 2 = 4. ThreadProc starts another pass as long as the one just
// finished is within the limit, so five sound: two at full volume and three, or 12000 ms, for the
// fade.
uint32_t ZrSeqThread::PassLimit() {
    int32_t count = loopCount;
    // Remembered so that ThreadProc notices when the count is changed during play.
    seenLoopCount = count;
    uint32_t limit = uint32_t(count);
    if (status->loopIndex >= 0 && count != -1) {
        uint32_t loopLength = status->length - status->events[status->loopIndex].time;
        if (loopLength)
            limit += uint32_t(fadeTime) / loopLength;
    }
    return limit;
}

void ZrSeqThread::RunFades() {
    EnterCriticalSection(&lock);
    uint32_t now = Now();
    bool refresh = false;
    if (fadeInStart && !pauseTime) {
        uint32_t s = fadeInStart;
        // The wait before a fade-in is an upper limit: it holds only while a linked player is not
        // ready. Without one, or once it is ready, the fade start is pulled forward to now.
        bool linkedWaiting = player && !player->IsLinkedPlayerReady();
        if (int32_t(now - s) < 0 && linkedWaiting) {
            status->fadeInRunning = 1;
            status->fadeInPercent = 0;
            fadeInFactor = 0;
        } else {
            if (int32_t(now - s) < 0)
                fadeInStart = s = now ? now : 1;
            int32_t d = fadeInDuration;
            // The elapsed time is capped at the duration, so the fraction stays within 1, and a
            // duration of zero counts as finished. A quarter of the way through, the percentage is
            // 25 and the factor 0.5.
            double fraction = d > 0 ? double(std::min<uint32_t>(now - s, uint32_t(d))) / d : 1.0;
            fadeInFactor = std::sqrt(fraction);
            status->fadeInPercent = int32_t(100 * fraction);
            status->fadeInRunning = int32_t(now - s) < d ? 1 : 0;
            // The end of the fade asks for one more refresh, so that the full volume is sent.
            // VolumeRefresh clears the start time once it has used that factor.
            if (!status->fadeInRunning)
                refresh = true;
        }
    }
    if (fadeOutStart && !pauseTime) {
        uint32_t s = fadeOutStart;
        int32_t d = fadeOutDuration;
        // Reported as running during the delay before the fade as well.
        status->fadeOutRunning = 1;
        if (int32_t(now - s) >= 0) {
            double fraction = d > 0 ? double(std::min<uint32_t>(now - s, uint32_t(d))) / d : 1.0;
            fadeOutFactor = std::sqrt(1 - fraction);
            status->fadeOutPercent = int32_t(100 * fraction);
            if (int32_t(now - s) >= d) {
                // The end of a fade-out is a stop of the song, and it takes precedence over a
                // pause or seek posted meanwhile.
                stopCmd = 1;
                pauseCmd = seekCmd = 0;
                refresh = true;
                status->fadeOutRunning = 0;
            }
        }
    }
    if (refresh && !volumeTimer)
        volumeTimer = now - 200;
    LeaveCriticalSection(&lock);
}

void ZrSeqThread::VolumeRefresh(bool force) {
    EnterCriticalSection(&lock);
    uint32_t now = Now();
    bool fading = fadeInStart || fadeOutStart;
    // While a fade runs, the volumes go out at most every 200 ms unless forced, which limits the
    // traffic to the devices.
    bool due = force || ((fading || volumeTimer) && now - volumeTimer >= 200);
    if (!due) {
        LeaveCriticalSection(&lock);
        return;
    }
    // The factor is taken under the lock and the messages are sent after it is released, because
    // sending includes sleeps.
    double factor = fadeOutFactor * volumeFactor * fadeInFactor;
    volumeTimer = fading ? (now ? now : 1) : 0;
    if (fadeInStart && fadeInFactor >= 1.0 && !status->fadeInRunning)
        fadeInStart = 0;
    if (fadeOutStart && fadeOutFactor <= 0.0)
        fadeOutStart = 0;
    LeaveCriticalSection(&lock);
    int sentCount = 0;
    for (int p = 0; p < 8; ++p) {
        if (!status->portFlags[p])
            continue;
        for (int ch = 0; ch < 16; ++ch) {
            uint32_t v = uint32_t(factor * songVolume[p][ch]);
            if (v > 127)
                v = 127;
            // songVolume holds what the song asked for and sentVolume what the device was last
            // given. Comparing the scaled value with the latter leaves out messages that would
            // change nothing.
            if (v == sentVolume[p][ch])
                continue;
            ports.SendShort(0xB0u | ch | 7u << 8 | v << 16, p);
            sentVolume[p][ch] = uint8_t(v);
            // A pause after every fourth message keeps up to 128 volume messages from reaching the
            // devices in one burst.
            if (++sentCount % 4 == 0)
                SleepMs(1);
        }
    }
}

// Returns eventCount for a song without notes, which makes the whole list count as lead-in.
int32_t ZrSeqThread::FirstNoteIndex() const {
    for (int32_t i = 0; i < status->eventCount; ++i)
        if (status->events[i].kind == ZrMidiKindNoteOn)
            return i;
    return status->eventCount;
}

// Returns -1 when there is none. The map setup has to follow this reset, which would otherwise
// undo it.
int32_t ZrSeqThread::LastResetBeforeFirstNote() const {
    int32_t last = -1;
    int32_t first = FirstNoteIndex();
    for (int32_t i = 0; i < first; ++i)
        if (ZrMidiIsResetKind(status->events[i].kind))
            last = i;
    return last;
}

bool ZrSeqThread::HasResetBeforeFirstNote(int reset, int column) const {
    int32_t first = FirstNoteIndex();
    for (int32_t i = 0; i < first; ++i) {
        const ZrMidiEvent& cell = status->events[i];
        // A port beyond the available ones counts as the first.
        int c = cell.port < ports.Ports() ? cell.port : 0;
        if (ZrMidiIsResetKind(cell.kind) && ResetOfKind(cell.kind) == reset && c == column)
            return true;
    }
    return false;
}

// The pause lasts its time on the clock, in 1 ms sleeps: a loaded machine
// wakes the thread late, and counting the sleeps stretched a reset's 200 ms
// to seconds before a song started. Never more sleeps than milliseconds, for
// a clock that stands still.
void ZrSeqThread::PauseAfterReset(int32_t ms, bool endOnCommand) {
    const uint64_t start = NowUs();
    for (int32_t slept = 0; slept < ms && !terminated && !(endOnCommand && CommandPending());
         ++slept) {
        if (NowUs() - start >= uint64_t(ms) * 1000)
            break;
        SleepMs(1);
    }
}

void ZrSeqThread::SendReset(int reset, bool songTimed, int32_t waitMs) {
    // Done ahead of the early return, so the volume tables go back to their defaults even when no
    // reset is sent.
    std::memset(songVolume, 100, sizeof(songVolume));
    std::memset(sentVolume, 100, sizeof(sentVolume));
    if (terminated || reset == 0 || stopCmd)
        return;
    int mode = settings.mapMode;
    // Map mode 6 replaces a GM or XG reset by reset 2, and modes 7 to 9 replace it by reset 3. The
    // other resets go out unchanged in every mode.
    if (reset == 1 || reset == 4) {
        if (mode == 6)
            reset = 2;
        else if (mode >= 7 && mode <= 9)
            reset = 3;
    }
    if (!songTimed)
        waitMs = outSettings.ResetWait;
    // Header and data share one zeroed block, with the data right behind the header; 12 bytes is
    // the width of a table row. The block serves each port in turn and is freed at the end.
    MIDIHDR* header = static_cast<MIDIHDR*>(std::calloc(1, sizeof(MIDIHDR) + 12));
    if (!header)
        return;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(header + 1);
    std::memcpy(bytes, ZrResetBytes[reset], ZrResetLength[reset]);
    header->lpData = reinterpret_cast<LPSTR>(bytes);
    header->dwBufferLength = ZrResetLength[reset];
    for (int p = 0; p < ports.Ports(); ++p) {
        if (!status->portFlags[p])
            continue;
        // At the start of a song, a port is skipped if the song itself sends it the same reset
        // before its first note. Otherwise the reset and its wait would be spent twice.
        if (!songTimed && HasResetBeforeFirstNote(reset, p))
            continue;
        ports.SendLong(header, p);
        PauseAfterReset(waitMs, false);
        if (terminated || stopCmd)
            break;
    }
    std::free(header);
}

// The controller reset and the map setup go once to each open device: a
// template slot left empty would fall back to the first device and repeat
// them there.
void ZrSeqThread::ResetControllers() {
    for (uint32_t ch = 0; ch < 16; ++ch)
        for (int slot = 0; slot < ZrMidiOut::Slots; ++slot) {
            if (!ports.IsOpen(slot))
                continue;
            // Bank select 0 and 32 come before the program change, because a bank takes effect
            // only with the next program change. With controller 121 in the second loop, each open
            // device takes at least 64 ms.
            ports.SendShortToSlot(0xB0 | ch, slot);
            SleepMs(1);
            ports.SendShortToSlot(0xB0 | ch | 0x20 << 8, slot);
            SleepMs(1);
            ports.SendShortToSlot(0xC0 | ch, slot);
            SleepMs(1);
        }
    for (uint32_t ch = 0; ch < 16; ++ch)
        for (int slot = 0; slot < ZrMidiOut::Slots; ++slot) {
            if (!ports.IsOpen(slot))
                continue;
            ports.SendShortToSlot(0xB0 | ch | 0x79 << 8, slot);
            SleepMs(1);
        }
}

void ZrSeqThread::SendStartResets() {
    if (terminated)
        return;
    std::memset(songVolume, 100, sizeof(songVolume));
    std::memset(sentVolume, 100, sizeof(sentVolume));
    if (outSettings.midiOutReset)
        ResetControllers();
    int kind = outSettings.Reset;
    if (kind == 0 || terminated || stopCmd)
        return;
    // A pause is served before the resets, since they may take a while with their waits.
    if (pauseCmd)
        ServePause();
    // Modules of the XG kind get reset 1, followed by 4 unless setting 1 asks for the first alone.
    // For others, settings 2 and 4 give 1 then 2, setting 3 gives 1, 2, 3, and settings 5 and 6
    // give just 3 or just 2. Three entries are the longest case.
    int sequence[3] = {};
    int n = 0;
    if (ZrMidiIsXgModule(SongModule())) {
        sequence[n++] = 1;
        if (kind != 1)
            sequence[n++] = 4;
    } else {
        if (kind != 5 && kind != 6)
            sequence[n++] = 1;
        if (kind == 2 || kind == 4 || kind == 6)
            sequence[n++] = 2;
        else if (kind == 3) {
            sequence[n++] = 2;
            sequence[n++] = 3;
        } else if (kind == 5)
            sequence[n++] = 3;
    }
    for (int i = 0; i < n && !terminated && !stopCmd; ++i)
        SendReset(sequence[i], false, 0);
}

void ZrSeqThread::SendMapSetup() {
    int mode = settings.mapMode;
    // Modes 0 and 1 and values out of range leave the devices as the resets left them.
    if (mode < 2 || mode > 10)
        return;
    for (int slot = 0; slot < ZrMidiOut::Slots; ++slot) {
        if (!ports.IsOpen(slot))
            continue;
        for (uint32_t ch = 0; ch < 16; ++ch) {
            // Mode 10 gives each channel its own bank and program from the tables; the other modes
            // give all channels bank 0, program 0 and the map's LSB.
            uint32_t msb = mode == 10 ? ZrCm64Msb[ch] : 0;
            uint32_t lsb = mode == 10 ? 1 : MapLsb(mode);
            uint32_t program = mode == 10 ? ZrCm64Program[ch] : 0;
            ports.SendShortToSlot(0xB0 | ch | msb << 16, slot);
            SleepMs(1);
            ports.SendShortToSlot(0xB0 | ch | 0x20 << 8 | lsb << 16, slot);
            SleepMs(1);
            ports.SendShortToSlot(0xC0 | ch | program << 8, slot);
            SleepMs(1);
        }
    }
}

void ZrSeqThread::SendChannelMessage(const ZrMidiEvent& cell) {
    uint32_t m = cell.payload.shortMsg;
    int column = ColumnOf(cell.port);
    uint8_t ch = m & 0x0F;
    if (cell.kind == ZrMidiKindBankSelect) {
        int mode = settings.mapMode;
        uint8_t controller = (m >> 8) & 0x7F;
        // Mode 1 drops the song's bank selects altogether.
        if (mode == 1)
            return;
        if (controller == 32 && mode >= 2 && mode <= 9) {
            uint8_t value = (m >> 16) & 0x7F;
            // Modes 2 to 5 fill in the map only where the song left the LSB at 0, while modes 6 to
            // 9 override it. An LSB of 2 stays 2 in mode 4 but becomes 3 in mode 8.
            if (mode >= 6 || value == 0)
                m = (m & 0xFFFF) | uint32_t(MapLsb(mode)) << 16;
        }
    } else if (cell.kind == ZrMidiKindVolume) {
        uint8_t value = (m >> 16) & 0x7F;
        // Stored unscaled, so that VolumeRefresh can work out the right value again when the
        // volume or a fade changes.
        songVolume[column][ch] = value;
        EnterCriticalSection(&lock);
        double factor = volumeFactor * fadeOutFactor * fadeInFactor;
        LeaveCriticalSection(&lock);
        uint32_t v = uint32_t(factor * value);
        if (v > 127)
            v = 127;
        sentVolume[column][ch] = uint8_t(v);
        m = (m & 0xFFFF) | v << 16;
    }
    ports.SendShort(m, cell.port);
}

void ZrSeqThread::SendWaveCue(const ZrMidiEvent& cell) {
    // The thread takes its own reference under the lock, so the folder stays alive even if
    // SetWaveFolder replaces it while the file is being opened.
    EnterCriticalSection(&lock);
    IGixFolder* folder = waveFolder;
    if (folder)
        folder->AddRef();
    LeaveCriticalSection(&lock);
    if (!folder)
        return;
    const wchar_t* text = cell.payload.text;
    // The name comes from the song: only plain names of files inside the
    // song's folder, never a device such as CON, which could block.
    if (text && ZrIsSafeNamePart(text)) {
        std::wstring name = text;
        // A name without a dot is tried as .wav and then as .mp3; one with a dot is opened only as
        // it stands.
        bool noExtension = !wcschr(text, L'.');
        IGixFile* file = nullptr;
        if (!folder->OpenFile((noExtension ? name + L".wav" : name).c_str(), &file) && noExtension)
            folder->OpenFile((name + L".mp3").c_str(), &file);
        if (file) {
            const wchar_t* path = nullptr;
            if (file->GetRealFileW(&path) && path) {
                ZrWaveCues.playSound(path, nullptr,
                                     SND_FILENAME | SND_ASYNC | SND_NODEFAULT | SND_NOWAIT);
                wavePlaying = true;
            }
            file->Release();
        }
    }
    folder->Release();
}

void ZrSeqThread::SendEvent(uint32_t index) {
    const ZrMidiEvent& cell = status->events[index];
    uint8_t kind = cell.kind;
    if (ZrMidiIsChannelKind(kind)) {
        SendChannelMessage(cell);
    } else if (kind == ZrMidiKindWaveCue) {
        SendWaveCue(cell);
    } else if (kind >= 32 && kind < 64) {
        ports.SendLong(cell.payload.sysEx, cell.port);
        // Gives the device time to take in a long message, less the time the song leaves before
        // the next cell. For 40 bytes the wait is 35 ms; with the next cell 20 ms away, 15 ms of
        // sleep remain.
        int32_t wait = int32_t(std::min<uint32_t>(cell.SysExLength() * 7 / 8, 50));
        if (index + 1 < uint32_t(status->eventCount))
            wait -= int32_t(status->events[index + 1].time - cell.time);
        if (wait > 0)
            SleepMs(DWORD(wait));
    } else if (kind >= 64) {
        uint32_t gap = index + 1 < uint32_t(status->eventCount)
                           ? status->events[index + 1].time - cell.time
                           : 0;
        int mode = settings.mapMode;
        int reset = ResetOfKind(kind);
        if ((kind == ZrMidiKindGmSystemOn || kind == ZrMidiKindXgSystemOn) && mode >= 6 &&
            mode <= 9) {
            // Only the part of the reset wait that the song does not leave free is waited, but at
            // least 50 ms in this branch. With a wait of 200 ms and a gap of 80 ms this gives 120
            // ms.
            int32_t w = outSettings.ResetWait - int32_t(gap);
            if (w < 50)
                w = 50;
            SendReset(mode == 6 ? 2 : 3, true, w);
            // Moving the base by the wait stops song time for as long, so the cells after the
            // reset keep their distances instead of being sent in a rush.
            status->clockBase = status->clockBase + uint32_t(w);
        } else {
            (void)reset;
            ports.SendLong(cell.payload.sysEx, cell.port);
            std::memset(songVolume, 100, sizeof(songVolume));
            std::memset(sentVolume, 100, sizeof(sentVolume));
            int32_t w = outSettings.ResetWait - int32_t(gap);
            if (w > 0) {
                status->clockBase = status->clockBase + uint32_t(w);
                // This wait ends early on a command, so that a stop or seek need not sit it out.
                PauseAfterReset(w, true);
            }
        }
    }
}

void ZrSeqThread::Chase(uint32_t* outLoopOffset, uint32_t* outPass) {
    uint32_t target = seekTarget;
    uint32_t length = status->length;
    uint32_t newPass = 1;
    uint32_t newOffset = 0;
    if (target > length && status->loopIndex >= 0) {
        uint32_t loopLength = length - status->events[status->loopIndex].time;
        if (loopLength) {
            // Rounded up so that the target lands at or before the end. With length 100000, loop
            // start 20000 and target 250000, two loops of 80000 are taken off: the target becomes
            // 90000, the pass 3 and the offset 160000.
            uint32_t taken = (target - length + loopLength - 1) / loopLength;
            target -= taken * loopLength;
            newPass = 1 + taken;
            newOffset = taken * loopLength;
        }
    }
    status->seekShown = 1;
    status->seekPercent = 0;
    int32_t index = status->eventIndex;
    int32_t count = status->eventCount;
    // A target ahead of the current cell is reached by going on from there, because the devices
    // already hold the state up to it. Going back means starting over with the resets and the
    // first cell.
    if (index < count && status->events[index].time < target) {
        if (!silenced) {
            SilenceUsed(false);
            silenced = true;
        }
    } else {
        index = 0;
        status->SetPosition(0);
        fullResetDone = false;
        bool full = outSettings.midiOutReset != 0;
        SilenceUsed(full);
        silenced = true;
        SendStartResets();
        // If the song has such a reset, the map setup waits until that cell has been sent, further
        // down.
        if (LastResetBeforeFirstNote() < 0)
            SendMapSetup();
    }
    int32_t lastReset = LastResetBeforeFirstNote();
    // Remembered per port and channel: CC 1, 2, 10, 11, 74, pitch bend, pending CC 7.
    enum {
        Mod,
        Breath,
        Pan,
        Expression,
        Brightness,
        Bend,
        Volume,
        Slots
    };
    static_assert(Slots == 7);
    int64_t chase[8][16][Slots];
    // Filling with 0xFF makes each entry -1, which means nothing is remembered. The entries are 64
    // bits wide so that a 32-bit message is never negative.
    std::memset(chase, 0xFF, sizeof(chase));
    uint32_t startTime = index < count ? status->events[index].time : 0;
    for (; index < count && status->events[index].time < target; ++index) {
        // A new command ends the seek early, and the song then goes on from the cell reached so
        // far.
        if (terminated || CommandPending())
            break;
        const ZrMidiEvent& cell = status->events[index];
        status->state = 4;
        uint32_t span = target - startTime;
        status->seekPercent =
            span ? int32_t(std::min<uint64_t>(100, 100ull * (cell.time - startTime) / span)) : 100;
        status->position = cell.time;
        status->eventIndex = index;
        int column = ColumnOf(cell.port);
        uint32_t m = cell.payload.shortMsg;
        uint8_t ch = m & 0x0F;
        uint8_t kind = cell.kind;
        if (kind == ZrMidiKindNoteOn || kind == ZrMidiKindNoteOff) {
        } else if (ZrMidiIsChannelKind(kind)) {
            uint8_t status8 = m & 0xF0;
            uint8_t controller = (m >> 8) & 0x7F;
            // For these controllers only the last value before the target matters, so a long run
            // of pitch bends costs a single message at the end. Bank selects and program changes
            // are sent in their order instead.
            int slot = -1;
            if (status8 == 0xE0)
                slot = Bend;
            else if (status8 == 0xB0 && controller == 1)
                slot = Mod;
            else if (status8 == 0xB0 && controller == 2)
                slot = Breath;
            else if (status8 == 0xB0 && controller == 10)
                slot = Pan;
            else if (status8 == 0xB0 && controller == 74)
                slot = Brightness;
            if (slot >= 0) {
                chase[column][ch][slot] = m;
            } else if (kind == ZrMidiKindExpression) {
                if (chase[column][ch][Volume] >= 0) {
                    ports.SendShort(uint32_t(chase[column][ch][Volume]), cell.port);
                    chase[column][ch][Volume] = -1;
                    SleepMs(2);
                }
                chase[column][ch][Expression] = m;
            } else if (kind == ZrMidiKindVolume) {
                songVolume[column][ch] = (m >> 16) & 0x7F;
                // While no expression is remembered for the channel, the volume is held back and
                // only the latest one is kept. After that, volumes go out directly.
                if (chase[column][ch][Expression] < 0) {
                    chase[column][ch][Volume] = m;
                } else {
                    SendChannelMessage(cell);
                    SleepMs(2);
                }
            } else {
                SendChannelMessage(cell);
                SleepMs(2);
            }
        } else if (kind >= 37 && kind <= 40) {
        } else if (kind >= 32 && kind < 64) {
            ports.SendLong(cell.payload.sysEx, cell.port);
            SleepMs(std::min<uint32_t>(cell.SysExLength() + 1, 50));
        } else if (kind >= 64) {
            ports.SendLong(cell.payload.sysEx, cell.port);
            SleepMs(DWORD(outSettings.ResetWait > 0 ? outSettings.ResetWait : 0));
            std::memset(songVolume, 100, sizeof(songVolume));
            std::memset(sentVolume, 100, sizeof(sentVolume));
            // A reset makes the values remembered so far obsolete, so they must not be sent after
            // it.
            std::memset(chase, 0xFF, sizeof(chase));
        }
        if (index == lastReset)
            SendMapSetup();
    }
    // Volume comes before expression here too.
    static const int order[] = {Pan, Mod, Bend, Volume, Breath, Brightness, Expression};
    for (int p = 0; p < 8; ++p) {
        if (!status->portFlags[p])
            continue;
        for (int ch = 0; ch < 16; ++ch)
            for (int slot : order) {
                if (chase[p][ch][slot] < 0)
                    continue;
                uint32_t m = uint32_t(chase[p][ch][slot]);
                if (slot == Volume) {
                    EnterCriticalSection(&lock);
                    double factor = volumeFactor * fadeOutFactor * fadeInFactor;
                    LeaveCriticalSection(&lock);
                    uint32_t v = std::min<uint32_t>(127, uint32_t(factor * ((m >> 16) & 0x7F)));
                    // Recorded in its scaled form, so the refresh at the end does not send the
                    // same value again.
                    sentVolume[p][ch] = uint8_t(v);
                    m = (m & 0xFFFF) | v << 16;
                }
                ports.SendShort(m, p);
                SleepMs(2);
            }
    }
    status->seekPercent = 100;
    status->eventIndex = index;
    // Playing goes on from the first cell at or after the target, so the silence between the two
    // is skipped.
    uint32_t position = newOffset + (index < count ? status->events[index].time : 0);
    status->position = position;
    EnterCriticalSection(&lock);
    // The clock runs in the song's own time: the loop offset is added to the
    // shown position only.
    status->clockBase = Now() - uint32_t((index < count ? status->events[index].time : 0) / speed);
    appliedSpeed = speed;
    fullResetDone = false;
    if (volumeFactor != 1.0 && !volumeTimer)
        volumeTimer = Now() - 200;
    LeaveCriticalSection(&lock);
    *outLoopOffset = newOffset;
    *outPass = newPass;
    int32_t count2 = loopCount;
    if (count2 != -1 && status->loopIndex >= 0) {
        // Signed 64-bit values let the difference go below zero. With length 100000, a loop of
        // 80000 and a count of 2, the counted passes end at 180000; a seek to 250000 lands beyond
        // that and starts the fade-out at once.
        int64_t loopLength = int64_t(length) - status->events[status->loopIndex].time;
        if (int64_t(length) + (count2 - 1) * loopLength - int64_t(position) < 0)
            StartFadeOutNow();
    }
    VolumeRefresh(true);
}

bool ZrSeqThread::OpenDevices() {
    for (;;) {
        EnterCriticalSection(&lock);
        // Opening works on a copy, so the main thread can change the settings meanwhile. A retry
        // comes back here and picks up such changes.
        openedWith.Assign(&outSettings);
        LeaveCriticalSection(&lock);
        // Normal priority while opening, the device box included: a box
        // on a time-critical thread starves the rest of the program.
        SetPriority(3);
        bool ok = ports.Open(openedWith, openedWith.NumDevice);
        if (ok) {
            SetPriority(unsigned(settings.priority));
            // Cleared only on success, so after a failure the next play tries to open the devices
            // again.
            reopen = false;
            return true;
        }
        if (boxTimedOut) {
            // Only the failure right after a box that closed itself goes
            // without one; a later one asks again.
            boxTimedOut = false;
            SetPriority(unsigned(settings.priority));
            status->state = 0;
            stopCmd = 1;
            return false;
        }
        std::wstring names;
        for (unsigned i = 0; i < 8; ++i)
            if (*openedWith.GetPort(i))
                names += std::wstring(openedWith.GetPort(i)) + L"\r\n";
        const wchar_t* format = ZrLoadStr(IDS_MIDI_DEVICE_OPEN_FAILED);
        // Room for the format text plus all the port names; the size is passed on in bytes.
        std::wstring text(size_t(2048 + names.size()), L'\0');
        ZrSPrintf(text.data(), int(text.size() * sizeof(wchar_t)), format, names.c_str());
        // Published before the box appears, so that CancelDeviceBox can find it while Stop or the
        // destructor is waiting.
        boxThread = GetCurrentThreadId();
        int answer = stopCmd || terminated
                         ? IDCANCEL
                         : ZrTimedMessageBox(nullptr, text.c_str(), L"MIDI Device Error",
                                             MB_ICONERROR | MB_RETRYCANCEL | MB_TOPMOST, 15000);
        boxThread = 0;
        // A box nobody answered within 15 seconds leads to one more try without a box; if that
        // fails as well, the song is given up.
        if (answer == -1)
            boxTimedOut = true;
        if (answer == IDRETRY && !stopCmd)
            continue;
        if (answer == -1)
            continue;
        SetPriority(unsigned(settings.priority));
        status->state = 0;
        // The stop flag makes ThreadProc park, and the state 0 set above survives that.
        stopCmd = 1;
        return false;
    }
}

void ZrSeqThread::ThreadProc() {
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Lets the 1 ms sleeps used throughout really last about a millisecond. It is paired with the
    // timeEndPeriod at the end of the thread.
    timeBeginPeriod(1);
    for (;;) {
        // 1. Top: park while stopped.
        if (terminated)
            break;
        if (!playCmd && !seekCmd) {
            ParkStopped();
            if (terminated)
                break;
            if (stopCmd)
                continue;
        }
        if (CheckStop())
            continue;
        // Taken over directly, without Rebase, because there is no position yet to keep.
        appliedSpeed = speed;
        status->eventIndex = 0;
        loopOffset = 0;
        pass = 1;
        status->position = 0;
        status->state = 1;
        // An empty song is turned into a stop, and the next round of the loop parks.
        if (!status->events || status->eventCount <= 0) {
            stopCmd = 1;
            continue;
        }
        // 2. Devices.
        if (reopen && !OpenDevices()) {
            continue;
        }
        // 3. Silence.
        if (!silenced) {
            bool full = outSettings.midiOutReset && !fullResetDone;
            SilenceUsed(full);
            if (full)
                fullResetDone = true;
            silenced = true;
        }
        // 4. Start resets.
        status->clockBase = Now();
        SendStartResets();
        status->clockBase = Now();
        if (CheckStop())
            continue;
        int32_t firstNote = FirstNoteIndex();
        int32_t lastReset = LastResetBeforeFirstNote();
        if (lastReset < 0)
            SendMapSetup();
        if (volumeFactor != 1.0)
            volumeTimer = Now() - 200;
        // 5. Loop limit.
        passLimit = PassLimit();
        // Cleared only now that the start is complete. The waits below end on a pending command,
        // so the flag must be down before them.
        playCmd = 0;
        // 6. Lead-in: cells before the first note on, each exactly on time.
        bool restart = false;
        uint32_t index = 0;
        bool seeked = false;
        for (; index < uint32_t(firstNote) && index < uint32_t(status->eventCount); ++index) {
            if (pauseCmd)
                ServePause();
            if (seekCmd) {
                AcknowledgeSeek();
                Chase(&loopOffset, &pass);
                status->state = 1;
                silenced = false;
                index = uint32_t(status->eventIndex);
                seeked = true;
                break;
            }
            if (CheckStop()) {
                restart = true;
                break;
            }
            // For every millisecond slept the base moves on by one, so song time stands still
            // until the fade-in begins.
            while (fadeInStart && int32_t(fadeInStart - Now()) > 0 && !terminated) {
                SleepMs(1);
                status->clockBase = status->clockBase + 1;
            }
            Rebase();
            const ZrMidiEvent& cell = status->events[index];
            for (;;) {
                // The position shows the song clock here too: a pause takes
                // it, and the resume goes on from it.
                const uint32_t h = SongTime();
                const int32_t offset = outSettings.Offset;
                status->position = h > uint32_t(offset) ? h - offset : 0;
                if (h >= cell.time || terminated || CommandPending())
                    break;
                SleepMs(1);
            }
            if (CommandPending() && !playCmd) {
                // Steps back so that the loop's increment returns to the same cell, which is sent
                // after the command has been served. At cell 0 the unsigned index wraps and the
                // increment brings it back to 0.
                --index;
                continue;
            }
            // Puts the clock on the cell's own time, so lateness in the lead-in is dropped rather
            // than caught up. With keepRealTime the clock runs on and late cells follow each other
            // more quickly.
            if (!keepRealTime)
                status->clockBase = Now() - uint32_t(cell.time / appliedSpeed);
            SendEvent(index);
            status->eventIndex = int32_t(index);
            SleepMs(1);
            if (int32_t(index) == lastReset)
                SendMapSetup();
        }
        if (restart || terminated)
            continue;
        // 7. First note late.
        if (!seeked && index < uint32_t(status->eventCount) && !keepRealTime) {
            uint32_t h = SongTime();
            // The time lost before the first note is taken out of the clock, so the opening notes
            // are not rushed.
            if (h > status->events[index].time)
                status->clockBase = Now() - uint32_t(status->events[index].time / appliedSpeed);
        }
        // 8. Passes.
        bool toTop = false;
        for (;;) {
            // The fade starts once the loop count's passes are played; the
            // pass limit lets the passes it takes sound (-1 never fades).
            if (!fadeOutStart && pass > uint32_t(loopCount.load()))
                StartFadeOutNow();
            silenced = false;
            fullResetDone = false;
            int lateBursts = 0;
            bool endOfList = false;
            while (!endOfList) {
                if (terminated) {
                    toTop = true;
                    break;
                }
                if (index >= uint32_t(status->eventCount)) {
                    endOfList = true;
                    break;
                }
                if ((fadeInStart || fadeOutStart) && (!player || player->IsLinkedPlayerReady()))
                    RunFades();
                if (stopCmd) {
                    ParkStopped();
                    toTop = true;
                    break;
                }
                if (pauseCmd) {
                    ServePause();
                    continue;
                }
                if (seekCmd) {
                    AcknowledgeSeek();
                    Chase(&loopOffset, &pass);
                    index = uint32_t(status->eventIndex);
                    status->state = 1;
                    silenced = false;
                    continue;
                }
                while (fadeInStart && int32_t(fadeInStart - Now()) > 0 && !terminated &&
                       !CommandPending()) {
                    RunFades();
                    // RunFades can pull the start forward when the linked player becomes ready,
                    // which ends this wait early. The base moves along as in the lead-in.
                    SleepMs(1);
                    status->clockBase = status->clockBase + 1;
                }
                // The main thread may change the loop count during play; the limit is then worked
                // out again, and a count already used up starts the fade-out.
                if (int32_t(loopCount) != seenLoopCount) {
                    passLimit = PassLimit();
                    if (!fadeOutStart && pass > uint32_t(loopCount.load()))
                        StartFadeOutNow();
                }
                VolumeRefresh(false);
                Rebase();
                uint64_t songUs = SongTimeUs();
                uint32_t h = uint32_t(songUs / 1000);
                int32_t offset = outSettings.Offset;
                status->SetPosition(loopOffset + (h > uint32_t(offset) ? h - offset : 0));
                uint32_t due = status->events[index].time;
                // Compared in microseconds, so a cell is not sent up to a millisecond early. After
                // each short wait the loop starts over and looks at the commands first.
                if (uint64_t(due) * 1000 > songUs) {
                    WaitUntilDue(uint64_t(due) * 1000, songUs);
                    continue;
                }
                // More than half a second behind, the song goes on from the due cell instead of
                // rushing through what it missed. Due at 10000 and now at 10800 with speed 2.0,
                // the base moves by 400 ms, which takes song time back by 800.
                if (int32_t(due - h) <= -501 && !keepRealTime)
                    status->clockBase = status->clockBase + uint32_t((h - due) / appliedSpeed);
                // Dispatch every due cell. A burst is the cells sent in a row
                // here: cells sent on time at moments apart never make one.
                int burst = 0;
                while (index < uint32_t(status->eventCount) &&
                       status->events[index].time <= SongTime()) {
                    const ZrMidiEvent& cell = status->events[index];
                    uint8_t kind = cell.kind;
                    if (ZrMidiIsChannelKind(kind) || kind >= 32) {
                        SendEvent(index);
                        // Two or more devices share the traffic, so more cells may go out before a
                        // pause.
                        int limit = openedWith.NumDevice >= 2 ? 12 : 8;
                        if (++burst >= limit) {
                            burst = 0;
                            if (stopCmd || pauseCmd || seekCmd) {
                                // This cell has already been sent, so the index must move past it
                                // before the command is served.
                                ++index;
                                break;
                            }
                            uint32_t late = SongTime() - cell.time;
                            // Up to 119 ms behind, each full burst is followed by a short rest for
                            // the devices. When later than that, only every other one is, which
                            // lets the song catch up.
                            if (late <= 119 || (++lateBursts & 1))
                                SleepMs(3);
                        }
                    } else if (kind == ZrMidiKindWaveCue) {
                        SendEvent(index);
                    }
                    // Cells of kinds that are not sent still move the index on.
                    ++index;
                    status->eventIndex = int32_t(index);
                    Rebase();
                }
            }
            if (toTop)
                break;
            // 9. End of the list.
            if (CheckStop()) {
                toTop = true;
                break;
            }
            if (status->loopIndex >= 0) {
                uint32_t old = pass++;
                if (old <= passLimit || int32_t(loopCount) == -1) {
                    uint32_t loopTime = status->events[status->loopIndex].time;
                    uint32_t last = status->events[status->eventCount - 1].time;
                    // With the last cell at 100000 and the loop start at 20000, the shown position
                    // gains 80000 while song time drops back to 20000, so the display keeps
                    // counting up through the passes.
                    loopOffset += last - loopTime;
                    index = uint32_t(status->loopIndex);
                    // The pass starts when the last cell was due, not when
                    // the thread came round to it.
                    status->clockBase =
                        status->clockBase + uint32_t((last - loopTime) / appliedSpeed);
                    continue;
                }
            }
            // Silence up to the end padding, then stop (or start again).
            uint32_t last = status->events[status->eventCount - 1].time;
            // Zero or less when the list already reaches the padded end; the wait below is then
            // skipped.
            int32_t pad = endPadding - int32_t(last);
            uint32_t started = Now();
            bool playsOn = false;
            while (pad > 0 && int32_t(Now() - started) < pad && !terminated) {
                if (stopCmd)
                    break;
                if (pauseCmd) {
                    // The padding waits out song time: a pause does not count.
                    const uint32_t pausedAt = Now();
                    ServePause();
                    started += Now() - pausedAt;
                }
                if (seekCmd) {
                    // A seek keeps the song playing, from the target.
                    AcknowledgeSeek();
                    Chase(&loopOffset, &pass);
                    index = uint32_t(status->eventIndex);
                    status->state = 1;
                    silenced = false;
                    playsOn = true;
                    break;
                }
                uint32_t elapsed = Now() - started;
                // The shown position keeps running through the silence, still less the latency
                // offset and never below zero.
                int32_t shown = int32_t(last + elapsed) - outSettings.Offset;
                status->SetPosition(loopOffset + uint32_t(shown > 0 ? shown : 0));
                SleepMs(1);
            }
            if (playsOn)
                continue;
            // Endless play of a song without a loop point starts the whole song again from the
            // top, resets included. Otherwise the song ends as an ordinary stop.
            if (int32_t(loopCount) == -1 && status->loopIndex < 0 && !stopCmd) {
                playCmd = 1;
            } else {
                stopCmd = 1;
                PurgeWave();
            }
            toTop = true;
            break;
        }
        (void)toTop;
    }
    // Closed here, once the loop has ended and the thread sends nothing more.
    ports.Close();
    timeEndPeriod(1);
    if (SUCCEEDED(com))
        CoUninitialize();
}
