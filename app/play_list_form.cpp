/*
 * Runs the long jobs of a play list step by step on the calling thread and shows how far they got.
 * An addition is driven from outside: Begin, then Step for the files looked at, then End. A modal
 * job is prepared by SetJob, which posts a message; WndProc then runs the whole job within that
 * message, and Finish records the outcome. Both pump window messages between steps, so the button
 * and the close query just set the shared stop flag, read at the next check. A timer then hides
 * the window or ends the modal loop.
 */
#include "app/play_list_form.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/files/file_queries.h"
#include "base/files/zr_file_name.h"
#include "base/files/zr_path.h"
#include "base/shell/path_compact.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "playback/media_player.h"
#include "base/text/string_table.h"
#include "resources/string_ids.h"
#include "ui/application.h"

// The job's clock; tests move it on.
DWORD (*zrPlayListFormTicks)() = GetTickCount;

namespace {

// A job shorter than this never shows the window.
constexpr DWORD ShowAfterMs = 2000;
// How often a running job lets window messages through.
constexpr DWORD MessagesEveryMs = 15;
constexpr int CloseAfterMs = 500;
// The missing-file job's window stays longer, so that its count can be read.
constexpr int RemovedCloseAfterMs = 2000;
// Posted to the window of a modal job: the job starts inside the modal loop.
constexpr UINT StartModalJob = 0x8065;
// The removal of missing entries goes in at most this many steps.
constexpr int RemovalSteps = 20;

// A string of the table with its "%s" replaced by the number.
std::wstring WithCount(int id, int count) {
    // Only the first "%s" is replaced; a text without one comes back unchanged.
    std::wstring text = ZrPlayListText(id);
    const size_t mark = text.find(L"%s");
    if (mark != std::wstring::npos)
        text.replace(mark, 2, std::to_wstring(count));
    return text;
}

std::wstring Found(int count) {
    return WithCount(IDS_PLAYLIST_SONGS_FOUND, count);
}

}  // namespace

std::wstring ZrPlayListText(int id) {
    // A null from the table must not reach the std::wstring constructor, which needs a real
    // string.
    const wchar_t* text = ZrLoadStr(id);
    return text ? text : L"";
}

TPlayListForm::TPlayListForm() : closeTimer(CloseTick, this) {}

TPlayListForm::~TPlayListForm() {
    // The timer's callback holds this object's address, so it must not tick once the form is gone.
    closeTimer.Stop();
}

bool TPlayListForm::Create(TFont* font) {
    TFormArgs args;
    args.className = L"TPlayListForm";
    args.name = L"PlayListForm";
    args.borderStyle = bsDialog;
    args.position = poScreenCenter;
    args.clientWidth = 457;
    args.clientHeight = 86;
    args.font = font;
    args.exStyle = WS_EX_APPWINDOW;
    if (!TForm::Create(args))
        return false;
    // No border icons.
    SetWindowLongPtrW(Handle(), GWL_STYLE, GetWindowLongPtrW(Handle(), GWL_STYLE) & ~WS_SYSMENU);
    TLabelArgs cal;
    cal.parent = this;
    cal.name = L"lbCal";
    cal.left = 8;
    cal.top = 8;
    cal.width = 441;
    cal.height = 18;
    // Paths can contain "&", which a label would otherwise take as the mark of a shortcut letter.
    cal.noPrefix = true;
    lbCal.Create(cal);
    TLabelArgs cnt = cal;
    cnt.name = L"lbCnt";
    cnt.top = 30;
    cnt.text = L"   0/   0";
    lbCnt.Create(cnt);
    TProgressBarArgs bar;
    bar.parent = this;
    bar.name = L"pb";
    bar.left = 8;
    bar.top = 30;
    bar.width = 441;
    bar.height = 16;
    bar.visible = false;  // an addition counts songs in its place
    pb.Create(bar);
    TButtonArgs cancel;
    cancel.parent = this;
    cancel.name = L"btnCancel";
    cancel.text = ZrPlayListText(IDS_CANCEL);
    cancel.left = 369;
    cancel.top = 54;
    cancel.width = 80;
    cancel.height = 25;
    cancel.isCancel = true;
    btnCancel.Create(cancel);
    btnCancel.OnClick = [this]() {
        // The running job is still on the stack below this handler, so the press only raises the
        // flag and the job winds itself up.
        if (running)
            stop = true;
        else if (kind != JobAdd)
            SetModalResult(mrCancel);
        else
            Hide();
    };
    // A modal window refuses to close while its job runs, because the job's loop still uses its
    // controls; the refused attempt counts as a cancel. In an addition the window is hidden rather
    // than closed, so that a later addition can show it again.
    OnCloseQuery = [this]() {
        stop = true;
        if (kind != JobAdd)
            return !running;
        Hide();
        return false;
    };
    return true;
}

