// The main window's song-list and tag-file maker, and the play list's modal jobs
// (lengths, missing files) on the progress window and the lengths found in the
// background.
#include "app/frm_midi.h"

#include <commctrl.h>
#include <mmsystem.h>

#include "ui/application.h"

void TFrmMIDI::ShowTagMaker() {
    if (!tagMaker) {
        auto window = std::make_unique<TFrmTag>();
        if (!window->Create())
            return;
        tagMaker = std::move(window);
    }
    tagMaker->Show();
    SetForegroundWindow(tagMaker->Handle());
}

void TFrmMIDI::RunPlayListJob(int kind, const std::vector<int>& rows, bool recomputeAll) {
    if (playList.Busy() || listJob.Running())
        return;
    TPlayListForm job;
    if (!job.Create(Font()))
        return;
    // The removal repaints the list once, at its end.
    const bool removal = kind == TPlayListForm::JobMissingFiles;
    if (removal)
        view.BeginUpdate();
    job.SetJob(&playList, kind, rows, recomputeAll);
    modalListJob = &job;
    job.ShowModal();
    modalListJob = nullptr;
    if (removal)
        view.EndUpdate();
    if (playList.OnArranged)
        playList.OnArranged();
    view.Refresh();
}

void TFrmMIDI::ApplyBackgroundCalcMode() {
    if (!lengthProbe) {
        if (view.backgroundMode == 0)
            return;
        lengthProbe =
            std::make_unique<ZrPlayListLengthProbe>(playList, [this](int* first, int* count) {
                *first = int(SendMessageW(view.Handle(), LVM_GETTOPINDEX, 0, 0));
                *count = int(SendMessageW(view.Handle(), LVM_GETCOUNTPERPAGE, 0, 0));
            });
        // Not while the user works in the list, a job or a modal window runs.
        lengthProbe->Paused = [this]() {
            return playList.Busy() || listJob.Running() || Application.ModalLevel() > 0 ||
                   timeGetTime() - view.lastInput < 300;
        };
        // Each length found counts at once in the status bar's totals and
        // the window's title, not only once every length is known.
        lengthProbe->OnFound = [this](int row) {
            SendMessageW(view.Handle(), LVM_REDRAWITEMS, WPARAM(row), LPARAM(row));
            if (playList.OnArranged)
                playList.OnArranged();
        };
        lengthProbe->OnDone = [this]() {
            if (playList.OnArranged)
                playList.OnArranged();
        };
    }
    lengthProbe->SetMode(view.backgroundMode);
}
