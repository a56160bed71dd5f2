// TPlayListForm: the progress of the play list's long additions with a
// cancel button. It stays hidden for the first two seconds of an addition
// (a quick one never shows it), then shows the file being looked at and the
// number of songs found; the job lets window messages through after its
// steps, so cancel is read at the next one. Main thread only.
#pragma once

#include <windows.h>

#include "app/play_list.h"
#include "base/threads/window_timer.h"
#include "ui/button.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/progress_bar.h"

#include <string>

// A text of the program's string table (empty when it has none).
std::wstring ZrPlayListText(int id);

class TPlayListForm final : public TForm, public ZrAddProgress {
public:
    TPlayListForm();
    ~TPlayListForm() override;
    TPlayListForm(const TPlayListForm&) = delete;
    TPlayListForm& operator=(const TPlayListForm&) = delete;

    bool Create(TFont* font);

    // ZrAddProgress.
    void Begin() override;
    bool Step(const wchar_t* path, int added) override;
    void End() override;

    // The caption of the job that began.
    void SetJobCaption(const std::wstring& text) { SetCaption(text); }
    // Stops the running job at its next step.
    void Cancel() { stop = true; }
    bool Running() const { return running; }

private:
    static void CloseTick(void* owner, UINT, ZrWindowTimer*, DWORD);

    TLabel lbCal;
    TLabel lbCnt;
    TProgressBar pb;
    TButton btnCancel;
    ZrWindowTimer closeTimer;
    DWORD created = 0;       // the job's start; 0 once the window was shown
    DWORD lastMessages = 0;  // when messages were last let through
    bool stop = false;
    bool running = false;
};
