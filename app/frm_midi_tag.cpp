// The main window's song-list and tag-file maker, and the play list's modal jobs
// (lengths, missing files) on the progress window.
#include "app/frm_midi.h"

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
    job.ShowModal();
    if (removal)
        view.EndUpdate();
    if (playList.OnArranged)
        playList.OnArranged();
    view.Refresh();
}
