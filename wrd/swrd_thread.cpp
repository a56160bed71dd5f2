/*
 * Runs a script's records on a worker thread in step with the song position and shows the result
 * in the window. Begin hands over the script and the status block, ThreadProc resets the screen,
 * and PlayRecords reads the records, with WaitFor holding them back and Pace checking the position
 * after a run. Commands 0x31 to 0x3F are queued until Flush runs them. While late is set, partial
 * shows give way to spaced full redraws, and a rewind replays the script from its first event.
 */
#include "wrd/swrd_thread.h"

#include <mmsystem.h>

#include <algorithm>

#include "base/threads/scope_guards.h"
#include "playback/play_status.h"

namespace {

constexpr int32_t StatePlaying = 1;
constexpr int32_t StateSeeking = 4;

bool IsDeferred(uint8_t command) {
    return command >= 0x31 && command <= 0x3F;
}

}  // namespace

void ZrSwrdShowScreen(const ZrSwrdSurface& screen, ZrSwrdSurface& work, ZrSwrdTarget* target,
                      const RECT& client, const RECT* area) {
    if (!target)
        return;
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    if (cw <= 0 || ch <= 0)
        return;
    const RECT whole = {0, 0, ZrSwrdScreenWidth, ZrSwrdScreenHeight};
    if (client.left == 0 && client.top == 0 && cw == ZrSwrdScreenWidth &&
        ch == ZrSwrdScreenHeight) {
        if (screen.Context())
            target->Present(screen.Context(), area ? *area : whole);
        return;
    }
    work.SetColors(screen.Colors());
    work.Size(cw, ch);
    work.SetColors(screen.Colors());
    if (work.Width() != cw || work.Height() != ch || !work.Context())
        return;
    // The whole screen is stretched even when just an area has changed; area narrows only what is
    // presented.
    screen.StretchTo(work.Context(), RECT{0, 0, cw, ch});
    GdiFlush();
    if (!area) {
        target->Present(work.Context(), RECT{0, 0, cw, ch});
        return;
    }
    const int dx = area->left, dy = area->top;
    const int width = area->right - area->left, height = area->bottom - area->top;
    // Scaling truncates, so each edge then moves out a pixel where there is room. With cw 800, x
    // from 101 to 111 gives 126 to 138, widened to 125 to 139; the exact edges are 126.25 and
    // 138.75.
    int left = dx * cw / ZrSwrdScreenWidth;
    int top = dy * ch / ZrSwrdScreenHeight;
    int right = left + int(double(width) * cw / ZrSwrdScreenWidth);
    int bottom = top + int(double(height) * ch / ZrSwrdScreenHeight);
    if (dx * cw >= ZrSwrdScreenWidth)
        --left;
    if (dy * ch >= ZrSwrdScreenHeight)
        --top;
    if (right < cw)
        ++right;
    if (bottom < ch)
        ++bottom;
    target->Present(work.Context(), RECT{left, top, right, bottom});
}

ZrSwrdThread::ZrSwrdThread(ZrSwrdSurface* screen, const ZrSwrdPictureList* pictures,
                           ZrSwrdTarget* target)
    : ZrThread(true), screen(screen), target(target), commands(screen, pictures) {
    InitializeCriticalSection(&lock);
    commands.onScreenChanged = [this](const RECT& area) { ScreenChanged(area); };
    Start();
}

ZrSwrdThread::~ZrSwrdThread() {
    Terminate();
    // The thread takes the lock through Client, so it must have ended before the lock is deleted.
    Wait(INFINITE);
    DeleteCriticalSection(&lock);
}

// Keeps pointers, not copies: due, bytes and the status block must stay valid while the thread
// uses them.
void ZrSwrdThread::Begin(ZrPlayStatus* value, const uint32_t* due, int32_t count,
                         const uint8_t* bytes, uint32_t bytesSize, uint32_t eventStart,
                         const RECT& area) {
    dueTimes = due;
    recordCount = count;
    script = bytes;
    size = bytesSize;
    startOffset = offset = eventStart;
    recordIndex = 0;
    {
        EnterCriticalSection(&lock);
        client = area;
        LeaveCriticalSection(&lock);
    }
    status = value;
    boundaryWait = value && BoundaryPending();
    restartRequest = 1;
}

void ZrSwrdThread::RequestRepaint(const RECT& area) {
    repaintRequest.exchange(1);
    EnterCriticalSection(&lock);
    client = area;
    LeaveCriticalSection(&lock);
}

RECT ZrSwrdThread::Client() {
    EnterCriticalSection(&lock);
    const RECT area = client;
    LeaveCriticalSection(&lock);
    return area;
}

bool ZrSwrdThread::NativeSize() {
    const RECT area = Client();
    return area.left == 0 && area.top == 0 && area.right == ZrSwrdScreenWidth &&
           area.bottom == ZrSwrdScreenHeight;
}

