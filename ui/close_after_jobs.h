// Closing a form while long jobs run in loops of messages below its own (an
// addition to a list that lets messages through after each step, a song
// measurement, the filling of a file list). Closing there frees what the job
// works on; a close that is asked for again at once is taken again by the
// job's own loop before the job looks whether it should stop, and so for
// ever. Every such close goes one way instead: the running jobs are told to
// stop, the form hides at once, and the close is asked for again (WM_CLOSE)
// once no job runs any more. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "base/threads/window_timer.h"

class TForm;

class TCloseAfterJobs {
public:
    explicit TCloseAfterJobs(TForm& form);
    ~TCloseAfterJobs();
    TCloseAfterJobs(const TCloseAfterJobs&) = delete;
    TCloseAfterJobs& operator=(const TCloseAfterJobs&) = delete;

    // A job of the form: whether it runs, and how it is told to stop (null
    // for a job that ends by itself soon).
    void Watch(std::function<bool()> running, std::function<void()> stop);
    // For the form's close query: true when no job runs (the close goes on).
    // Otherwise every running job is told to stop, the form hides, and the
    // close is put off until they all ended: false.
    bool ReadyToClose();
    // A put-off close waits for its jobs.
    bool Waiting() const { return waiting; }

private:
    struct Job {
        std::function<bool()> running;
        std::function<void()> stop;
    };
    static void Tick(void* owner, UINT message, ZrWindowTimer* timer, DWORD time);
    bool AnyRunning() const;

    TForm& form;
    std::vector<Job> jobs;
    // Looks whether the jobs ended; its message comes only when no other
    // waits, so the jobs' loops go on between two looks.
    ZrWindowTimer timer;
    bool waiting = false;
};
