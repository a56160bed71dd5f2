/*
 * Runs the settings dialog: a single modeless window whose pages are built once, filled from the
 * settings in effect and written back on Apply. Each page has a Build method that makes its
 * controls, a Load method that fills them from the settings or from defaults, and an Apply method
 * that hands them to the host and the stored options. Edits reach Changed, which enables Apply and
 * Undo unless the loading counter shows that the dialog itself is filling controls. Echo is the
 * exception to waiting for Apply: it takes effect from its check box or the Enter key.
 */
#include "settings/config/cfg_dlg.h"

#include <windows.h>

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "base/settings/app_options.h"
#include "base/text/string_table.h"
#include "resources/string_ids.h"
#include "base/shell/system_info.h"
#include "media/file_types.h"
#include "playback/decode_ahead_settings.h"
#include "playback/media_player.h"
#include "playback/mmcss.h"
#include "playback/play_status.h"
#include "playback/wave_in_thread.h"
#include "ui/application.h"
#include "ui/group_box.h"
#include "ui/label.h"

namespace {

struct PageInfo {
    const wchar_t* name;
    const wchar_t* caption;
    int helpContext;
};
// The order must agree with the ZrCfgPage numbers: BuildFrame adds the tabs in this order, Build
// fetches them by those numbers, and ShowPage uses the number as the index here for the help
// context.
constexpr PageInfo kPages[ZrCfgPageCount] = {
    {L"tsView", L"外観", 100},       {L"tsView2", L"外観2", 101},
    {L"tsPrior", L"優先度", 102},    {L"tsEffect", L"演奏設定", 103},
    {L"tsPath1", L"検索パス1", 104}, {L"tsPath2", L"検索パス2", 105},
    {L"tsMWRD", L"MIMPI WRD", 109},  {L"tsSendTo", L"送る", 106},
    {L"tsOthers", L"その他", 107},
};

constexpr int kDialogHelpContext = 20;
constexpr int kClientWidth = 540;
constexpr int kClientHeight = 470;
constexpr int kMargin = 6;
constexpr int kButtonWidth = 84;
constexpr int kNumberWidth = 52;  // a number edit of the playback page
constexpr int kAutomaticString = IDS_COLOUR_AUTOMATIC;
constexpr int32_t kMaxEchoTime = 1000;
constexpr int32_t kMaxEchoStrength = 75;
constexpr int32_t kMaxMedleyMs = 300000;
constexpr int32_t kMinMedleyMs = 10000;

// Process-wide: the one dialog, the page active when the last one closed,
// and where the last one stood.
TCfgDlg* dialog = nullptr;
int lastPage = 0;
ZrRememberedPlace place;

std::wstring Number(int32_t value) {
    return std::to_wstring(value);
}

// An edit's number, or fallback; values below 1 become 0 when asked.
int32_t EditNumber(const TEdit* edit, int32_t fallback) {
    return ZrTextToInt(edit->Text(), fallback);
}

// Used for the fade times: -5 and 0 both give 0, while 1 stays 1.
int32_t AtLeastOne(int32_t value) {
    return value < 1 ? 0 : value;
}

// Seconds of an edit (fallback when none) in whole ms, kept within 32 bits.
double EditSecondsAsMs(const TEdit* edit, double fallbackSeconds) {
    return std::round(ZrTextToFloat(edit->Text(), fallbackSeconds) * 1000.0);
}

// The limits are compared while the value is still a double, because converting one that does not
// fit to int is undefined. 3000000 seconds make 3000000000 ms, which becomes 2147483647.
int32_t ClampToInt(double value) {
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// An echo value from its edit: a text that is no number, negative or above
// the limit keeps the value in effect.
int32_t EchoValue(const TEdit* edit, int32_t limit, int32_t current) {
    // The fallback -1 puts a text that is no number among the negative ones. With limit 75 and 50
    // in effect, "80" and "abc" both give 50, and "75" gives 75.
    int32_t value = ZrTextToInt(edit->Text(), -1);
    return value < 0 || value > limit ? current : value;
}

// Decides in ApplyEffect whether the current song is opened again. A limit left out of this
// comparison could change without the song being reopened for it.
bool SameLimits(const ZrPlayLimits& a, const ZrPlayLimits& b) {
    return a.DefaultLengthMS == b.DefaultLengthMS && a.DefaultFadeOut == b.DefaultFadeOut &&
           a.DefaultLoopCount == b.DefaultLoopCount && a.LoopFlags == b.LoopFlags &&
           a.SilenceMS == b.SilenceMS && a.SilenceDB == b.SilenceDB &&
           a.IgnoreLoopLength == b.IgnoreLoopLength && a.IgnoreOutro == b.IgnoreOutro;
}

// The priority levels: process classes, thread levels, multimedia-class levels.
constexpr const wchar_t* kClassNames[] = {L"Idle", L"BelowNormal", L"Normal", L"AboveNormal",
                                          L"High", L"RealTime",    nullptr};
// Runs parallel to kClassNames: the position of the process bar is the index into both, so an
// entry added to one needs its partner at the same place in the other.
constexpr DWORD kClasses[] = {IDLE_PRIORITY_CLASS,   BELOW_NORMAL_PRIORITY_CLASS,
                              NORMAL_PRIORITY_CLASS, ABOVE_NORMAL_PRIORITY_CLASS,
                              HIGH_PRIORITY_CLASS,   REALTIME_PRIORITY_CLASS};
// The index of Normal in both class lists, used as the default and for a class that is not in the
// list.
constexpr int kNormalClass = 2;
constexpr const wchar_t* kThreadLevels[] = {L"Idle",   L"Lowest",  L"Lower",        L"Normal",
                                            L"Higher", L"Highest", L"TimeCritical", nullptr};
constexpr const wchar_t* kMmcssLevels[] = {L"Low", L"Normal", L"High", L"Critical", nullptr};
// The list index is one more than the stored MMCSSMode: Disable is -1, Audio 0, PlayBack 1 and Pro
// Audio 2.
constexpr const wchar_t* kMmcssModes[] = {L"Disable", L"Audio", L"PlayBack", L"Pro Audio"};
// These number the rows of the bar table in BuildPriority and the default positions in
// LoadPriority, so the three must be kept in one order.
enum PriorityBarIndex {
    kProcessBar,
    kMidiBar,
    kLcdBar,
    kDecodeBar,
    kPreloadBar,
    kMmcssBar
};

// Counts up to the closing null that the level lists must end with; kThreadLevels gives 7.
int LevelCount(const wchar_t* const* levels) {
    int count = 0;
    while (levels[count])
        count++;
    return count;
}

// A class outside the list counts as Normal. That covers 0, which GetPriorityClass returns when it
// fails.
int ProcessClassIndex(DWORD priorityClass) {
    for (int i = 0; i < int(std::size(kClasses)); i++)
        if (kClasses[i] == priorityClass)
            return i;
    return kNormalClass;
}

}  // namespace

// A dialog that is already open is brought forward, and the host passed in is then not used. A new
// one is stored in the global after Build has succeeded, so a failed Build leaves none behind and
// gives null. A negative page keeps the page that is shown; one past the end is ignored by
// ShowPage.
TCfgDlg* TCfgDlg::Open(ZrCfgDlgHost& host, int page) {
    if (!dialog) {
        auto* made = new TCfgDlg(host);
        if (!made->Build()) {
            delete made;
            return nullptr;
        }
        dialog = made;
    }
    if (page >= 0)
        dialog->ShowPage(page);
    dialog->Show();
    SetForegroundWindow(dialog->Handle());
    return dialog;
}

TCfgDlg* TCfgDlg::Current() {
    return dialog;
}

TCfgDlg::TCfgDlg(ZrCfgDlgHost& host) : host(host) {}

TCfgDlg::~TCfgDlg() {
    // OnClose may have cleared the global already, and Open may have stored a new dialog there
    // since; that one must stay. The active page is noted while the window still exists.
    if (dialog == this)
        dialog = nullptr;
    lastPage = ActivePageIndex();
    // The window goes before its controls: destroyed with it in one call, they
    // are not taken down one by one, each redrawing what it leaves.
    DestroyHandle();
}

bool TCfgDlg::Build() {
    // Holds Changed back while controls are made and filled. It drops to 0 at the end of Build, so
    // the dialog opens with nothing marked as changed.
    loading = 1;
    TFormArgs args = ZrSettingsFormArgs(L"TCfgDlg", L"環境設定", host.HostForm(), true,
                                        kClientWidth, kClientHeight, font);
    // Until a page is shown; each page then gives its own.
    args.helpContext = kDialogHelpContext;
    if (!Create(args))
        return false;
    BuildFrame();
    BuildView(pages.Page(ZrCfgPageView));
    BuildView2(pages.Page(ZrCfgPageView2));
    BuildEffect(pages.Page(ZrCfgPageEffect));
    BuildPriority(pages.Page(ZrCfgPagePriority));
    BuildPath1(pages.Page(ZrCfgPagePath1));
    BuildPath2(pages.Page(ZrCfgPagePath2));
    BuildWrd(pages.Page(ZrCfgPageWrd));
    BuildSendTo(pages.Page(ZrCfgPageSendTo));
    BuildOthers(pages.Page(ZrCfgPageOthers));
    GetFontNames();
    // Serves as the first fill, so it has to come after the pages and their font lists exist. The
    // page and the button states are set after it.
    Undo();
    ShowPage(std::clamp(lastPage, 0, int(ZrCfgPageCount) - 1));
    SetButtons(false, false);

    place.Apply(*this);
    // A further close request while the first is under way is turned down. The global is cleared
    // here and not first in the destructor, so an Open that comes before the object is freed makes
    // a new dialog and does not hand out the closing one.
    OnClose = [this](TCloseAction* action) {
        if (closing) {
            *action = caNone;
            return;
        }
        closing = true;
        place.Keep(*this);
        if (dialog == this)
            dialog = nullptr;
        *action = caFree;
    };
    OnMessage = [this](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_LBUTTONDOWN)
            Drag();
        return false;
    };
    loading = 0;
    return true;
}