// Keeps the list pointer without owning it, so the list has to outlive the job; the rows are
// copied. The stop flag is cleared here because a finished job leaves it true.
void TPlayListForm::SetJob(ZrPlayList* target, int jobKind, const std::vector<int>& rows,
                           bool recomputeAll) {
    list = target;
    kind = jobKind;
    selectedRows = rows;
    recompute = recomputeAll || jobKind == JobSelectedLengths;
    stop = false;
    cancelled = false;
    running = true;
    // The counter goes to the right of the current item, the bar below them.
    lbCal.SetBounds(8, 8, 360, 18);
    // The alignment is a number in the low style bits, not a set of flags, so the old value goes
    // first: SS_CENTER (1) joined with SS_RIGHT (2) would give 3, which is SS_ICON.
    SetWindowLongPtrW(lbCnt.Handle(), GWL_STYLE,
                      (GetWindowLongPtrW(lbCnt.Handle(), GWL_STYLE) & ~(SS_LEFT | SS_CENTER)) |
                          SS_RIGHT);
    lbCnt.SetBounds(369, 8, 80, 18);
    lbCnt.SetText(L"   0/   0");
    pb.SetPosition(0);
    pb.Show();
    btnCancel.SetText(ZrPlayListText(IDS_CANCEL));
    created = zrPlayListFormTicks();
    lastMessages = 0;
    PostMessageW(Handle(), StartModalJob, 0, 0);
}

LRESULT TPlayListForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The job runs to its end inside this call, and its own message pumping keeps the window
    // responding meanwhile.
    if (message == StartModalJob) {
        if (kind == JobLengths || kind == JobSelectedLengths)
            CalcLength();
        else if (kind == JobMissingFiles)
            ClearNotExists();
        return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
}

bool TPlayListForm::LetMessagesThrough(bool force) {
    const DWORD now = zrPlayListFormTicks();
    // The unsigned difference stays right when the tick count wraps to 0: last 0xFFFFFFF6 and now
    // 10 give 20, which is over the 15 ms. The flag is read after the messages ran, so a cancel
    // among them takes effect at once.
    if (force || now - lastMessages >= MessagesEveryMs) {
        lastMessages = now;
        Application.ProcessMessages();
    }
    return !stop;
}

void TPlayListForm::ShowCount(int done, int total) {
    wchar_t text[32];
    // Padding to four places keeps the width steady: 7 of 120 gives "   7/ 120".
    swprintf(text, 32, L"%4d/%4d", done, total);
    lbCnt.SetText(text);
}

void TPlayListForm::ShowPath(const wchar_t* path, int width) {
    // Works on a copy, since the shortening changes the text in place; a longer path is cut to
    // MAX_PATH - 1 characters first.
    wchar_t shown[MAX_PATH];
    lstrcpynW(shown, path ? path : L"", MAX_PATH);
    HDC dc = GetDC(lbCal.Handle());
    // The width has to be measured in the label's own font, not the one a fresh DC starts with.
    // The old font goes back in before the DC is released.
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(lbCal.Handle(), WM_GETFONT, 0, 0)));
    ZrCompactForDC(shown, dc, width);
    SelectObject(dc, old);
    ReleaseDC(lbCal.Handle(), dc);
    lbCal.SetText(shown);
}

