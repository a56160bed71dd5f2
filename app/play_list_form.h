// TPlayListForm: the progress of the play list's long jobs with a cancel
// button. An addition (kind 0) keeps it hidden for its first two seconds (a
// quick one never shows it), then shows the file being looked at and the
// number of songs found. The modal jobs (kinds 1..3: the lengths of the
// entries, of the selected rows, and removing entries whose files are gone)
// show it at once, run inside its modal loop and close it when done. Every
// job lets window messages through after its steps, so cancel is read at the
// next one. Main thread only.
#pragma once

#include <windows.h>

#include "app/play_list.h"
#include "base/threads/window_timer.h"
#include "ui/button.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/progress_bar.h"

#include <string>
#include <vector>

// A text of the program's string table (empty when it has none).
std::wstring ZrPlayListText(int id);

class TPlayListForm final : public TForm, public ZrAddProgress {
public:
    TPlayListForm();
    ~TPlayListForm() override;
    TPlayListForm(const TPlayListForm&) = delete;
    TPlayListForm& operator=(const TPlayListForm&) = delete;

    bool Create(TFont* font);

    // The jobs: an addition, and the modal ones.
    enum Kind {
        JobAdd = 0,
        JobLengths = 1,
        JobSelectedLengths = 2,
        JobMissingFiles = 3
    };
    // Prepares a modal job over the list (rows: the selected rows of kind
    // 2); ShowModal then runs it. Kind 2 always measures every row given;
    // kind 1 only entries of unknown length unless recomputeAll.
    void SetJob(ZrPlayList* target, int jobKind, const std::vector<int>& rows, bool recomputeAll);
    void CalcLength();
    void ClearNotExists();

    // ZrAddProgress.
    void Begin() override;
    bool Step(const wchar_t* path, int added) override;
    void End() override;
    void BringToFront() override;

    // The caption of the job that began.
    void SetJobCaption(const std::wstring& text) { SetCaption(text); }
    // Stops the running job at its next step.
    void Cancel() { stop = true; }
    bool Running() const { return running; }

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static void CloseTick(void* owner, UINT, ZrWindowTimer*, DWORD);
    // Lets window messages through when a while has passed since the last
    // time (always with force); false when the job is to stop.
    bool LetMessagesThrough(bool force);
    void ShowCount(int done, int total);
    void ShowPath(const wchar_t* path, int width);
    void Finish(int closeAfterMs);

    TLabel lbCal;
    TLabel lbCnt;
    TProgressBar pb;
    TButton btnCancel;
    ZrWindowTimer closeTimer;
    DWORD created = 0;       // the job's start; 0 once the window was shown
    DWORD lastMessages = 0;  // when messages were last let through
    bool stop = false;
    bool cancelled = false;  // the modal job that ended was cancelled
    bool running = false;
    int kind = JobAdd;
    ZrPlayList* list = nullptr;
    std::vector<int> selectedRows;
    bool recompute = false;
};
