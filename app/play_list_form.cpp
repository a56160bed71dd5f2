#include "app/play_list_form.h"

#include <string>

#include "base/shell/path_compact.h"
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

std::wstring Found(int count) {
    std::wstring text = ZrPlayListText(IDS_PLAYLIST_SONGS_FOUND);
    const size_t mark = text.find(L"%s");
    if (mark != std::wstring::npos)
        text.replace(mark, 2, std::to_wstring(count));
    return text;
}

}  // namespace

std::wstring ZrPlayListText(int id) {
    const wchar_t* text = ZrLoadStr(id);
    return text ? text : L"";
}

TPlayListForm::TPlayListForm() : closeTimer(CloseTick, this) {}

TPlayListForm::~TPlayListForm() {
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
        if (running)
            stop = true;
        else
            Hide();
    };
    OnCloseQuery = [this]() {
        stop = true;
        Hide();
        return false;
    };
    return true;
}

void TPlayListForm::Begin() {
    closeTimer.Stop();
    stop = false;
    running = true;
    created = zrPlayListFormTicks();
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
    if (created && now - created > ShowAfterMs) {
        created = 0;
        Show();
    }
    if (!created) {
        wchar_t shown[MAX_PATH];
        lstrcpynW(shown, path ? path : L"", MAX_PATH);
        HDC dc = GetDC(lbCal.Handle());
        HGDIOBJ old = SelectObject(
            dc, reinterpret_cast<HFONT>(SendMessageW(lbCal.Handle(), WM_GETFONT, 0, 0)));
        ZrCompactForDC(shown, dc, 441);
        SelectObject(dc, old);
        ReleaseDC(lbCal.Handle(), dc);
        lbCal.SetText(shown);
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
    if (!created)
        closeTimer.Start(CloseAfterMs);
    created = 0;
}

void TPlayListForm::CloseTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    auto* self = static_cast<TPlayListForm*>(owner);
    self->closeTimer.Stop();
    self->Hide();
}