void TPlayListForm::Finish(int closeAfterMs) {
    // A cancelled job, too, shows that it ended before the window goes; the
    // caller learns of the cancel from the result.
    cancelled = stop;
    running = false;
    // The flag stays raised between jobs, so the outcome has to be read from it before this line.
    stop = true;
    btnCancel.SetText(ZrPlayListText(IDS_PLAYLIST_DONE));
    pb.SetPosition(100);
    closeTimer.Start(closeAfterMs);
}

// Collects the candidates first, then opens them one by one in the player, which supplies the
// length. Paths are copied rather than entries pointed to, because the list can change while
// messages are let through.
void TPlayListForm::CalcLength() {
    SetCaption(ZrPlayListText(IDS_PLAYLIST_CALCULATING));
    const RECT client = ClientRect();
    const int width = int(client.right - client.left) - 8 - 20;
    // The candidates with their rows, in path order (A-Z folded, stable) so
    // that the members of one archive follow each other.
    std::vector<std::pair<int, std::wstring>> candidates;
    auto consider = [&](int row) {
        const ZrPlayListItem* entry = list->Get(row);
        if (entry && (recompute || entry->length < 0))
            candidates.push_back({row, entry->path.full});
    };
    if (kind == JobSelectedLengths) {
        for (int row : selectedRows)
            consider(row);
    } else {
        for (int row = 0; row < list->Count(); ++row)
            consider(row);
    }
    if (!candidates.empty()) {
        std::stable_sort(
            candidates.begin(), candidates.end(),
            [](const std::pair<int, std::wstring>& a, const std::pair<int, std::wstring>& b) {
                return ZrStrCmpI(a.second.c_str(), b.second.c_str()) < 0;
            });
        // Measuring runs below normal priority. Leaving the loop by break still passes the lines
        // that release the node and restore the priority; an early return would skip them.
        HANDLE thread = GetCurrentThread();
        const int priority = GetThreadPriority(thread);
        SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
        ZrMediaPlayer player;
        ZrArcNode* node = new ZrArcNode;
        const int total = int(candidates.size());
        int done = 0;
        for (int step = 0; step < total; ++step) {
            ZrFileName path;
            path.FromFullName(candidates[size_t(step)].second.c_str());
            // The entry where it was, else where it went meanwhile.
            int row = candidates[size_t(step)].first;
            ZrPlayListItem* entry = list->Get(row);
            if (!entry || !entry->path.IsEqual(path)) {
                row = list->IndexOf(path);
                entry = list->Get(row);
            }
            // The entry may have been removed since the collection, or its length may have become
            // known by other means.
            if (!entry || (!recompute && entry->length >= 0))
                continue;
            ShowPath(path.full, width);
            pb.SetPosition(done * 100 / total);
            // Messages handled here may change the list, so row and entry must not be used after
            // this line; the update below finds its entry by path.
            if (!LetMessagesThrough(true))
                break;
            ZrArcNode* used = nullptr;
            // A member name means that the file lies inside an archive and is read through the
            // node; a plain file is opened without one.
            if (path.member && path.member[0]) {
                if (!ZrIsArchivePath(ZrGetExt(path.container)))
                    continue;
                if (!node->Open(path.container)) {
                    node->Clear();
                    continue;
                }
                if (!node->SelectMember(path.member))
                    continue;
                used = node;
            } else {
                node->Clear();
            }
            if (player.Open(path, used, false, nullptr))
                list->UpdateEntryFromPlayer(player, path);
            player.Close(false);
            // Counts the files tried, even those the player could not open. Candidates skipped by
            // continue are not counted, so with 2 of 10 skipped the label ends at 8/10, while
            // Finish still fills the bar.
            ++done;
            ShowCount(done, total);
        }
        node->Release();
        SetThreadPriority(thread, priority);
    }
    Finish(CloseAfterMs);
}