void TCfgDlg::BuildFrame() {
    TWindowArgs area;
    area.parent = this;
    area.name = L"PageControl1";
    area.left = kMargin;
    area.top = kMargin;
    area.width = kClientWidth - 2 * kMargin;
    area.height = kClientHeight - 3 * kMargin - kButtonHeight;
    pages.Create(area);
    // Nine tabs in one row of the narrow dialog: a narrower margin beside
    // each caption than the control's own, so that none is cut.
    SendMessageW(pages.Handle(), TCM_SETPADDING, 0, MAKELPARAM(3, 3));
    for (const PageInfo& info : kPages) {
        TTabSheet* sheet = pages.AddPage(info.caption, info.name);
        if (sheet) {
            sheet->OnMessage = [this](UINT message, WPARAM, LPARAM, LRESULT*) {
                if (message == WM_LBUTTONDOWN)
                    Drag();
                return false;
            };
        }
    }
    pages.OnChange = [this] { ShowPage(pages.TabIndex()); };
    // A press on the tab row beside the tabs moves the dialog, as on its
    // background; one on a tab chooses the page.
    pages.OnMessage = [this](UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
        if (message != WM_LBUTTONDOWN)
            return false;
        TCHITTESTINFO hit = {};
        hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (TabCtrl_HitTest(pages.Handle(), &hit) >= 0)
            return false;
        Drag();
        *result = 0;
        return true;
    };

    struct ButtonInfo {
        const wchar_t* name;
        const wchar_t* caption;
        TButton** into;
    };
    const ButtonInfo buttons[] = {
        {L"btnOK", L"OK", &btnOK},         {L"btnCancel", L"キャンセル", &btnCancel},
        {L"btnApply", L"適用", &btnApply}, {L"btnUndo", L"元に戻す", &btnUndo},
        {L"btnHlp", L"ヘルプ", &btnHlp},
    };
    // These places are provisional: Build calls ShowPage before it returns, and that lays the row
    // out again for the width of the page.
    int left = 0;
    int top = kClientHeight - kMargin - kButtonHeight;
    for (const ButtonInfo& info : buttons) {
        auto args = Placed<TButtonArgs>(this, info.name, info.caption, left, top, kButtonWidth,
                                        kButtonHeight);
        args.isDefault = info.into == &btnOK;
        args.isCancel = info.into == &btnCancel;
        *info.into = Make<TButton>(args);
        left += kButtonWidth + kMargin;
    }
    // Close comes last because OnClose answers caFree: after it the dialog may be gone, and
    // nothing here may touch it.
    btnOK->OnClick = [this] {
        Apply();
        Close();
    };
    btnCancel->OnClick = [this] { Close(); };
    btnApply->OnClick = [this] { Apply(); };
    btnUndo->OnClick = [this] { Undo(); };
    btnHlp->OnClick = [this] { host.ShowHelp(HelpContext()); };
}