// PlayRecords asks for index -1 at the first record and gets 0, so that record is due at once.
uint32_t ZrSwrdThread::Due(int64_t index) const {
    if (index < 0 || recordCount <= 0)
        return 0;
    // Records after the end record may still run (queued ones): they keep the
    // last due time.
    return dueTimes[index < recordCount ? index : recordCount - 1];
}

uint32_t ZrSwrdThread::Position() const {
    ZrPlayStatus* block = status;
    return block ? block->position.load() : 0;
}

int32_t ZrSwrdThread::State() const {
    ZrPlayStatus* block = status;
    return block ? block->state.load() : 0;
}

bool ZrSwrdThread::BoundaryPending() const {
    ZrPlayStatus* block = status;
    if (!block)
        return false;
    return block->boundaryPending.load() != 0;
}

// Steps back of up to RewindMs are tolerated, and position 0 does not count as a rewind. The
// 64-bit sum cannot wrap.
bool ZrSwrdThread::IsRewind(uint32_t position, uint32_t lastPosition) const {
    return position != 0 && uint64_t(position) + RewindMs < lastPosition;
}

void ZrSwrdThread::HandleRepaint() {
    int32_t expected = 1;
    // The flag is cleared before drawing, so a request made during the redraw is kept for the next
    // check.
    if (repaintRequest.compare_exchange_strong(expected, 0))
        Redraw();
}

void ZrSwrdThread::CheckPoint() {
    HandleRepaint();
    CheckPause();
}

void ZrSwrdThread::Redraw() {
    ZrSwrdShowScreen(*screen, work, target, Client(), nullptr);
}

void ZrSwrdThread::ScreenChanged(const RECT& area) {
    // Partial shows are skipped while late; the full Redraw on leaving that state brings the
    // window up to date.
    if (!late)
        ZrSwrdShowScreen(*screen, work, target, Client(), &area);
}

void ZrSwrdThread::Reset() {
    finished = false;
    commands.Reset();
    screen->Clear();
    repaintRequest = 0;
    late = false;
    Redraw();
}

void ZrSwrdThread::Run(const Queued& record) {
    ZrSwrdOperands operands;
    operands.data = script + record.offset;
    operands.available = record.offset < size ? size - record.offset : 0;
    operands.length = record.length;
    commands.Execute(record.command, operands);
}

// Palette records run before drawing records, whatever their order in the file; within a queue the
// file order holds. On termination the rest is dropped.
void ZrSwrdThread::Flush(bool* paletteRun) {
    for (const Queued& record : paletteQueue) {
        if (terminated)
            break;
        Run(record);
        *paletteRun = true;
    }
    paletteQueue.clear();
    for (const Queued& record : drawingQueue) {
        if (terminated)
            break;
        Run(record);
    }
    drawingQueue.clear();
}

ZrSwrdThread::Step ZrSwrdThread::WaitFor(uint32_t due, uint32_t lastPosition,
                                         uint32_t* lastRefresh) {
    while (!terminated) {
        CheckPoint();
        const uint32_t position = Position();
        const uint32_t now = timeGetTime();
        // While the song seeks, full redraws are spaced by LateRefreshMs. The unsigned subtraction
        // stays right when timeGetTime wraps.
        if (State() == StateSeeking) {
            late = true;
            if (now - *lastRefresh >= LateRefreshMs) {
                Redraw();
                *lastRefresh = now;
                Sleep(5);
                continue;
            }
            if (IsRewind(position, lastPosition))
                return Step::Restart;
            Sleep(5);
            if (position < due)
                continue;
            break;
        }
        // Behind by more than LateScaledMs, the caller goes on without waiting. A scaled window
        // turns late here; at native size the position must also be past due + LateNativeMs.
        if (uint64_t(position) > uint64_t(due) + LateScaledMs) {
            if (!late && (!NativeSize() || uint64_t(position) > uint64_t(due) + LateNativeMs))
                late = true;
            break;
        }
        if (IsRewind(position, lastPosition))
            return Step::Restart;
        if (position < due) {
            Sleep(1);
            continue;
        }
        if (late) {
            late = false;
            Redraw();
        }
        break;
    }
    return Step::Next;
}

// Called after a record has run, with that record's own due time. Being over 500 ms early ends the
// late state: position 1000 with due 1600 qualifies, as 1500 is below 1600.
ZrSwrdThread::Step ZrSwrdThread::Pace(uint32_t due, uint32_t lastPosition, uint32_t* lastRefresh) {
    const uint32_t position = Position();
    if (IsRewind(position, lastPosition))
        return Step::Restart;
    if (State() != StateSeeking && uint64_t(position) + 500 < due) {
        Sleep(5);
        if (late) {
            late = false;
            *lastRefresh = 0;
            Redraw();
        }
    } else if (late) {
        const uint32_t now = timeGetTime();
        if (now - *lastRefresh >= LateRefreshMs) {
            Redraw();
            Sleep(5);
            *lastRefresh = timeGetTime();
        }
    } else if (uint64_t(position) > uint64_t(due) + LateNativeMs) {
        late = true;
    }
    return Step::Next;
}