// Works in two passes: the first only notes the rows, the second deletes them. A cancel during the
// first deletes nothing; during the second, the rows already deleted stay deleted.
void TPlayListForm::ClearNotExists() {
    SetCaption(ZrPlayListText(IDS_PLAYLIST_SEEKING_MISSING));
    lbCal.SetText(Found(0));
    std::vector<int> gone;
    const int count = list->Count();
    for (int row = 0; row < count && !stop; ++row) {
        const ZrPlayListItem* entry = list->Get(row);
        const wchar_t* container = entry ? entry->path.container : nullptr;
        // Only the container is looked for, so an entry inside an archive stays as long as the
        // archive exists. An entry without a container counts as gone.
        if (!container || !ZrFileExists(container))
            gone.push_back(row);
        // The labels follow whenever messages go through.
        if (zrPlayListFormTicks() - lastMessages >= MessagesEveryMs || row + 1 == count) {
            lbCal.SetText(Found(int(gone.size())));
            // Widened before the multiplication, which could overflow an int in a very long list.
            pb.SetPosition(int(int64_t(row) * 100 / count));
            ShowCount(row + 1, count);
            LetMessagesThrough(true);
        }
    }
    lbCal.SetText(WithCount(IDS_PLAYLIST_SONGS_REMOVED, 0));
    if (!gone.empty() && !stop) {
        SetCaption(ZrPlayListText(IDS_PLAYLIST_REMOVING));
        // From the highest row down, in a few steps, each one pass.
        const int found = int(gone.size());
        // Rounded up, so that the steps never exceed the limit: 45 rows give (45 + 19) / 20 = 3
        // per step and 15 steps, 5 rows give 1 per step and 5 steps.
        const int chunk = (found + RemovalSteps - 1) / RemovalSteps;
        int deleted = 0;
        while (deleted < found) {
            const int take = std::min(chunk, found - deleted);
            // The rows were noted in ascending order. Taking them from the back keeps the
            // remaining numbers valid, since deleting a row moves only those after it.
            const auto end = gone.end() - deleted;
            list->DeleteRows(std::vector<int>(end - take, end));
            deleted += take;
            ShowCount(deleted, found);
            lbCal.SetText(WithCount(IDS_PLAYLIST_SONGS_REMOVED, deleted));
            pb.SetPosition(int(int64_t(deleted) * 100 / found));
            if (!LetMessagesThrough(true))
                break;
        }
    }
    Finish(RemovedCloseAfterMs);
}

void TPlayListForm::Begin() {
    closeTimer.Stop();
    stop = false;
    running = true;
    created = zrPlayListFormTicks();
    // Zero means that the window was already shown, so a job starting at tick 0 is moved to 1.
    if (created == 0)
        created = 1;
    lastMessages = 0;
    SetCaption(ZrPlayListText(IDS_PLAYLIST_SEARCHING));
    btnCancel.SetText(ZrPlayListText(IDS_CANCEL));
    lbCal.SetText(L"");
    lbCnt.SetText(L"");
}

bool TPlayListForm::Step(const wchar_t* path, int added) {
    const DWORD now = zrPlayListFormTicks();
    // With a start at 10000, a step at 12000 still leaves the window hidden and one at 12001 shows
    // it. Clearing the start makes this happen once per job.
    if (created && now - created > ShowAfterMs) {
        created = 0;
        Show();
    }
    if (!created) {
        ShowPath(path, 441);
        // A negative number leaves the last count standing.
        if (added >= 0)
            lbCnt.SetText(Found(added));
    }
    if (now - lastMessages >= MessagesEveryMs) {
        lastMessages = now;
        Application.ProcessMessages();
    }
    return !stop;
}

void TPlayListForm::End() {
    running = false;
    stop = true;
    btnCancel.SetText(ZrPlayListText(IDS_PLAYLIST_DONE));
    // A window that was not shown during the job needs no closing. The test has to come before the
    // start is cleared below.
    if (!created)
        closeTimer.Start(CloseAfterMs);
    created = 0;
}

void TPlayListForm::BringToFront() {
    // Above the windows the user went to meanwhile; a window still hidden
    // (an addition of less than two seconds so far) stays hidden.
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TPlayListForm::CloseTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    auto* self = static_cast<TPlayListForm*>(owner);
    // Stopped first, so that one start of the timer closes the window once.
    self->closeTimer.Stop();
    if (self->kind != JobAdd)
        self->SetModalResult(self->cancelled ? mrCancel : mrOk);
    else
        self->Hide();
}