void TCfgDlg::ShowPage(int page) {
    if (page < 0 || page >= ZrCfgPageCount)
        return;
    // When the user clicks a tab, the index has already changed by the time OnChange calls this,
    // so the page is switched just for calls from code. The rest runs in both cases, since the
    // width and the help context depend on the page.
    if (pages.TabIndex() != page)
        pages.SetActivePage(pages.Page(page));
    // F1 follows the shown page too.
    SetHelpContext(kPages[page].helpContext);
    // The path and viewer pages hold long paths: the dialog is wider there.
    const bool wide = page == ZrCfgPagePath1 || page == ZrCfgPagePath2 || page == ZrCfgPageWrd;
    const int width =
        kClientWidth + (wide ? kWideExtra : 0) + (page == ZrCfgPagePath1 ? path1Extra : 0);
    SetClientSize(width, kClientHeight);
    pages.SetBounds(kMargin, kMargin, width - 2 * kMargin,
                    kClientHeight - 3 * kMargin - kButtonHeight);
    // Lines the five buttons up at the right edge. At the plain width of 540 the row starts at 540
    // - 5 * 90 = 90, and the last button ends at 534, one margin before the edge.
    int left = width - 5 * (kButtonWidth + kMargin);
    for (TButton* button : {btnOK, btnCancel, btnApply, btnUndo, btnHlp}) {
        button->SetBounds(left, kClientHeight - kMargin - kButtonHeight, kButtonWidth,
                          kButtonHeight);
        left += kButtonWidth + kMargin;
    }
}

int TCfgDlg::ActivePageIndex() const {
    int index = pages.TabIndex();
    return index < 0 ? 0 : index;
}

// The loading field is a counter and not a flag because loaders nest: in Build it stands at 1, a
// loader called through Undo raises it to 2 and puts it back to 1, and events stay muted
// throughout. A loader that returns early must do so before it counts up.
void TCfgDlg::Changed() {
    if (loading > 0)
        return;
    SetButtons(true, true);
}

void TCfgDlg::SetButtons(bool apply, bool undo) {
    btnApply->SetEnabled(apply);
    btnUndo->SetEnabled(undo);
}