// Steps 4 to 7 of the run: the records from the current offset on.
ZrSwrdThread::Step ZrSwrdThread::PlayRecords(bool* processed, uint32_t* lastRefresh) {
    // ReadEvent clears bit 7 and so cannot give 0xFF, which keeps the end test below from passing
    // before a record is read.
    uint8_t lastCommand = 0xFF;
    uint32_t lastPosition = 0;
    for (;;) {
        if (lastCommand == 0 && paletteQueue.empty() && drawingQueue.empty()) {
            HandleRepaint();
            return Step::End;
        }
        CheckPoint();
        // No record is read until there is a status block and the boundary pending at Begin has
        // passed. A later boundary does not stop the run, as boundaryWait is then cleared.
        while (!status || (boundaryWait && BoundaryPending())) {
            Sleep(10);
            if (terminated || offset >= size)
                return Step::End;
            // A pause asked for meanwhile (the window changing) is taken
            // here: the switch it waits for can pass only once the main
            // thread, which waits for this pause, goes on.
            CheckPoint();
        }
        boundaryWait = false;

        ZrSwrdReader reader(script, size, offset);
        // An invalid number was refused at Open; here it reads as what it gives.
        ZrSwrdEvent event;
        reader.ReadEvent(&event);
        offset = uint32_t(std::min<uint64_t>(reader.Offset(), size));
        HandleRepaint();
        const uint32_t delta = event.delta;
        // An empty record keeps the previous command and leaves recordIndex alone, because due
        // times exist only for records with a body.
        uint8_t command = lastCommand;
        if (event.length != 0) {
            command = event.command;
            const Queued record = {uint32_t(event.operands.data - script), event.operands.length,
                                   command};
            bool now = true;
            // Without a delta, a deferred command is queued at once, and another command runs
            // ahead of the queues. A delta or the end record waits and flushes the queues first.
            if (delta == 0 && IsDeferred(command)) {
                now = false;
            } else if (delta != 0 || command == 0) {
                // This is the due time of the record before the current one, so what is queued
                // runs at that time.
                if (WaitFor(Due(recordIndex - 1), lastPosition, lastRefresh) == Step::Restart)
                    return Step::Restart;
                lastPosition = Position();
                bool paletteRun = false;
                Flush(&paletteRun);
                if (paletteRun && !late)
                    Redraw();
                now = !IsDeferred(command);
            }
            if (!now) {
                (command == 0x31 ? paletteQueue : drawingQueue).push_back(record);
                ++recordIndex;
            } else {
                CheckPause();
                Run(record);
                const uint32_t due = Due(recordIndex);
                ++recordIndex;
                if (Pace(due, lastPosition, lastRefresh) == Step::Restart)
                    return Step::Restart;
            }
        }
        *processed = true;
        lastCommand = command;
        // Also ends a script without an end record; ThreadProc then drops what is still queued.
        if (terminated || offset >= size)
            return Step::End;
    }
}

void ZrSwrdThread::ThreadProc() {
    ZrTimerResolutionGuard resolution;
    while (!terminated && !status) {
        if (CheckPause() && restartRequest == 1) {
            restartRequest = 0;
            break;
        }
        Sleep(10);
    }
    bool processed = false;
    bool resetDone = false;
    uint32_t lastRefresh = 0;
    for (;;) {
        // resetDone avoids clearing again after a round that ran nothing. Once records have been
        // processed, the next round starts from a cleared screen.
        if (status && !resetDone && !terminated) {
            Reset();
            resetDone = true;
        }
        offset = startOffset;
        recordIndex = 0;
        Step step = Step::End;
        if (startOffset < size && !terminated) {
            step = PlayRecords(&processed, &lastRefresh);
            if (processed)
                resetDone = false;
        }
        paletteQueue.clear();
        drawingQueue.clear();
        // The screen is the result of the records run so far, so going back means replaying from
        // the first one; WaitFor lets those already due through.
        if (step == Step::Restart)
            continue;
        if (late) {
            Redraw();
            late = false;
        }
        bool again = false;
        if (processed) {
            finished = true;
            // The script is over, but repaints and pauses still need serving. If the last due time
            // is 90000 and the song plays from 0 again, the script runs once more. A null status
            // ends the thread.
            while (!terminated && status) {
                CheckPoint();
                if (State() == StatePlaying && Position() < Due(recordCount - 1)) {
                    again = true;
                    break;
                }
                Sleep(10);
            }
        } else {
            // With nothing processed, wait until the status block is withdrawn, then go round
            // again so that a later Begin is picked up.
            while (!terminated && status) {
                CheckPoint();
                Sleep(50);
            }
            if (!terminated) {
                Sleep(50);
                again = true;
            }
        }
        if (!again)
            break;
    }
    paletteQueue.clear();
    drawingQueue.clear();
}
