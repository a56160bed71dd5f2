// The play list's lengths found in the background: in mode 1 those of the
// rows shown, in mode 2 those of every row (the rows shown first). Each entry
// is looked at once (its probed mark); one of unknown length is opened by a
// play controller of the probe's own, which is what the length job does, so
// both give the same lengths. The play controller is main-thread only, so
// the work goes in small steps on a timer: one entry a step, at most one step
// every 20 ms, none while the owner says to wait (the user at work in the
// list, a job running), and a slow look every half second once nothing is
// left. Main thread only.
#pragma once

#include <windows.h>

#include <functional>

#include "app/play_list.h"
#include "base/threads/window_timer.h"

class ZrPlayListLengthProbe {
public:
    // shownRows gives the first row shown and how many are shown.
    ZrPlayListLengthProbe(ZrPlayList& list, std::function<void(int* first, int* count)> shownRows);
    ~ZrPlayListLengthProbe();
    ZrPlayListLengthProbe(const ZrPlayListLengthProbe&) = delete;
    ZrPlayListLengthProbe& operator=(const ZrPlayListLengthProbe&) = delete;

    // 0 none, 1 the rows shown, 2 all rows; other values become 0.
    void SetMode(int value);
    int Mode() const { return mode; }
    // One step: true when an entry was looked at, false when none is left.
    bool Step();

    // True: wait (the step is tried again at the next tick).
    std::function<bool()> Paused;
    // An entry's length was found (its row).
    std::function<void(int row)> OnFound;
    // A look found nothing left after lengths were found.
    std::function<void()> OnDone;

private:
    static void Tick(void* owner, UINT, ZrWindowTimer*, DWORD);
    // The next row to look at, -1 when none.
    int NextRow(int first, int count);
    bool Unprobed(int row) const;

    ZrPlayList& list;
    std::function<void(int* first, int* count)> shownRows;
    ZrWindowTimer timer;
    int mode = 0;
    int cursor = 0;  // where the look at the rows not shown goes on
    int period = 0;  // the timer's period now
    bool stepping = false;
    bool found = false;  // lengths found since the last look that found nothing
};