// Passes the press on as one on the title bar, so that Windows runs its own move loop. The mouse
// capture has to be given up first, or that loop does not get the mouse.
void TCfgDlg::Drag() {
    ReleaseCapture();
    SendMessageW(Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

TWindow* TCfgDlg::AddLabel(TWindow* parent, const std::wstring& text, int left, int top,
                           int width) {
    // The 3 pixels bring the 18-pixel label roughly to the middle of a 22-pixel edit at the same
    // top, so callers can give both one row position. With noPrefix an ampersand in the text is
    // shown as it is.
    auto args = Placed<TLabelArgs>(parent, nullptr, text, left, top + 3, width, 18);
    args.noPrefix = true;
    TLabel* label = Make<TLabel>(args);
    label->OnMessage = [this](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_LBUTTONDOWN)
            Drag();
        return false;
    };
    return label;
}

TWindow* TCfgDlg::AddGroup(TWindow* parent, const std::wstring& text, int left, int top, int width,
                           int height) {
    return Make<TGroupBox>(Placed<TWindowArgs>(parent, nullptr, text, left, top, width, height));
}

TEdit* TCfgDlg::AddEdit(TWindow* parent, const wchar_t* name, int left, int top, int width,
                        int maxLength) {
    auto args = Placed<TEditArgs>(parent, name, L"", left, top, width, 22);
    args.maxLength = maxLength;
    TEdit* edit = Make<TEdit>(args);
    edit->OnChange = [this] { Changed(); };
    return edit;
}

// The handler set here is a single slot: a caller that assigns its own OnClick replaces it and
// must call Changed itself, as BuildEffect does for the echo box. The same holds for OnChange in
// AddCombo.
TCheckBox* TCfgDlg::AddCheck(TWindow* parent, const wchar_t* name, const std::wstring& text,
                             int left, int top, int width) {
    TCheckBox* check =
        Make<TCheckBox>(Placed<TCheckBoxArgs>(parent, name, text, left, top, width, 20));
    check->OnClick = [this] { Changed(); };
    return check;
}

TComboBox* TCfgDlg::AddCombo(TWindow* parent, const wchar_t* name, int left, int top, int width,
                             bool editable, bool ownerDraw) {
    auto args = Placed<TComboBoxArgs>(parent, name, L"", left, top, width, 24);
    args.dropDownList = !editable;
    args.ownerDraw = ownerDraw;
    args.dropDownHeight = 240;
    TComboBox* combo = Make<TComboBox>(args);
    combo->OnChange = [this] { Changed(); };
    return combo;
}

TButton* TCfgDlg::AddButton(TWindow* parent, const wchar_t* name, const std::wstring& text,
                            int left, int top, int width, int height) {
    return Make<TButton>(Placed<TButtonArgs>(parent, name, text, left, top, width, height));
}

// The edit starts 4 pixels after the caption and is kNumberWidth wide. BuildEffect repeats this
// sum to find its right column, so a change here has to be made there too.
TEdit* TCfgDlg::AddNumberRow(TWindow* parent, const wchar_t* name, const std::wstring& caption,
                             int left, int top, int captionWidth, int maxLength) {
    AddLabel(parent, caption, left, top, captionWidth);
    return AddEdit(parent, name, left + captionWidth + 4, top, kNumberWidth, maxLength);
}

// Measures without drawing, through DT_CALCRECT. The dialog's font must be selected first, since a
// fresh DC holds the system font and would give other widths; the old font goes back in before the
// DC is released.
int TCfgDlg::TextWidth(const std::wstring& text) {
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, font.Handle());
    RECT box = {};
    DrawTextW(dc, text.c_str(), -1, &box, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    return box.right - box.left;
}

void TCfgDlg::GetFontNames() {
    const std::vector<ZrFontFamily> families = ZrFontFamilyList(DEFAULT_CHARSET);
    for (TComboBox* list : {cmbDocFont, cmbInfFont, cmbMxFont})
        if (list)
            ZrFillFontList(*list, families);
    // The WRD viewer draws Shift-JIS text.
    if (cmbMwrdFont)
        ZrFillFontList(*cmbMwrdFont, ZrFontFamilyList(SHIFTJIS_CHARSET));
}

// The media explorer and play list views, the icon and tool-bar bitmaps.
void TCfgDlg::BuildView2(TTabSheet* sheet) {
    if (!sheet)
        return;
    TWindow* views = AddGroup(sheet, L"Media エクスプローラ/演奏リスト", 8, 8, 504, 116);
    views->SetName(L"GroupBox10");
    AddLabel(views, L"フォント", 12, 22, 64);
    cmbMxFont = AddCombo(views, L"cmbMxFont", 80, 20, 240, true, true);
    AddLabel(views, L"サイズ", 336, 22, 50);
    cmbMxSiz = AddCombo(views, L"cmbMxSiz", 390, 20, 60, false);
    ZrFillSizeList(*cmbMxSiz);

    struct ColourRow {
        const wchar_t* name;
        const wchar_t* caption;
        ColourBox* into;
        int32_t automatic;
        int left, top;
    };
    const ColourRow rows[] = {
        {L"cmbMxCol", L"文字色", &cmbMxCol, kZrClWindowText, 12, 52},
        {L"cmbMxColBk", L"背景色", &cmbMxColBk, kZrClWindow, 256, 52},
        {L"cmbMxSel", L"選択時", &cmbMxSel, kZrClWindowText, 12, 82},
        {L"cmbMxSelBk", L"選択時", &cmbMxSelBk, kZrClHighlight, 256, 82},
    };
    // The list record stays in the ColourBox because filling, LoadView2 and ApplyView2 must use
    // the same one: it turns a colour into a list index and the index back into a colour.
    for (const ColourRow& row : rows) {
        AddLabel(views, row.caption, row.left, row.top + 2, 64);
        row.into->box = AddCombo(views, row.name, row.left + 68, row.top, 160, false, true);
        row.into->list = {true, row.automatic};
        ZrFillColourList(*row.into->box, row.into->list, kAutomaticString);
    }

    TWindow* others = AddGroup(sheet, L"その他", 8, 132, 504, 170);
    others->SetName(L"GroupBox11");
    AddLabel(others, L"アイコン(*.bmp のみ)", 12, 18, 300);
    edIco = AddEdit(others, L"edIco", 12, 40, 440, 259);
    TButton* icon = AddButton(others, L"btnIcon", L"...", 456, 39, 36);
    icon->OnClick = [this] { PickPicture(edIco, false, L"..\\image\\icon_sample\\"); };
    AddLabel(others, L"ツールバー(*.bmp のみ)", 12, 66, 300);
    edToolBar = AddEdit(others, L"edToolBar", 12, 88, 440, 259);
    TButton* toolBar = AddButton(others, L"btnToolBar", L"...", 456, 87, 36);
    toolBar->OnClick = [this] { PickPicture(edToolBar, false, L"..\\image\\toolbar_sample\\"); };
    cbExpl =
        AddCheck(others, L"cbExpl", L"エクスプローラアイコンを実行ファイルから取得", 12, 116, 480);
    cbVolCtrl = AddCheck(others, L"cbVolCtrl",
                         L"ボリュームコントロールアイコンを実行ファイルから取得", 12, 140, 480);

    TButton* defaults = AddButton(sheet, L"btnDefView2", L"既定値に戻す", kDefaultsLeft,
                                  kDefaultsTop, kDefaultsWidth);
    // Defaults go into the controls alone and reach the settings with Apply. The loader mutes
    // Changed, so the buttons are enabled by hand.
    defaults->OnClick = [this] {
        LoadView2(true);
        SetButtons(true, true);
    };
}

void TCfgDlg::LoadView2(bool defaults) {
    // The first combo stands for the whole page: if BuildView2 made no controls, there is nothing
    // to fill. The other loaders and appliers here test one control of their page in the same way.
    if (!cmbMxFont)
        return;
    loading++;
    const ZrOptions& settings = host.Settings();
    std::wstring font = defaults ? ZrLoadStr(IDS_DEFAULT_INFO_FONT) : settings.MxFont;
    cmbMxFont->SetText(font);
    cmbMxSiz->SetItemIndex(ZrSizeListIndex(defaults ? 9 : settings.MxFontSize));
    const std::pair<ColourBox*, int32_t> colours[] = {
        {&cmbMxCol, settings.MxFontColor},
        {&cmbMxColBk, settings.MxBackColor},
        {&cmbMxSel, settings.MxSelColor},
        {&cmbMxSelBk, settings.MxSelBkColor},
    };
    for (const auto& [box, stored] : colours) {
        int32_t colour = defaults ? box->list.own : stored;
        box->box->SetItemIndex(ZrColourListIndex(box->list, colour));
    }
    edIco->SetText(defaults ? L"" : settings.Icons);
    edToolBar->SetText(defaults ? L"" : settings.ToolBar);
    cbExpl->SetChecked(defaults || settings.UseExpl != 0);
    cbVolCtrl->SetChecked(defaults || settings.UseVolCtrl != 0);
    loading--;
}

void TCfgDlg::ApplyView2() {
    if (!cmbMxFont)
        return;
    ZrListLook look;
    look.fontName = cmbMxFont->Text();
    look.fontSize = ZrTextToInt(cmbMxSiz->Text(), 9);
    look.textColour = ZrColourListValue(cmbMxCol.list, cmbMxCol.box->ItemIndex());
    look.backColour = ZrColourListValue(cmbMxColBk.list, cmbMxColBk.box->ItemIndex());
    look.selectionColour = ZrColourListValue(cmbMxSel.list, cmbMxSel.box->ItemIndex());
    look.selectionBackColour = ZrColourListValue(cmbMxSelBk.list, cmbMxSelBk.box->ItemIndex());
    host.SetListLook(look);
    host.SetToolBarBitmap(edToolBar->Text(), cbExpl->Checked(), cbVolCtrl->Checked());
    // This edit is not one of those made in BuildView2, so it is tested by itself. Seconds become
    // whole milliseconds: 2.5 gives 2500, while 0, a negative number or a text that is no number
    // gives 0.
    if (edAaInterval) {
        double seconds = ZrTextToFloat(edAaInterval->Text(), 0);
        host.SetAlbumArtInterval(seconds > 0 ? ClampToInt(std::round(seconds * 1000)) : 0);
    }
    host.SetIconFile(edIco->Text());
}

// Echo, fades, play limits, devices and resume.
void TCfgDlg::BuildEffect(TTabSheet* sheet) {
    if (!sheet)
        return;
    cbEcho = AddCheck(sheet, L"cbEcho", L"Echo", 8, 8, 64);
    // Replaces the handler from AddCheck, hence the call to Changed. The echo is switched at once
    // so that it can be heard; Undo afterwards reads the echo in effect and not the one from
    // before the click.
    cbEcho->OnClick = [this] {
        Changed();
        ApplyEchoNow();
    };
    AddLabel(sheet, L"時間(0～1000ms)", 80, 8, 110);
    edEcBf = AddEdit(sheet, L"edEcBf", 192, 8, 50, 5);
    AddLabel(sheet, L"強さ(0～75%)", 260, 8, 100);
    edInt = AddEdit(sheet, L"edInt", 362, 8, 40, 3);
    EnterAppliesEcho(edEcBf);
    EnterAppliesEcho(edInt);

    struct Row {
        TEdit** into;
        const wchar_t* name;
        const wchar_t* caption;
        int maxLength;
    };
    const Row left[] = {
        {&eFadeIn, L"eFadeIn", L"フェードイン時間", 6},
        {&eFadeOut, L"eFadeOut", L"フェードアウト時間", 6},
        {&eFadeOutS, L"eFadeOutS", L"フェードアウト開始時間", 7},
        {&eContinuous, L"eContinuous", L"自動切替時クロスフェード", 6},
        {&eMedley, L"eMedley", L"メドレー再生時間(秒)", 7},
        {&eDefLen, L"eDefLen", L"デフォルトの曲の長さ(秒)", 7},
        {&eFade, L"eFade", L"デフォルトのフェード時間(ms)", 5},
    };
    const Row right[] = {
        {&eLoop, L"eLoop", L"デフォルトのループ回数", 5},
        {&eSilence, L"eSilence", L"無音検出時間(ms)(検出しない場合は0)", 5},
        {&eSilDB, L"eSilDB", L"無音の音量レベル(dB)(-200～-50)", 7},
        {&eIgnLoopLen, L"eIgnLoopLen", L"LOOPLENGTH 最小値(ms)", 7},
        {&eIgnOutro, L"eIgnOutro", L"アウトロ 最小値(ms)", 7},
    };
    constexpr int kRowsTop = 40;
    constexpr int kRowHeight = 26;
    // Each column's captions as wide as its longest one needs in the
    // dialog's font: the right column begins after the left one's edits.
    auto captionWidth = [this](const auto& rows, int least) {
        int width = least;
        for (const Row& row : rows)
            width = std::max(width, TextWidth(row.caption) + 4);
        return width;
    };
    // Captions get at least 150 pixels. If 150 is enough on the left, the right column starts at 8
    // + 150 + 4 + 52 + 8 = 222; a longer caption pushes it further right.
    const int leftCaptions = captionWidth(left, 150);
    const int rightLeft = 8 + leftCaptions + 4 + kNumberWidth + 8;
    const int rightCaptions = captionWidth(right, 150);
    for (size_t i = 0; i < std::size(left); i++)
        *left[i].into =
            AddNumberRow(sheet, left[i].name, left[i].caption, 8, kRowsTop + int(i) * kRowHeight,
                         leftCaptions, left[i].maxLength);
    for (size_t i = 0; i < std::size(right); i++)
        *right[i].into =
            AddNumberRow(sheet, right[i].name, right[i].caption, rightLeft,
                         kRowsTop + int(i) * kRowHeight, rightCaptions, right[i].maxLength);
    // The two check boxes continue the shorter right column, at 40 + 5 * 26 = 170 and at 194. The
    // device block starts below the seven rows of the left one, at 40 + 7 * 26 + 8 = 230.
    int checksTop = kRowsTop + int(std::size(right)) * kRowHeight;
    cbfd = AddCheck(sheet, L"cbfd", L"フェード時間を曲から取得", rightLeft, checksTop, 250);
    cbld = AddCheck(sheet, L"cbld", L"ループ回数を曲から取得", rightLeft, checksTop + 24, 250);

    int devicesTop = kRowsTop + int(std::size(left)) * kRowHeight + 8;
    cbwi = AddCheck(sheet, L"cbwi", L"waveIn による波形取得を行う", 8, devicesTop, rightLeft - 16);
    cbwm = AddCheck(sheet, L"cbwm", L"WAVE/MIDI デバイスを排他的に開く", 8, devicesTop + 24,
                    rightLeft - 16);
    cbResPly = AddCheck(sheet, L"cbResPly", L"レジューム再生", 8, devicesTop + 48, rightLeft - 16);
    TButton* stable = AddButton(sheet, L"btnDriver1", L"安定性重視", rightLeft, devicesTop, 120);
    TButton* fast = AddButton(sheet, L"btnDriver2", L"性能重視", rightLeft + 128, devicesTop, 120);
    // The two presets set opposite states of the same pair of boxes. Devices are not touched until
    // ApplyEffect reads the boxes.
    stable->OnClick = [this] {
        cbwi->SetChecked(false);
        cbwm->SetChecked(true);
        Changed();
    };
    fast->OnClick = [this] {
        cbwi->SetChecked(true);
        cbwm->SetChecked(false);
        Changed();
    };

    struct MenuButton {
        const wchar_t* name;
        const wchar_t* caption;
        const wchar_t* menu;
    };
    const MenuButton menus[] = {
        {L"btnMid", L"MIDI", L"miMid"},       {L"btnVid", L"Video", L"miMov"},
        {L"btnTmp", L"Tempo", L"miTmp"},      {L"btnVol", L"Volume", L"miVol2"},
        {L"btnRepG", L"ReplayGain", L"miRG"},
    };
    for (size_t i = 0; i < std::size(menus); i++)
        AddMenuButton(sheet, menus[i].name, menus[i].caption, menus[i].menu, 8 + int(i) * 96,
                      devicesTop + 80, 90);

    TButton* defaults = AddButton(sheet, L"btnDefEff", L"既定値に戻す", kDefaultsLeft, kDefaultsTop,
                                  kDefaultsWidth);
    defaults->OnClick = [this] {
        LoadEffect(true);
        LoadOthers(true);
        btnUndo->SetEnabled(true);
    };
}

void TCfgDlg::EnterAppliesEcho(TEdit* edit) {
    // WM_GETDLGCODE claims the keys for the edit; otherwise Enter would go to the dialog's default
    // button, which is OK, and close it. One press arrives as WM_KEYDOWN and then as WM_CHAR: the
    // echo is applied on the first, and the second is swallowed so that the edit does not beep at
    // it.
    edit->OnMessage = [this, edit](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if ((message == WM_KEYDOWN && wParam == VK_RETURN) ||
            (message == WM_CHAR && wParam == L'\r')) {
            if (message == WM_KEYDOWN) {
                ApplyEchoNow();
                edit->SelectAll();
            }
            *result = 0;
            return true;
        }
        if (message == WM_GETDLGCODE) {
            *result = DLGC_WANTALLKEYS;
            return true;
        }
        return false;
    };
}

void TCfgDlg::LoadEffect(bool defaults) {
    if (!cbEcho)
        return;
    loading++;
    const ZrOptions& settings = host.Settings();
    ZrEchoSetting echo;
    // With defaults asked for, nothing is read into this, so the edits show the values a new
    // ZrPlayLimits starts with.
    ZrPlayLimits limits;
    if (defaults) {
        echo = {false, 250, 50};
    } else {
        echo = host.GetEcho();
        ZrGetPlayLimits(&limits);
    }
    cbEcho->SetChecked(echo.on);
    edEcBf->SetText(Number(echo.timeMs));
    edInt->SetText(Number(echo.strength));
    eFadeIn->SetText(Number(defaults ? 5000 : settings.FadeIn));
    eFadeOut->SetText(Number(defaults ? 5000 : settings.FadeOut));
    eFadeOutS->SetText(Number(defaults ? 0 : settings.FadeOutStart));
    eContinuous->SetText(Number(defaults ? 5000 : settings.Continuous));
    eMedley->SetText(ZrMsToSecondsText(defaults ? 30000 : settings.MedleyTimeMS));
    eDefLen->SetText(ZrMsToSecondsText(limits.DefaultLengthMS));
    eFade->SetText(Number(limits.DefaultFadeOut));
    eLoop->SetText(Number(limits.DefaultLoopCount));
    eSilence->SetText(Number(limits.SilenceMS));
    eSilDB->SetText(Number(limits.SilenceDB));
    eIgnLoopLen->SetText(Number(limits.IgnoreLoopLength));
    eIgnOutro->SetText(Number(limits.IgnoreOutro));
    // Bit 2 takes the fade time from the song and bit 1 the loop count, so 3 checks both boxes.
    // ApplyEffect puts the number together again from the same bits.
    cbfd->SetChecked((limits.LoopFlags & 2) != 0);
    cbld->SetChecked((limits.LoopFlags & 1) != 0);
    // The stored sense is the opposite of the box: 0 means that capture is on. ApplyEffect turns
    // it round again for both the global and the WaveIn option.
    cbwi->SetChecked(!defaults && ZrWaveInDisabled == 0);
    cbwm->SetChecked(!defaults && settings.MidiDeviceClose != 0);
    cbResPly->SetChecked(!defaults && settings.ResumeFlag != 0);
    loading--;
}

// A refused entry is replaced in its edit by the value in effect: with 250 ms set, "2000" turns
// back into 250. The counter is raised around the rewriting so that it does not count as an edit
// by the user.
void TCfgDlg::ApplyEchoNow() {
    ZrEchoSetting current = host.GetEcho();
    int32_t time = EchoValue(edEcBf, kMaxEchoTime, current.timeMs);
    int32_t strength = EchoValue(edInt, kMaxEchoStrength, current.strength);
    loading++;
    edEcBf->SetText(Number(time));
    edInt->SetText(Number(strength));
    loading--;
    host.SetEcho(cbEcho->Checked(), time, strength);
}

// Hands the page over and tells Apply whether the play limits in effect have changed. Fade,
// medley, resume and device changes do not count for that answer.
bool TCfgDlg::ApplyEffect() {
    if (!cbEcho)
        return false;
    ApplyEchoNow();

    ZrOptions& settings = host.Settings();
    // The medley time goes into the settings before the fade times are
    // handed over: the window passes its settings on to the song-to-song
    // logic then, which would otherwise go on with the old time.
    double medley = EditSecondsAsMs(eMedley, 30);
    // Brings the time into 10000 to 300000 ms before the cast, so that it fits. A negative entry
    // gets the longest time and not the shortest: "-1" gives 300000, "5" gives 10000, "45" stays
    // 45000 and "400" gives 300000.
    if (medley > kMaxMedleyMs || medley < 0)
        medley = kMaxMedleyMs;
    if (medley <= kMinMedleyMs)
        medley = kMinMedleyMs;
    settings.MedleyTimeMS = int32_t(medley);

    ZrFadeTimes fades;
    fades.fadeInMs = AtLeastOne(EditNumber(eFadeIn, 5000));
    fades.fadeOutMs = AtLeastOne(EditNumber(eFadeOut, 5000));
    // Unlike its neighbours, this one is passed on as typed, without AtLeastOne: a negative number
    // stays negative.
    fades.fadeOutStartMs = EditNumber(eFadeOutS, 0);
    fades.continuousMs = AtLeastOne(EditNumber(eContinuous, 5000));
    // This page has no control for it, but the host takes the fade times as one record, so the
    // stored choice is sent along unchanged.
    fades.crossFade = settings.CrossFade;
    host.SetFadeTimes(fades);
    settings.ResumeFlag = cbResPly->Checked() ? 1 : 0;

    ZrPlayLimits before;
    ZrGetPlayLimits(&before);
    ZrPlayLimits limits;
    // The edit holds seconds and the limit milliseconds: "3.5" becomes 3500, and a text that is no
    // number becomes 180 seconds, that is 180000.
    limits.DefaultLengthMS = ClampToInt(EditSecondsAsMs(eDefLen, 180));
    limits.DefaultFadeOut = EditNumber(eFade, 5000);
    limits.DefaultLoopCount = EditNumber(eLoop, 2);
    limits.LoopFlags = (cbfd->Checked() ? 2 : 0) + (cbld->Checked() ? 1 : 0);
    limits.SilenceMS = EditNumber(eSilence, 5000);
    limits.SilenceDB = EditNumber(eSilDB, -75);
    limits.IgnoreLoopLength = EditNumber(eIgnLoopLen, 2000);
    limits.IgnoreOutro = EditNumber(eIgnOutro, 1000);
    ZrSetPlayLimits(limits);
    ZrPlayLimits after;
    // Read back and not copied from the edits: the stored options and the comparison with the
    // earlier limits then both follow what is really in effect.
    ZrGetPlayLimits(&after);
    settings.DefaultLengthMS = after.DefaultLengthMS;
    settings.DefaultFadeOut = after.DefaultFadeOut;
    settings.DefaultLoopCount = after.DefaultLoopCount;
    settings.LoopFlags = after.LoopFlags;
    settings.SilenceMS = after.SilenceMS;
    settings.SilenceDB = after.SilenceDB;
    settings.IgnoreLoopLength = after.IgnoreLoopLength;
    settings.IgnoreOutro = after.IgnoreOutro;

    bool capture = cbwi->Checked();
    ZrWaveInDisabled = capture ? 0 : 1;
    settings.WaveIn = capture ? 0 : 1;
    ZrMediaPlayer::SetReleaseSequencer(cbwm->Checked());
    settings.MidiDeviceClose = cbwm->Checked() ? 1 : 0;
    return !SameLimits(before, after);
}

void TCfgDlg::Apply() {
    // The main window takes the settings as one change: its setters re-font
    // and move its controls one by one, and each step wiped its part of the
    // window at once, showing it half drawn until the last setter returned.
    HWND owner = host.HostForm() ? host.HostForm()->Handle() : nullptr;
    // A hidden window is left alone, because WM_SETREDRAW with TRUE makes a window visible again
    // and would bring it up on screen.
    const bool frozen = owner && IsWindowVisible(owner);
    if (frozen)
        SendMessageW(owner, WM_SETREDRAW, FALSE, 0);
    ApplyPriority();
    ApplyView();
    ApplyView2();
    bool limitsChanged = ApplyEffect();
    ApplyOthers();
    ApplyPaths();
    ApplyWrd();
    ApplySendTo();
    if (frozen) {
        // Switching drawing on again paints nothing by itself, and what changed meanwhile was not
        // recorded. The whole window is therefore marked for painting, with its frame and
        // children.
        SendMessageW(owner, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(owner, nullptr, nullptr,
                     RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    SetButtons(false, false);
    // The song is opened again after all pages are applied, so it starts under the complete new
    // settings. The effect page is then filled anew and shows values as they were accepted, such
    // as a medley time that was brought into range.
    if (limitsChanged)
        host.ReopenCurrentSong();
    LoadEffect(false);
}

// Goes back to the settings in effect, not to those from when the dialog was opened: after an
// Apply, the applied values are what it restores.
void TCfgDlg::Undo() {
    LoadView(false);
    LoadPriority(false);
    LoadOthers(false);
    LoadView2(false);
    LoadEffect(false);
    LoadPath2(false);
    LoadWrd(false);
    LoadSendTo(false);
    btnUndo->SetEnabled(false);
}

// The process and thread priorities.
void TCfgDlg::BuildPriority(TTabSheet* sheet) {
    if (!sheet)
        return;
    struct BarInfo {
        const wchar_t* name;
        int caption;
        const wchar_t* const* levels;
        int left, top;
    };
    // The index of a row is its PriorityBarIndex, and LoadPriority and ApplyPriority find the bars
    // by that number.
    const BarInfo bars[] = {
        {L"trkBarProc", IDS_PRIORITY_PROCESS, kClassNames, 8, 8},
        {L"trkBarMidThd", IDS_PRIORITY_MIDI_THREAD, kThreadLevels, 8, 70},
        {L"trkBarLCDThd", IDS_PRIORITY_LCD_THREAD, kThreadLevels, 8, 132},
        {L"trkBarDecThd", IDS_PRIORITY_DECODE_THREAD, kThreadLevels, 8, 194},
        {L"trkBarPreThd", IDS_PRIORITY_PRELOAD_THREAD, kThreadLevels, 264, 8},
        {L"trkBarMMCSS", IDS_PRIORITY_MMCSS_THREAD, kMmcssLevels, 264, 194},
    };
    constexpr int kGroupWidth = 248;
    constexpr int kBarHeight = 26;
    for (int i = 0; i < int(std::size(bars)); i++) {
        PriorityBar& entry = priorityBars[i];
        entry.group = AddGroup(sheet, L"", bars[i].left, bars[i].top, kGroupWidth, 56);
        entry.caption = bars[i].caption;
        entry.levels = bars[i].levels;
        auto args = Placed<TTrackBarArgs>(entry.group, bars[i].name, L"", 8, 20, kGroupWidth - 16,
                                          kBarHeight);
        // Positions start at 0, so the seven thread levels give a range of 0 to 6, and each
        // position is an index into the level list.
        args.max = LevelCount(bars[i].levels) - 1;
        // Without this style the track bar does not take the thumb length that is set just below.
        args.style = TBS_FIXEDLENGTH;
        entry.bar = Make<TTrackBar>(args);
        SendMessageW(entry.bar->Handle(), TBM_SETTHUMBLENGTH, kBarHeight, 0);
        // The index is captured by value because the handler runs long after the loop has ended.
        entry.bar->OnChange = [this, i](int) {
            ShowLevel(i);
            Changed();
        };
    }
    AddLabel(sheet, L"先読みバッファのサイズ(ms)", 264, 72, 180);
    edPre = AddEdit(sheet, L"edPre", 448, 72, 60, 5);
    EnterAppliesEcho(edPre);
    AddLabel(sheet, L"MMCSS Mode", 264, 132, 100);
    cbMMCSS = AddCombo(sheet, L"cbMMCSS", 368, 130, 140, false);
    for (const wchar_t* mode : kMmcssModes)
        cbMMCSS->Add(mode);
    cbMMCSS->OnChange = [this] {
        UpdateMmcssEnabled();
        Changed();
    };
    AddLabel(sheet, L"Windows Vista 以降でのみ使用可", 264, 162, 248);

    TButton* defaults = AddButton(sheet, L"btnDefPri", L"既定値に戻す", kDefaultsLeft, kDefaultsTop,
                                  kDefaultsWidth);
    defaults->OnClick = [this] {
        LoadPriority(true);
        SetButtons(true, true);
    };
}

// Writes the chosen level into the title of the group around the bar. A position outside the list
// leaves the plain caption.
void TCfgDlg::ShowLevel(int bar) {
    const PriorityBar& entry = priorityBars[bar];
    int position = entry.bar->Position();
    std::wstring caption = ZrLoadStr(entry.caption);
    if (position >= 0 && position < LevelCount(entry.levels))
        caption += entry.levels[position];
    entry.group->SetText(caption);
}

void TCfgDlg::UpdateMmcssEnabled() {
    bool available = ZrIsMmcssAvailable();
    cbMMCSS->SetEnabled(available);
    // The level has a meaning once a mode is chosen: index 0 is Disable, and a list with no
    // selection gives a negative index, so both leave the bar grey.
    priorityBars[kMmcssBar].bar->SetEnabled(available && cbMMCSS->ItemIndex() > 0);
}

void TCfgDlg::LoadPriority(bool defaults) {
    if (!edPre)
        return;
    loading++;
    const ZrOptions& settings = host.Settings();
    // The defaults in bar order: process Normal, MIDI thread TimeCritical, LCD Normal, decoding
    // TimeCritical, preloading Higher and multimedia class Normal.
    int positions[std::size(priorityBars)] = {kNormalClass, 6, 3, 6, 4, 1};
    int32_t aheadMs = 5000;
    int mmcssMode = 0;
    if (!defaults) {
        // Asked of the running process and not of the options, so the bar is right even when the
        // class was changed elsewhere or the user refused the change.
        positions[kProcessBar] = ProcessClassIndex(GetPriorityClass(GetCurrentProcess()));
        positions[kMidiBar] = settings.MIDI;
        positions[kLcdBar] = settings.LCD;
        positions[kDecodeBar] = settings.Decode;
        positions[kPreloadBar] = ZrGetDecoderPriority();
        positions[kMmcssBar] = settings.MMCSSPrior;
        aheadMs = ZrGetDecodeAheadMs();
        // Moves the stored mode up by one for the list and keeps it inside: -1 gives 0, 2 gives 3,
        // and a stored 7 would give 8 and is cut to 3.
        mmcssMode = std::clamp(settings.MMCSSMode + 1, 0, int(std::size(kMmcssModes)) - 1);
    }
    for (int i = 0; i < int(std::size(priorityBars)); i++) {
        priorityBars[i].bar->SetPosition(positions[i]);
        ShowLevel(i);
    }
    edPre->SetText(Number(aheadMs));
    cbMMCSS->SetItemIndex(mmcssMode);
    UpdateMmcssEnabled();
    loading--;
}

void TCfgDlg::ApplyPriority() {
    if (!edPre)
        return;
    int process = priorityBars[kProcessBar].bar->Position();
    if (process < 0 || process >= int(std::size(kClasses)))
        process = kNormalClass;
    // Going to Normal needs no consent. Any other class is asked about at each Apply, even if it
    // is already in effect, with No as the default button. After a No the process keeps its class,
    // and LoadPriority at the end moves the bar back to it.
    if (process == kNormalClass ||
        Application.MessageBox(ZrLoadStr(IDS_PROCESS_PRIORITY_WARNING), L"Warning",
                               MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) == IDYES)
        ZrSetPriorityClass(kClasses[process]);

    ZrOptions& settings = host.Settings();
    settings.MIDI = priorityBars[kMidiBar].bar->Position();
    host.SetSequencerPriority(settings.MIDI);
    settings.LCD = priorityBars[kLcdBar].bar->Position();
    host.SetLcdPriority(settings.LCD);
    settings.Decode = priorityBars[kDecodeBar].bar->Position();
    host.SetPlayerPriority(settings.Decode);
    // The preload priority and the buffer size are set first and then read back for the options,
    // so what is stored is what the decoder side took over.
    ZrSetDecoderPriority(priorityBars[kPreloadBar].bar->Position());
    settings.Preload = ZrGetDecoderPriority();
    ZrSetDecodeAheadMs(ZrTextToInt(edPre->Text(), 5000));
    settings.PreloadBufSizeMS = ZrGetDecodeAheadMs();
    // Undoes the shift made in LoadPriority: index 0, Disable, is stored as -1.
    settings.MMCSSMode = cbMMCSS->ItemIndex() - 1;
    settings.MMCSSPrior = priorityBars[kMmcssBar].bar->Position();
    host.SetMmcss(settings.MMCSSMode, settings.MMCSSPrior);
    LoadPriority(false);
}

// Others: the multi-song extensions of the older plug-ins.
void TCfgDlg::BuildOthers(TTabSheet* sheet) {
    if (!sheet)
        return;
    struct MenuRow {
        const wchar_t* name;
        const wchar_t* caption;
        const wchar_t* label;
        const wchar_t* menu;
    };
    const MenuRow menus[] = {
        {L"btnMex", L"Media エクスプローラ", L"Media エクスプローラ上で右クリック", L"pmFolView"},
        {L"btnPls", L"演奏リスト", L"演奏リスト上で右クリック", L"pmPls"},
        {L"btnView", L"表示", L"表示メニュー・液晶上で右クリック", L"mnView"},
        {L"btnOthers", L"その他の設定", L"ツール->その他の設定", L"A1"},
    };
    constexpr int kRowHeight = 28;
    int top = 8;
    for (const MenuRow& row : menus) {
        AddMenuButton(sheet, row.name, row.caption, row.menu, 8, top, 150);
        AddLabel(sheet, row.label, 166, top + 2, 340);
        top += kRowHeight;
    }
    TButton* device = AddButton(sheet, L"btnDev", L"デバイス設定", 8, top, 150);
    device->OnClick = [this] { host.ShowDeviceForm(); };
    AddLabel(sheet, L"ツール->デバイス設定", 166, top + 2, 340);
    top += kRowHeight;
    TButton* plugins = AddButton(sheet, L"btnGix", L"プラグイン設定", 8, top, 150);
    plugins->OnClick = [this] { host.ShowPluginSettingsAt(L"", L""); };
    AddLabel(sheet, L"ツール->プラグイン設定", 166, top + 2, 340);
    top += kRowHeight;
    AddLabel(sheet, L"動画の拡張子", 8, top, 150);
    TEdit* movies = AddEdit(sheet, nullptr, 160, top, 276, 260);
    // A fixed pointer to where the setting lives, not a value that Apply reads. AddEdit has tied
    // the edit to Changed, but Build still holds the loading counter up, so filling it does not
    // enable the buttons.
    movies->SetText(L"zrmov.gix->General");
    movies->SetReadOnly(true);
    AddPluginButton(sheet, L"btnMov", L"zrmov.gix", L"General", 440, top);
    top += kRowHeight;
    AddLabel(sheet, L"アーカイブのサイズ制限", 8, top, 150);
    TEdit* archives = AddEdit(sheet, nullptr, 160, top, 200, 260);
    archives->SetText(L"zrunarc.gix/zrungca.gix->General");
    archives->SetReadOnly(true);
    AddPluginButton(sheet, L"btnArc", L"zrunarc.gix", L"General", 364, top);
    AddPluginButton(sheet, L"btnGCA", L"zrungca.gix", L"General", 440, top);
    top += kRowHeight + 4;

    AddLabel(sheet, L"1ファイル複数曲の拡張子(旧仕様プラグイン用)", 8, top, 400);
    auto args = Placed<TMemoArgs>(sheet, L"mMultiExt", L"", 8, top + 22, 504, 100);
    mMultiExt = Make<TMemo>(args);
    mMultiExt->OnChange = [this] { Changed(); };
    TButton* defaults = AddButton(sheet, L"btnDefOthers", L"既定値に戻す", kDefaultsLeft,
                                  kDefaultsTop, kDefaultsWidth);
    defaults->OnClick = [this] { LoadOthers(true); };
}

void TCfgDlg::LoadOthers(bool defaults) {
    if (!mMultiExt)
        return;
    loading++;
    mMultiExt->SetText(ZrMultiSongExtsText(defaults));
    loading--;
}

void TCfgDlg::ApplyOthers() {
    if (!mMultiExt)
        return;
    ZrOptions& settings = host.Settings();
    // Counted in letters, not bytes, with one place kept for the closing zero. The text is cut
    // before it is used, so the list in effect and the stored one are cut at the same letter.
    const size_t longest = std::size(settings.MultiSongExts) - 1;
    std::wstring text = mMultiExt->Text().substr(0, longest);
    ZrSetMultiSongExts(text.c_str());
    // Fills the rest of the field with zeros after a shorter text, so nothing of a longer earlier
    // list remains. It writes no closing zero when the text takes up the full length, so the line
    // below sets it.
    wcsncpy(settings.MultiSongExts, text.c_str(), longest);
    settings.MultiSongExts[longest] = 0;
}
