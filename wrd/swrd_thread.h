// The worker thread of a Sherry WRD display: it runs the script's records as
// the song's play position reaches their due times, catches up when it falls
// behind and plays the script again when the song goes back.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/threads/zr_thread.h"
#include "wrd/swrd_commands.h"
#include "wrd/swrd_surface.h"

class ZrPlayStatus;

// Where the screen is shown: the display control's picture.
class ZrSwrdTarget {
public:
    // Copies rect of source into the same rectangle of the control's picture
    // under the picture's lock and asks the control to repaint it. Any thread.
    virtual void Present(HDC source, const RECT& rect) = 0;

protected:
    ~ZrSwrdTarget() = default;
};

// Shows the whole screen on the client rectangle of target: 1:1 at the
// native size, else stretched (HALFTONE) through work. area, when given, is
// the part of the screen that changed; only its scaled rectangle, widened by
// a pixel on each side where possible, is presented.
void ZrSwrdShowScreen(const ZrSwrdSurface& screen, ZrSwrdSurface& work, ZrSwrdTarget* target,
                      const RECT& client, const RECT* area);

class ZrSwrdThread : public ZrThread {
public:
    // Late by more than this at the native size, the thread stops showing
    // each step; scaled windows already at LateScaledMs.
    static constexpr uint32_t LateNativeMs = 2500;
    static constexpr uint32_t LateScaledMs = 250;
    // A position this far behind the last one is a rewind: the script starts again.
    static constexpr uint32_t RewindMs = 2500;
    // While behind, the window is refreshed at most this often.
    static constexpr uint32_t LateRefreshMs = 1001;

    // Screen and target stay the control's; the thread begins at once and
    // waits in its hand-over until Begin.
    ZrSwrdThread(ZrSwrdSurface* screen, const ZrSwrdPictureList* pictures, ZrSwrdTarget* target);
    ~ZrSwrdThread() override;

    // The hand-over, while the thread is paused (Pause before, Resume after):
    // the status block, the due times and the script (both stay the control's
    // until the thread has ended), the offset of the first event record and
    // the client rectangle.
    void Begin(ZrPlayStatus* status, const uint32_t* dueTimes, int32_t recordCount,
               const uint8_t* script, uint32_t size, uint32_t eventStart, const RECT& client);
    // Main thread: the control's new client rectangle; the thread redraws.
    void RequestRepaint(const RECT& client);
    bool IsFinished() const { return finished; }
    bool IsTerminated() const { return terminated; }

    void ThreadProc() override;

private:
    friend class ZrSwrdThreadAccess;

    struct Queued {
        uint32_t offset;  // of the operands in the script
        uint32_t length;  // operand length
        uint8_t command;
    };
    enum class Step {
        Next,
        Restart,
        End
    };

    RECT Client();
    bool NativeSize();
    uint32_t Due(int64_t index) const;
    uint32_t Position() const;
    int32_t State() const;
    bool BoundaryPending() const;
    bool IsRewind(uint32_t position, uint32_t lastPosition) const;
    void HandleRepaint();
    void CheckPoint();
    void Redraw();
    void Reset();
    void Run(const Queued& record);
    void Flush(bool* paletteRun);
    void ScreenChanged(const RECT& area);
    // Step of the run after waiting for d.
    Step WaitFor(uint32_t due, uint32_t lastPosition, uint32_t* lastRefresh);
    Step Pace(uint32_t due, uint32_t lastPosition, uint32_t* lastRefresh);
    Step PlayRecords(bool* processed, uint32_t* lastRefresh);

    CRITICAL_SECTION lock;  // guards client; a leaf lock
    RECT client = {0, 0, ZrSwrdScreenWidth, ZrSwrdScreenHeight};
    std::atomic<int32_t> repaintRequest{0};
    std::atomic<int32_t> restartRequest{0};
    std::atomic<bool> finished{false};

    ZrSwrdSurface* screen;
    ZrSwrdTarget* target;
    ZrSwrdSurface work{true};
    ZrSwrdCommands commands;

    std::atomic<ZrPlayStatus*> status{nullptr};
    const uint32_t* dueTimes = nullptr;
    int32_t recordCount = 0;
    const uint8_t* script = nullptr;
    uint32_t size = 0;
    uint32_t offset = 0;
    uint32_t startOffset = 0;
    std::atomic<int64_t> recordIndex{0};  // records consumed since the start
    bool boundaryWait = false;
    bool late = false;
    std::vector<Queued> paletteQueue;
    std::vector<Queued> drawingQueue;
};
