/*
 * Puts off a form's close until its watched jobs have ended. ReadyToClose asks running jobs to
 * stop, hides the form and starts a timer; Tick looks again and, once nothing runs, posts WM_CLOSE
 * to the form.
 */
#include "ui/close_after_jobs.h"

#include "ui/form.h"

namespace {

// How often a put-off close looks whether its jobs ended.
constexpr int LookEveryMs = 50;

}  // namespace

TCloseAfterJobs::TCloseAfterJobs(TForm& form) : form(form), timer(Tick, this) {}

TCloseAfterJobs::~TCloseAfterJobs() {
    timer.Stop();
}

void TCloseAfterJobs::Watch(std::function<bool()> running, std::function<void()> stop) {
    jobs.push_back({std::move(running), std::move(stop)});
}

bool TCloseAfterJobs::AnyRunning() const {
    for (const Job& job : jobs) {
        if (job.running && job.running())
            return true;
    }
    return false;
}

bool TCloseAfterJobs::ReadyToClose() {
    if (!AnyRunning()) {
        waiting = false;
        timer.Stop();
        return true;
    }
    for (const Job& job : jobs) {
        // A job without a stop function is not interrupted, only waited for.
        if (job.stop && job.running && job.running())
            job.stop();
    }
    form.Hide();
    // A repeated close asks the jobs to stop again but leaves the running timer as it is.
    if (!waiting) {
        waiting = true;
        timer.Start(LookEveryMs);
    }
    return false;
}

void TCloseAfterJobs::Tick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    auto* self = static_cast<TCloseAfterJobs*>(owner);
    if (self->AnyRunning()) {
        // A job that began after the close (files given meanwhile) stops too.
        for (const Job& job : self->jobs) {
            if (job.stop && job.running && job.running())
                job.stop();
        }
        return;
    }
    self->timer.Stop();
    self->waiting = false;
    // Posted, not sent, so the close is handled after this timer callback has returned.
    if (self->form.Handle())
        PostMessageW(self->form.Handle(), WM_CLOSE, 0, 0);
}
