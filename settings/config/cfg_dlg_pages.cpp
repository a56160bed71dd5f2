// The settings dialog's pages of the document and information-panel look,
// the plug-ins' search paths, the lyric folder and CD title file, the
// external WRD viewer, the send-to programs, and the buttons that reach the
// main window's menus and other settings windows.
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "app/url_memo.h"
#include "base/files/file_queries.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/settings/app_options.h"
#include "base/settings/settings_paths.h"
#include "base/settings/settings_records.h"
#include "base/shell/file_dialog.h"
#include "base/shell/folder_dialog.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "gix/host/gix_system.h"
#include "gix/host/plugin_manager.h"
#include "gix/host/plugin_record.h"
#include "media/lyric_searcher.h"
#include "media/sub_song_table.h"
#include "resources/string_ids.h"
#include "settings/config/cfg_dlg.h"
#include "ui/application.h"

namespace {

// The system's file-open dialog: filter pairs (name, pattern, ..., ended by
// an empty name), title, default extension; it starts at start (a folder
// with its '\' or a file). The chosen file into *chosen.
bool SystemPickFile(HWND owner, const wchar_t* filter, const wchar_t* title,
                    const wchar_t* defaultExt, const std::wstring& start, std::wstring* chosen) {
    // The dialog works on a local buffer, and *chosen is written only after a successful pick, so
    // a cancelled dialog leaves the caller's string as it was.
    ZrFileDialog dialog(owner);
    dialog.SetFilter(filter);
    dialog.SetTitle(title);
    dialog.SetDefaultExt(defaultExt);
    dialog.SetFileName(start.c_str());
    wchar_t path[MAX_PATH] = {};
    // The buffer's size is passed in bytes, not in characters, as for the other path helpers
    // called here.
    if (!dialog.Execute(true, path, sizeof(path), false))
        return false;
    *chosen = path;
    return true;
}

// A pick counts only when a non-empty path came back. The lyric folder's button relies on this: it
// looks at chosen.back() without testing for an empty string.
bool SystemPickFolder(HWND owner, const std::wstring& start, std::wstring* chosen) {
    wchar_t path[MAX_PATH] = {};
    bool picked = ZrBrowseForFolder(owner, path, sizeof(path), start.c_str()) && path[0];
    if (picked)
        *chosen = path;
    return picked;
}

}  // namespace

// The pickers the dialog's "..." buttons use (tests put their own in).
bool (*zrCfgPickFile)(HWND owner, const wchar_t* filter, const wchar_t* title,
                      const wchar_t* defaultExt, const std::wstring& start,
                      std::wstring* chosen) = SystemPickFile;
// A replacement has to keep the same promise as SystemPickFolder: true only with a non-empty
// *chosen.
bool (*zrCfgPickFolder)(HWND owner, const std::wstring& start,
                        std::wstring* chosen) = SystemPickFolder;
// What a click on the WRD viewer's download label opens.
extern void (*zrUrlMemoOpen)(const std::wstring& target);

namespace {

constexpr int kAutomaticString = IDS_COLOUR_AUTOMATIC;
constexpr int kTransparentString = IDS_COLOUR_TRANSPARENT;
// In characters: the limit of the path edits and of a tidied path. What is stored is cut further,
// to kStoredPathLimit.
constexpr int kPathLimit = 2046;
// In characters without the terminator: 259 + 1 = 260, which is MAX_PATH.
constexpr int kStoredPathLimit = 259;
// How soon after a pop-up a click on its button still counts as the click that closed the menu.
constexpr DWORD kMenuReclickMs = 500;
// The quotes keep a path with blanks together as one argument once "%1" is replaced.
const wchar_t kQuotedPlaceholder[] = L"\"%1\"";

// Picture filters: every picture kind for the information panel, bitmaps
// for the icons and the tool bar.
const wchar_t kPictureFilter[] =
    L"BMP/PNG/JPEG/GIF(*.bmp;*.png;*jpg;*.gif)\0*.bmp;*.png;*.jpg;*.gif\0"
    L"BMP(*.bmp)\0*.bmp\0PNG(*.png)\0*.png\0JPEG(*.jpg;*.jpeg)\0*.jpg;*.jpeg\0"
    L"GIF(*.gif)\0*.gif\0";
// The list needs an empty name at its end; the terminator the compiler adds to the literal
// supplies it after the last \0.
const wchar_t kBitmapFilter[] = L"BMP(*.bmp)\0*.bmp\0";

// A '\' is added only when the folder is not empty and lacks one, so "C:\Windows" and
// "C:\Windows\" give the same result. With an empty folder the bare name is returned.
std::wstring WindowsFile(const wchar_t* name) {
    std::wstring folder = ZrWindowsFolder;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder + name;
}

std::wstring DefaultCdTitleFile() {
    return WindowsFile(L"cdplayer.ini");
}

// Empty when the default picture does not exist. LoadView uses that both as "no picture" and to
// choose the default text colour.
std::wstring DefaultSkinImage() {
    wchar_t path[MAX_PATH] = {};
    ZrGetDefaultSkinImage(path, sizeof(path));
    return ZrFileExists(path) ? path : L"";
}

// A search path as it is stored: at most 2046 characters, tabs and line
// breaks as blanks, no blanks around it.
std::wstring TidyPath(const std::wstring& text) {
    // The cut comes before the trimming, so leading blanks use up part of the 2046 characters.
    std::wstring path = text.substr(0, kPathLimit);
    std::replace_if(
        path.begin(), path.end(), [](wchar_t c) { return c == L'\t' || c == L'\r' || c == L'\n'; },
        L' ');
    // Tabs and line breaks are blanks by now, so one search covers them all. A text of nothing but
    // blanks ends here as an empty path.
    size_t first = path.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return L"";
    // The length runs from the first to the last non-blank, both included: in "  ab " these are at
    // 2 and 3, so 3 - 2 + 1 = 2 characters are kept. Blanks inside the path stay.
    return path.substr(first, path.find_last_not_of(L' ') - first + 1);
}

// The size is fixed at (259 + 1) * 2 = 520 bytes and not taken from the target, so into must point
// to an array of at least 260 characters.
void CopyPath(wchar_t* into, const std::wstring& path) {
    ZrStrCpy(into, path.substr(0, kStoredPathLimit).c_str(), (kStoredPathLimit + 1) * 2);
}

// The relative path of the first plug-in, in the order decoder, player,
// converter, output device, archive, whose file name is file (A-Z folded).
std::wstring FindPluginPath(const wchar_t* file) {
    // The manager table ends with a null entry. Empty slots in a manager are skipped, and the
    // first match wins even if a later manager holds a file of the same name. An empty result
    // means that no such plug-in is loaded.
    for (int kind = 0; ZrGixManagers[kind]; kind++) {
        ZrGixManager* manager = ZrGixManagers[kind];
        for (int i = 0; i < manager->GetCount(); i++) {
            ZrGix* record = manager->GetAt(i);
            if (record && ZrStrCmpI(ZrGetFileName(record->GetRelativePath()), file) == 0)
                return record->GetRelativePath();
        }
    }
    return L"";
}

// A file's folder with its '\' when that folder exists, else fallback.
std::wstring StartFolder(const std::wstring& file, const std::wstring& fallback) {
    // Only the folder part is tested, so a file that has been deleted still leads to its folder as
    // long as that exists.
    wchar_t folder[MAX_PATH] = {};
    ZrGetFolder(folder, file.c_str(), sizeof(folder));
    if (folder[0] && ZrFolderExists(folder))
        return folder;
    // The fallback may hold "..", as PickPicture's does, and is resolved here: "C:\a\b\..\"
    // becomes "C:\a\". If that fails it is returned unchanged.
    wchar_t full[MAX_PATH] = {};
    if (!GetFullPathNameW(fallback.c_str(), MAX_PATH, full, nullptr))
        return fallback;
    return full;
}

}  // namespace

// Starts in the folder of the file the edit names, or in sampleFolder, taken relative to the
// program folder, when that folder is missing. The edit changes only after a successful pick.
void TCfgDlg::PickPicture(TEdit* edit, bool anyPicture, const wchar_t* sampleFolder) {
    std::wstring start = StartFolder(edit->Text(), std::wstring(ZrProgramFolder) + sampleFolder);
    std::wstring chosen;
    if (!zrCfgPickFile(Handle(), anyPicture ? kPictureFilter : kBitmapFilter, L"", L"", start,
                       &chosen))
        return;
    edit->SetText(chosen);
}

void TCfgDlg::AddPluginButton(TWindow* parent, const wchar_t* name, const wchar_t* plugin,
                              const wchar_t* section, int left, int top) {
    // The handler runs long after this call, so it captures copies of the file and section names
    // instead of the caller's pointers.
    TButton* button = AddButton(parent, name, L"設定", left, top, 72);
    std::wstring file = plugin;
    std::wstring part = section;
    button->OnClick = [this, file, part] {
        // The plug-in is looked up at each click, not when the page is built, so the button
        // follows the managers' present contents. With no match the click does nothing.
        std::wstring path = FindPluginPath(file.c_str());
        if (!path.empty())
            host.ShowPluginSettingsAt(path, part);
    };
}

void TCfgDlg::AddMenuButton(TWindow* parent, const wchar_t* name, const std::wstring& text,
                            const wchar_t* menu, int left, int top, int width) {
    TButton* button = AddButton(parent, name, text, left, top, width);
    // The handler keeps an index into menuShownAt and not a pointer or reference, because adding
    // the next button's entry may move the vector's storage. An entry of 0 means that no recent
    // pop-up is noted.
    size_t slot = menuShownAt.size();
    menuShownAt.push_back(0);
    std::wstring menuName = menu;
    button->OnClick = [this, button, slot, menuName] {
        // The click that closed the menu reaches the button too: it only
        // ends the pop-up.
        if (menuShownAt[slot] && GetTickCount() - menuShownAt[slot] < kMenuReclickMs) {
            // Clearing the time lets the very next click open the menu again, even within the 500
            // ms.
            menuShownAt[slot] = 0;
            return;
        }
        // GetWindowRect gives screen coordinates, which is what PopupMenuBelow expects.
        RECT place;
        GetWindowRect(button->Handle(), &place);
        host.PopupMenuBelow(menuName.c_str(), place);
        // Taken after the call returns, so the time spent inside it does not count towards the 500
        // ms.
        menuShownAt[slot] = GetTickCount();
        // The tick count can itself be 0 when it wraps round; 1 is stored then, since 0 would read
        // as "no pop-up noted".
        if (!menuShownAt[slot])
            menuShownAt[slot] = 1;
    };
}

// The document viewer's look with its sample, the information panel's look.
void TCfgDlg::BuildView(TTabSheet* sheet) {
    // Without its sheet the page is left out. LoadView and ApplyView test cmbDocFont and
    // ShowSample tests sample, so they do nothing for a page that was not built.
    if (!sheet)
        return;
    constexpr int kRow = 24;
    constexpr int kListLeft = 84;
    constexpr int kListWidth = 150;
    // The two groups and the defaults button share the page's height: the
    // check boxes of the information panel stand one row closer together.
    constexpr int kDocHeight = 168;
    constexpr int kCheckRow = 22;
    TWindow* doc =
        AddGroup(sheet, L"ドキュメント(等幅フォント(太字)を推奨)", 8, 4, 504, kDocHeight);
    doc->SetName(L"gbDoc");
    AddLabel(doc, L"フォント", 8, 18, 74);
    cmbDocFont = AddCombo(doc, L"cmbDocFont", kListLeft, 18, kListWidth, true, true);
    AddLabel(doc, L"サイズ", 8, 18 + kRow, 74);
    cmbDocSiz = AddCombo(doc, L"cmbDocSiz", kListLeft, 18 + kRow, 60, false);
    ZrFillSizeList(*cmbDocSiz);
    // Ties a combo box to the ColourBox member that keeps it, so that the loop below can create,
    // fill and store the four boxes alike.
    struct ColourRow {
        const wchar_t* name;
        const wchar_t* caption;
        ColourBox* into;
        ZrColourList list;
    };
    const ColourRow docRows[] = {
        {L"cmbDocCol", L"色（本文）", &cmbDocCol, {true, kZrClWindowText}},
        {L"cmbDocColBk", L"色（背景）", &cmbDocColBk, {true, kZrClWindow}},
        {L"cmbDocHttp", L"色（http:）", &cmbDocHttp, {false, 0xFF0000}},
        {L"cmbDocMail", L"色（mail）", &cmbDocMail, {false, 0xFF0000}},
    };
    int top = 18 + 2 * kRow;
    for (const ColourRow& row : docRows) {
        AddLabel(doc, row.caption, 8, top, 74);
        row.into->box = AddCombo(doc, row.name, kListLeft, top, kListWidth, false, true);
        // The list is kept beside its box because turning an index into a colour, or back, needs
        // the same list the box was filled from.
        row.into->list = row.list;
        ZrFillColourList(*row.into->box, row.list, kAutomaticString);
        top += kRow;
    }
    // The sample takes the space right of the lists: left 84 + 150 + 4 = 238, width 504 - 8 - 238
    // = 258, height 168 - 8 - 18 = 142.
    auto memoArgs = Placed<TMemoArgs>(doc, L"mmSample", L"", kListLeft + kListWidth + 4, 18,
                                      504 - 8 - (kListLeft + kListWidth + 4), kDocHeight - 8 - 18);
    sample = Make<TZrURLMemo>(memoArgs);
    sample->SetLinkedText(ZrLoadStr(IDS_FONT_SAMPLE));
    // The pointers are copied into this list now, so the loop has to come after all six boxes are
    // made. The information panel's boxes are not in it, as they have no sample to refresh.
    for (TComboBox* box :
         {cmbDocFont, cmbDocSiz, cmbDocCol.box, cmbDocColBk.box, cmbDocHttp.box, cmbDocMail.box}) {
        box->OnChange = [this] {
            ShowSample();
            Changed();
        };
    }

    TWindow* info = AddGroup(sheet, L"情報表示パネル(プロポーショナルフォント(太字以外)を推奨)", 8,
                             4 + kDocHeight + 4, 504, 184);
    info->SetName(L"gbInfo");
    AddLabel(info, L"フォント", 8, 18, 74);
    cmbInfFont = AddCombo(info, L"cmbInfFont", kListLeft, 18, kListWidth, true, true);
    AddLabel(info, L"サイズ", 250, 18, 50);
    cmbInfSiz = AddCombo(info, L"cmbInfSiz", 304, 18, 60, false);
    ZrFillSizeList(*cmbInfSiz);
    AddLabel(info, L"文字色", 8, 18 + kRow, 74);
    cmbInfCol.box = AddCombo(info, L"cmbInfCol", kListLeft, 18 + kRow, kListWidth, false, true);
    cmbInfCol.list = {true, kZrClWindowText};
    ZrFillColourList(*cmbInfCol.box, cmbInfCol.list, kAutomaticString);
    AddLabel(info, L"背景色", 250, 18 + kRow, 50);
    cmbInfColBk.box = AddCombo(info, L"cmbInfColBk", 304, 18 + kRow, kListWidth, false, true);
    // kZrClNone takes the place of a system colour here, and the list shows it under the
    // "transparent" text instead of the "automatic" one.
    cmbInfColBk.list = {true, kZrClNone};
    ZrFillColourList(*cmbInfColBk.box, cmbInfColBk.list, kTransparentString);
    AddLabel(info, L"画像ファイル(空白にすると画像を表示しません)", 8, 18 + 2 * kRow, 400);
    edSkin = AddEdit(info, L"edSkin", 8, 18 + 3 * kRow, 452, 259);
    TButton* picture = AddButton(info, L"btnInfPic", L"...", 464, 18 + 3 * kRow - 1, 32);
    picture->OnClick = [this] { PickPicture(edSkin, true, L"..\\"); };
    // 18 + 4 * 24 = 114, so the three rows of check boxes stand at 114, 136 and 158 in a group 184
    // high.
    const int checksTop = 18 + 4 * kRow;
    cbScaling = AddCheck(info, L"cbScaling", L"画像をパネルの最大高さに合わせて拡大・縮小", 8,
                         checksTop, 480);
    cbAA = AddCheck(info, L"cbAA",
                    L"アルバムアートを表示  複数時の切替時間(秒)(0 にすると切り替えません)", 8,
                    checksTop + kCheckRow, 430);
    edAaInterval = AddEdit(info, L"edAaInterval", 444, checksTop + kCheckRow, 52, 6);
    cbTrackNo = AddCheck(info, L"cbTrackNo", L"アルバム名にディスク番号とトラック番号を付加", 8,
                         checksTop + 2 * kCheckRow, 288);
    cbDiscNo = AddCheck(info, L"cbDiscNo", L"ディスク数が 1 の場合は非表示", 296,
                        checksTop + 2 * kCheckRow, 204);
    // Disabling the disc box does not clear it: its tick is kept and ApplyView still stores it.
    // The handler calls Changed() itself because it is the box's whole click handler.
    cbTrackNo->OnClick = [this] {
        cbDiscNo->SetEnabled(cbTrackNo->Checked());
        Changed();
    };

    TButton* defaults = AddButton(sheet, L"btnDefDoc", L"既定値に戻す", kDefaultsLeft, kDefaultsTop,
                                  kDefaultsWidth);
    // LoadView runs with loading raised, so its updates do not count as the user's changes; the
    // buttons are therefore switched here by hand. The defaults of the path, viewer and send-to
    // pages rely on change events instead.
    defaults->OnClick = [this] {
        LoadView(true);
        SetButtons(true, true);
    };
}

void TCfgDlg::LoadView(bool defaults) {
    if (!cmbDocFont)
        return;
    // A counter and not a flag, so loads may nest. The early return stands before it, and each
    // increment needs its decrement at the end.
    loading++;
    const ZrOptions& settings = host.Settings();
    // For the defaults only the font name is filled in; the rest are the struct's own initial
    // values: size 9, black on white, and blue links (0xFF0000 in 0x00BBGGRR order).
    ZrDocumentLook look;
    if (defaults)
        look.fontName = ZrLoadStr(IDS_DEFAULT_DOCUMENT_FONT);
    else
        look = host.GetDocumentLook();
    // Has to be set before ShowSample runs, which compares the boxes with sampleLook and keeps a
    // colour from it when the selection still matches.
    sampleLook = look;
    cmbDocFont->SetText(look.fontName);
    cmbDocSiz->SetItemIndex(ZrSizeListIndex(look.fontSize));
    const std::pair<ColourBox*, int32_t> docColours[] = {
        {&cmbDocCol, look.textColour},
        {&cmbDocColBk, look.backColour},
        {&cmbDocHttp, look.httpColour},
        {&cmbDocMail, look.mailColour},
    };
    for (const auto& [box, colour] : docColours)
        box->box->SetItemIndex(ZrColourListIndex(box->list, colour));
    ShowSample();

    // Looked up in both cases, but used only for the defaults: as the picture itself and to choose
    // the text colour that goes with it.
    std::wstring picture = DefaultSkinImage();
    cmbInfFont->SetText(defaults ? ZrLoadStr(IDS_DEFAULT_INFO_FONT) : settings.InfoFont);
    cmbInfSiz->SetItemIndex(ZrSizeListIndex(defaults ? 9 : settings.InfoFontSize));
    // The default text is white when the default picture exists, to be drawn over it, and the
    // system's window text colour when there is none.
    int32_t textColour = settings.Color;
    if (defaults)
        textColour = picture.empty() ? kZrClWindowText : 0xFFFFFF;
    cmbInfCol.box->SetItemIndex(ZrColourListIndex(cmbInfCol.list, textColour));
    cmbInfColBk.box->SetItemIndex(
        ZrColourListIndex(cmbInfColBk.list, defaults ? kZrClNone : settings.BkColor));
    edSkin->SetText(defaults ? picture : std::wstring(settings.SkinFileName));
    cbScaling->SetChecked(!defaults && settings.Scaling != 0);
    cbAA->SetChecked(defaults || settings.ShowAlbumArt != 0);
    // The setting is in milliseconds and the edit in seconds: 30000 is shown as 30.
    edAaInterval->SetText(std::to_wstring(defaults ? 30 : settings.AaInterval / 1000));
    // Two switches share this value: the low byte is the track number, the next byte the disc
    // number, and any non-zero byte means on. So 1 ticks only the first box, 0x100 only the
    // second, and the default -1 both.
    const int32_t trackNo = defaults ? -1 : settings.ShowTrackNo;
    cbTrackNo->SetChecked((trackNo & 0xFF) != 0);
    cbDiscNo->SetChecked((trackNo & 0xFF00) != 0);
    // Brings the disc box in line with the track box just loaded, by the same rule as the click
    // handler.
    cbDiscNo->SetEnabled(cbTrackNo->Checked());
    loading--;
}

// The sample shows the document look the lists hold; a colour the lists do
// not name keeps its value until another is chosen.
void TCfgDlg::ShowSample() {
    if (!sample)
        return;
    sampleLook.fontName = cmbDocFont->Text();
    sampleLook.fontSize = ZrTextToInt(cmbDocSiz->Text(), 9);
    const std::pair<ColourBox*, int32_t*> colours[] = {
        {&cmbDocCol, &sampleLook.textColour},
        {&cmbDocColBk, &sampleLook.backColour},
        {&cmbDocHttp, &sampleLook.httpColour},
        {&cmbDocMail, &sampleLook.mailColour},
    };
    // LoadView selected the index that ZrColourListIndex gives for the held colour. While the box
    // still shows that index the user has chosen nothing else, and the exact value stays; only a
    // different index replaces it with the list's colour. Without the comparison, a colour outside
    // the list would be lost as soon as the sample is drawn.
    for (const auto& [box, colour] : colours) {
        int index = box->box->ItemIndex();
        if (index != ZrColourListIndex(box->list, *colour))
            *colour = ZrColourListValue(box->list, index);
    }
    sample->SetFontName(sampleLook.fontName);
    sample->SetFontSize(sampleLook.fontSize);
    sample->SetTextColor(TColor(sampleLook.textColour));
    sample->SetBackColor(TColor(sampleLook.backColour));
    sample->SetHttpColor(TColor(sampleLook.httpColour));
    sample->SetMailColor(TColor(sampleLook.mailColour));
}

void TCfgDlg::ApplyView() {
    if (!cmbDocFont)
        return;
    // Brings sampleLook up to date with the boxes first, so that the viewer gets what the page
    // shows, even if no change handler has run since.
    ShowSample();
    host.SetDocumentLook(sampleLook);

    ZrOptions& settings = host.Settings();
    // Only the low 16 bits are replaced. With the stored value -1 and just the track box ticked
    // the result is 0xFFFF0001, which LoadView reads back as track on, disc off.
    settings.ShowTrackNo = (settings.ShowTrackNo & ~0xFFFF) | (cbTrackNo->Checked() ? 1 : 0) |
                           (cbDiscNo->Checked() ? 0x100 : 0);
    // Comes after ShowTrackNo is written, since the rows are rebuilt from that setting.
    host.RebuildInfoPanel();
    ZrInfoPanelLook look;
    look.pictureFile = edSkin->Text();
    look.fontName = cmbInfFont->Text();
    look.fontSize = ZrTextToInt(cmbInfSiz->Text(), 9);
    look.textColour = ZrColourListValue(cmbInfCol.list, cmbInfCol.box->ItemIndex());
    look.backColour = ZrColourListValue(cmbInfColBk.list, cmbInfColBk.box->ItemIndex());
    look.scaling = cbScaling->Checked();
    look.albumArt = cbAA->Checked();
    host.SetInfoPanelLook(look);
}

// Which plug-in keeps which search path.
void TCfgDlg::BuildPath1(TTabSheet* sheet) {
    if (!sheet)
        return;
    // A row's edit only tells where the path is kept; its buttons open that plug-in's settings.
    // button2 and plugin2 stay null in rows with one button, and a second button uses the same
    // section as the first.
    struct Row {
        const wchar_t* label;
        const wchar_t* text;
        const wchar_t* button;
        const wchar_t* plugin;
        const wchar_t* section;
        const wchar_t* button2 = nullptr;
        const wchar_t* plugin2 = nullptr;
    };
    const Row rows[] = {
        {L"FPV（FPD）", L"zrfpd.gix->General", L"btnFPV", L"zrfpd.gix", L"General"},
        {L"PDX(MDX)", L"zrmdx.gix->General", L"btnPDX", L"zrmdx.gix", L"General"},
        {L"DLS(DirectMusic)", L"zrdmusic.gix->General", L"btnDLS", L"zrdmusic.gix", L"General"},
        {L"UM PCM(UltraMarine)", L"zrum.gix->General", L"btnPAC", L"zrum.gix", L"General"},
        {L"PVI/リズム音源（FMP/PMD)",
         L"zrfmp.gix/zrpmd.gix->SearchPath(FMPとPMDで設定が共有されます)", L"btnPVI", L"zrfmp.gix",
         L"SearchPath", L"btnPVI2", L"zrpmd.gix"},
        {L"WinFMP.DLL(FMP)",
         L"zrfmp.gix->SearchPath(zrfmp.gixに同梱されません)(PMDWIN.DLLはzrpmd.gixに同梱されます)",
         L"btnFMP", L"zrfmp.gix", L"SearchPath"},
        {L"FMPAC.ROM(MSX)", L"zrmsxplug.gix->General", L"btnMSX", L"zrmsxplug.gix", L"General"},
        {L"Coleco BIOS(SGC)", L"zrnezplug.gix->General", L"btnNEZ", L"zrnezplug.gix", L"General"},
        {L"VSTi Plugin(x86)", L"zrvsti_x86.gix->General", L"btnVstX86", L"zrvsti_x86.gix",
         L"General"},
        {L"VSTi Plugin(x64)", L"zrvsti_x64.gix->General", L"btnVstX64", L"zrvsti_x64.gix",
         L"General"},
        {L"RCPCV.DLL/Muse etc...", L"zr2smf.gix->General", L"btn2smf", L"zr2smf.gix", L"General"},
    };
    int top = 8;
    std::vector<TEdit*> edits;
    for (const Row& row : rows) {
        AddLabel(sheet, row.label, 8, top, 150);
        // With one button the edit ends at 160 + 276 = 436, just before the button at 440. With
        // two it ends at 360, before the first button at 364. kWideExtra is added to all of these
        // alike.
        TEdit* edit =
            AddEdit(sheet, nullptr, 160, top, (row.button2 ? 200 : 276) + kWideExtra, 260);
        edit->SetText(row.text);
        edit->SetReadOnly(true);
        // Kept for the measuring pass below, which can start only when every edit exists.
        edits.push_back(edit);
        if (row.button2) {
            AddPluginButton(sheet, row.button, row.plugin, row.section, 364 + kWideExtra, top);
            AddPluginButton(sheet, row.button2, row.plugin2, row.section, 440 + kWideExtra, top);
        } else {
            AddPluginButton(sheet, row.button, row.plugin, row.section, 440 + kWideExtra, top);
        }
        top += 28;
    }
    // Made before the measuring pass, so it is among the buttons that pass moves.
    TButton* defaults = AddButton(sheet, L"btnDefPath", L"既定値に戻す", kDefaultsLeft + kWideExtra,
                                  kDefaultsTop, kDefaultsWidth);
    // A text longer than its edit would be cut: the edits grow by what the
    // longest one lacks, and the buttons to their right move along.
    path1Extra = 0;
    for (TEdit* edit : edits) {
        HWND handle = edit->Handle();
        // A fresh device context holds the system's default font, so the edit's own font has to be
        // selected, or the measured width would not be that of the text shown.
        HDC dc = GetDC(handle);
        HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(handle, WM_GETFONT, 0, 0)));
        const std::wstring text = edit->Text();
        SIZE size = {};
        GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
        // The old font goes back in before the context is released, so that the edit's font is not
        // left selected in it.
        SelectObject(dc, old);
        ReleaseDC(handle, dc);
        RECT shown = {};
        // EM_GETRECT gives the area in which the edit draws its text, without the border and
        // margins, so it is narrower than the control.
        SendMessageW(handle, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown));
        // The largest shortage so far, with 2 pixels to spare: a text 300 wide in an area of 270
        // needs 300 + 2 - 270 = 32. Texts that fit give a negative number, and the maximum with 0
        // drops it.
        path1Extra = std::max(path1Extra, int(size.cx) + 2 - int(shown.right - shown.left));
    }
    if (path1Extra > 0) {
        // All edits grow by the same amount, not each by its own need, so their right ends stay in
        // line in front of the moved buttons.
        for (TEdit* edit : edits) {
            const RECT place = edit->BoundsRect();
            edit->SetBounds(place.left, place.top, place.right - place.left + path1Extra,
                            place.bottom - place.top);
        }
        // Only the sheet's direct children are visited. Windows uses the class "Button" for check
        // boxes and group boxes too, so one added to this page would move along as well.
        for (HWND child = GetWindow(sheet->Handle(), GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t kind[16] = {};
            GetClassNameW(child, kind, 16);
            if (lstrcmpiW(kind, L"Button") != 0)
                continue;
            TWindow* button = TWindow::FromHandle(child);
            // A child without a TWindow object behind it cannot be moved through SetBounds and is
            // passed over.
            if (!button)
                continue;
            const RECT place = button->BoundsRect();
            button->SetBounds(place.left + path1Extra, place.top, place.right - place.left,
                              place.bottom - place.top);
        }
    }
    // Nothing is reset here, as the paths belong to the plug-ins: the button only shows the
    // warning.
    defaults->OnClick = [] {
        Application.MessageBox(ZrLoadStr(IDS_PATH_DEFAULTS_WARNING), L"Warning",
                               MB_ICONWARNING | MB_OK);
    };
}

// The lyric folder and the CD title file.
void TCfgDlg::BuildPath2(TTabSheet* sheet) {
    if (!sheet)
        return;
    AddLabel(sheet, L"歌詞ファイル(TXT/LRC/KRA)、サブフォルダ検索：無限階層", 8, 8, 480);
    edLyr = AddEdit(sheet, L"edLyr", 8, 30, 464 + kWideExtra, kPathLimit);
    TButton* lyric = AddButton(sheet, L"btnLyr", L"...", 476 + kWideExtra, 29, 36);
    // The dialog starts at the folder the lyric search is using. The edit's text, which may not be
    // applied yet, serves only when there is none.
    lyric->OnClick = [this] {
        wchar_t current[MAX_PATH] = {};
        ZrGetLyricFolder(current, sizeof(current));
        std::wstring start = current;
        if (start.empty()) {
            start = edLyr->Text();
            size_t cut = start.rfind(L';');
            if (cut != std::wstring::npos)
                start.resize(cut);
        }
        std::wstring chosen;
        if (!zrCfgPickFolder(Handle(), start, &chosen))
            return;
        // A drive root such as "C:\" comes with its '\' already; other folders get one here, the
        // form ApplyPaths stores.
        if (chosen.back() != L'\\')
            chosen += L'\\';
        edLyr->SetText(chosen);
    };
    AddLabel(sheet, L"CDplayer.ini(音楽CDのタイトルが記述されているファイル)", 8, 64, 480);
    edCdp = AddEdit(sheet, L"edCdp", 8, 86, 464 + kWideExtra, kPathLimit);
    TButton* cd = AddButton(sheet, L"btnCD", L"...", 476 + kWideExtra, 85, 36);
    cd->OnClick = [this] {
        std::wstring chosen;
        if (zrCfgPickFile(Handle(), L"INI file(*.INI)\0*.ini\0", L"CDplayer.ini", L".ini",
                          ZrCdTitleFilePath, &chosen))
            edCdp->SetText(chosen);
    };
    TButton* defaults = AddButton(sheet, L"btnDefPath2", L"既定値に戻す",
                                  kDefaultsLeft + kWideExtra, kDefaultsTop, kDefaultsWidth);
    defaults->OnClick = [this] { LoadPath2(true); };
}

// For the defaults it returns before loading is raised, so the edits report a change; otherwise
// the edits are filled silently.
void TCfgDlg::LoadPath2(bool defaults) {
    if (!edLyr)
        return;
    if (defaults) {
        // Through the edits' change events: Apply and Undo follow the edits.
        edLyr->SetText(L"");
        edCdp->SetText(DefaultCdTitleFile());
        return;
    }
    loading++;
    wchar_t lyric[MAX_PATH] = {};
    ZrGetLyricFolder(lyric, sizeof(lyric));
    edLyr->SetText(lyric);
    // With no file set, the default one in the Windows folder is shown. The next ApplyPaths then
    // stores that path as if it had been typed.
    edCdp->SetText(ZrCdTitleFilePath[0] ? std::wstring(ZrCdTitleFilePath) : DefaultCdTitleFile());
    loading--;
}

// The lyric folder, the CD title file and the viewer library's path, saved
// together as the search paths.
void TCfgDlg::ApplyPaths() {
    if (!edLyr)
        return;
    // The edits are rewritten below with the tidied paths, which must not count as new changes by
    // the user.
    loading++;
    std::wstring lyric = TidyPath(edLyr->Text());
    // "C:\lyr" becomes "C:\lyr\". An empty path gets no '\', since that would turn "no folder"
    // into the current drive's root; a lone "\" is taken as no folder too.
    if (!lyric.empty() && lyric.back() != L'\\')
        lyric += L'\\';
    if (lyric == L"\\")
        lyric.clear();
    std::wstring cd = TidyPath(edCdp->Text());
    // The viewer page may not have been built. Its path is then neither read nor stored, and the
    // saved one stays.
    std::wstring viewer = edWRD ? TidyPath(edWRD->Text()) : L"";
    // The folder is set and then read back, so that the edit and the saved record hold what the
    // lyric search really took over, not what was typed.
    ZrSetLyricFolder(lyric.c_str());
    wchar_t folder[MAX_PATH] = {};
    ZrGetLyricFolder(folder, sizeof(folder));
    edLyr->SetText(folder);
    wchar_t found[MAX_PATH] = {};
    ZrFindLyricFile(found, sizeof(found), L"dummy.txt");
    edCdp->SetText(cd);
    // The global takes effect at once and is cut to 259 characters. The sizeof counts bytes and
    // needs ZrCdTitleFilePath to be an array here, not a pointer.
    ZrStrCpy(ZrCdTitleFilePath, cd.substr(0, kStoredPathLimit).c_str(), sizeof(ZrCdTitleFilePath));
    if (edWRD)
        edWRD->SetText(viewer);

    ZrSearchPathOptions paths;
    // True loads and false saves. The record is read first so that the paths this dialog does not
    // edit are written back unchanged.
    paths.LoadSave(true);
    CopyPath(paths.Lyric, folder);
    CopyPath(paths.cdplayer_ini, cd);
    if (edWRD)
        CopyPath(paths.DpwWRD, viewer);
    paths.LoadSave(false);
    loading--;
}

// The external WRD viewer: its library and options.
void TCfgDlg::BuildWrd(TTabSheet* sheet) {
    if (!sheet)
        return;
    auto linkArgs = Placed<TLabelArgs>(
        sheet, L"lblWRD", L"DPWWRD.DPX の入手先: " + std::wstring(ZrLoadStr(IDS_WRD_VIEWER_URL)), 8,
        8, 504, 18);
    // Without this an '&' in the address would be taken as the mark of a shortcut key and not be
    // shown.
    linkArgs.noPrefix = true;
    TLabel* link = Make<TLabel>(linkArgs);
    // A static control normally lets the mouse through to its parent. Answering HTCLIENT makes the
    // label receive the cursor and click messages itself. Returning true ends a message with
    // *result, while false passes it on to the usual handling.
    link->OnMessage = [](UINT message, WPARAM, LPARAM, LRESULT* result) {
        switch (message) {
        case WM_NCHITTEST: *result = HTCLIENT; return true;
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            *result = TRUE;
            return true;
        case WM_LBUTTONUP: zrUrlMemoOpen(ZrLoadStr(IDS_WRD_VIEWER_URL)); return false;
        default: return false;
        }
    };
    edWRD = AddEdit(sheet, L"edWRD", 8, 30, 464 + kWideExtra, kPathLimit);
    TButton* library = AddButton(sheet, L"btnWrd", L"...", 476 + kWideExtra, 29, 36);
    // Starts at the saved library path, not at the edit's text, which may not be applied yet.
    library->OnClick = [this] {
        ZrSearchPathOptions paths;
        paths.LoadSave(true);
        std::wstring chosen;
        if (zrCfgPickFile(Handle(), L"DPWWRD.DPX(*.DPX)\0*.dpx\0", L"DPWWRD.dpx", L".dpx",
                          paths.DpwWRD, &chosen))
            edWRD->SetText(chosen);
    };

    AddLabel(sheet, L"Windows フォント", 8, 62, 110);
    cmbMwrdFont = AddCombo(sheet, L"cmbMwrdFont", 120, 60, 220, false, true);
    for (int i = 0; i < 3; i++) {
        const int top = 90 + i * 26;
        wchar_t name[32];
        swprintf(name, 32, L"cbFontX2_%d", i + 1);
        wchar_t caption[32];
        swprintf(caption, 32, L"FONTX2(%d)", i + 1);
        cbFontX2[i] = AddCheck(sheet, name, caption, 8, top, 100);
        swprintf(name, 32, L"edFontX2_%d", i + 1);
        edFontX2[i] = AddEdit(sheet, name, 112, top, 360 + kWideExtra, 259);
        // Only the user's typing counts as a change of these paths.
        edFontX2[i]->OnChange = nullptr;
        swprintf(name, 32, L"btnFontX2_%d", i + 1);
        TButton* pick = AddButton(sheet, name, L"...", 476 + kWideExtra, top - 1, 36);
        // The stored font path is fetched at each click, to start the dialog there. The pointers
        // in paths lead into stored, so it has to live until the picker returns.
        pick->OnClick = [this, i] {
            ZrWrdViewerSettings stored;
            host.GetWrdViewerSettings(&stored, false);
            const wchar_t* paths[] = {stored.FontX2Font01, stored.FontX2Font02,
                                      stored.FontX2Font03};
            std::wstring chosen;
            if (zrCfgPickFile(Handle(), L"FontX2, Director Font Files(*.FNT;*.FON)\0*.fnt;*.fon\0",
                              L"FontX2, Director Font Files", L".fon", paths[i], &chosen))
                edFontX2[i]->SetText(chosen);
        };
    }

    // The member pointer says which byte of the settings a box stands for, so LoadWrd and ApplyWrd
    // can run through one list without naming the boxes.
    struct Flag {
        const wchar_t* name;
        const wchar_t* caption;
        uint8_t ZrWrdViewerSettings::*field;
        int left, top;
    };
    const Flag flags[] = {
        {L"cbGRPH", L"グラフィックキャラクタの表示に内部データを使う",
         &ZrWrdViewerSettings::UseGRPH, 8, 172},
        {L"cbQuick", L"タイミング重視", &ZrWrdViewerSettings::Quick, 8, 196},
        {L"cbWaitEmu", L"3.7m @WAIT を真似る", &ZrWrdViewerSettings::WaitEmu, 8, 220},
        {L"cbBeatBug", L"拍子変更時の動作を真似る", &ZrWrdViewerSettings::BeatBug, 8, 244},
        {L"cbTextDot", L"テキスト画面をずらさない", &ZrWrdViewerSettings::TextDot, 8, 268},
        {L"cbDirCMD", L"演出くんメカを有効に", &ZrWrdViewerSettings::DirCMD, 8, 292},
        {L"cbSmoothFade", L"@FADE をスムーズに", &ZrWrdViewerSettings::SmoothFade, 8, 316},
        {L"cb40Attr", L"@TON(2) を属性とする", &ZrWrdViewerSettings::Attr40, 364, 172},
        {L"cbPreferDV", L"DV/DVS 優先", &ZrWrdViewerSettings::PreferDV, 364, 196},
        {L"cbProgressDV", L"経過を表示する", &ZrWrdViewerSettings::ProgressDV, 364, 220},
    };
    // The entries are appended, so this page may be built only once per dialog; a second build
    // would leave boxes in the list twice.
    for (const Flag& flag : flags)
        wrdFlags.push_back(
            {AddCheck(sheet, flag.name, flag.caption, flag.left, flag.top, 348), flag.field});
    AddLabel(sheet, L"オフセット", 364, 246, 70);
    edOffset = AddEdit(sheet, L"edOffset", 436, 244, 60, 11);
    AddLabel(sheet, L"ms", 500, 246, 30);
    // These boxes and the hardware group's are for show only: they are disabled and no pointer to
    // them is kept, so they are neither loaded nor stored.
    for (const auto& [caption, top] :
         {std::pair{L"DPEV_STEP16 を使う(無効)", 272}, std::pair{L"拍子変更を無視する", 296}}) {
        AddCheck(sheet, nullptr, caption, 364, top, 348)->SetEnabled(false);
    }
    TWindow* hardware = AddGroup(sheet, L"ハードウェア設定(無効)", 8, 338, 600, 58);
    const wchar_t* hardwareBoxes[] = {L"DirectDraw を使う", L"640x400画面を使う",
                                      L"勝手にサイズを変更する", L"勝手に前面に移動する",
                                      L"GiveIO を使う"};
    // Three boxes to a row, 196 apart, with rows 20 apart: the last one (i = 4) falls in column 1
    // of row 1, at left 204 and top 34.
    for (int i = 0; i < 5; i++)
        AddCheck(hardware, nullptr, hardwareBoxes[i], 8 + (i % 3) * 196, 14 + (i / 3) * 20, 192)
            ->SetEnabled(false);

    TButton* defaults = AddButton(sheet, L"btnDefMWRD", L"既定値に戻す", kDefaultsLeft + kWideExtra,
                                  kDefaultsTop, kDefaultsWidth);
    defaults->OnClick = [this] { LoadWrd(true); };
}

void TCfgDlg::LoadWrd(bool defaults) {
    if (!edWRD)
        return;
    // Defaults go through the controls' change events (the font paths have
    // none).
    if (!defaults)
        loading++;
    // A local copy: the controls are filled from it, and nothing reaches the host before ApplyWrd.
    ZrWrdViewerSettings settings;
    host.GetWrdViewerSettings(&settings, defaults);
    if (defaults) {
        wchar_t path[MAX_PATH] = {};
        ZrGetDecoplayWrdPath(path, sizeof(path));
        edWRD->SetText(path);
    } else {
        // The library's path is kept with the search paths and not in the viewer's settings, so it
        // is read from there.
        ZrSearchPathOptions paths;
        paths.LoadSave(true);
        edWRD->SetText(paths.DpwWRD);
    }
    // A stored face that is not listed (one the system draws in another's
    // place) is listed after the others, so that it shows and is stored back
    // as it is, not as the list's first face.
    int font = -1;
    // The comparison is exact, including upper and lower case. A face that differs only in case
    // counts as not listed and is added below.
    for (int i = 0; i < cmbMwrdFont->Count(); i++)
        if (cmbMwrdFont->Item(i) == settings.WindowsFont)
            font = i;
    if (font < 0 && settings.WindowsFont[0])
        font = cmbMwrdFont->Add(settings.WindowsFont);
    // Reached only with an empty stored name: the first face is chosen then, or none (-1) when the
    // list is empty.
    if (font < 0)
        font = cmbMwrdFont->Count() > 0 ? 0 : -1;
    cmbMwrdFont->SetItemIndex(font);
    const uint8_t enables[] = {settings.FontX2Enable01, settings.FontX2Enable02,
                               settings.FontX2Enable03};
    const wchar_t* paths[] = {settings.FontX2Font01, settings.FontX2Font02, settings.FontX2Font03};
    for (int i = 0; i < 3; i++) {
        cbFontX2[i]->SetChecked(enables[i] != 0);
        edFontX2[i]->SetText(paths[i]);
    }
    for (const WrdFlag& flag : wrdFlags)
        flag.box->SetChecked(settings.*flag.field != 0);
    edOffset->SetText(std::to_wstring(settings.Offset));
    if (!defaults)
        loading--;
}

// Has to follow ApplyPaths: the host hands the viewer the library path saved there together with
// these options.
void TCfgDlg::ApplyWrd() {
    if (!edWRD)
        return;
    ZrWrdViewerSettings settings;
    // Starts from the defaults and not from the stored options, so any option without a control on
    // this page goes back to its default when applied.
    host.GetWrdViewerSettings(&settings, true);
    ZrStrCpy(settings.WindowsFont, cmbMwrdFont->Text().substr(0, 127).c_str(),
             sizeof(settings.WindowsFont));
    uint8_t* enables[] = {&settings.FontX2Enable01, &settings.FontX2Enable02,
                          &settings.FontX2Enable03};
    // These point at the arrays inside settings, so the copies below write straight into the
    // record.
    wchar_t* paths[] = {settings.FontX2Font01, settings.FontX2Font02, settings.FontX2Font03};
    for (int i = 0; i < 3; i++) {
        *enables[i] = cbFontX2[i]->Checked() ? 1 : 0;
        // paths[i] is a pointer, whose sizeof would not be the array's, so the first font's array
        // gives the size. This needs the three arrays to be equally long.
        ZrStrCpy(paths[i], edFontX2[i]->Text().c_str(), sizeof(settings.FontX2Font01));
    }
    for (const WrdFlag& flag : wrdFlags)
        settings.*flag.field = flag.box->Checked() ? 1 : 0;
    settings.Offset = ZrTextToInt(edOffset->Text(), 0);
    host.ApplyWrdViewerSettings(settings);
}

// The three send-to programs.
void TCfgDlg::BuildSendTo(TTabSheet* sheet) {
    if (!sheet)
        return;
    // This order is the meaning of the second index of sendTo: 0 name, 1 path, 2 file command, 3
    // folder command. The button, LoadSendTo and ApplySendTo all depend on it.
    const wchar_t* captions[] = {L"プログラム名", L"プログラムのパス", L"ファイル用コマンド",
                                 L"フォルダ用コマンド"};
    const wchar_t* suffixes[] = {L"n", L"p", L"fil", L"fol"};
    for (int group = 0; group < 3; group++) {
        wchar_t title[32];
        swprintf(title, 32, L"プログラム%d", group + 1);
        TWindow* box = AddGroup(sheet, title, 8, 4 + group * 118, 504, 114);
        for (int field = 0; field < 4; field++) {
            // The edits are named by group and field, from e1n, e1p, e1fil and e1fol up to e3fol.
            wchar_t name[16];
            swprintf(name, 16, L"e%d%ls", group + 1, suffixes[field]);
            const int top = 18 + field * 23;
            AddLabel(box, captions[field], 8, top - 2, 130);
            // The path's edit is 40 narrower to leave room for the button: it ends at 140 + 316 =
            // 456 and the button spans 460 to 496, where the other edits end.
            sendTo[group][field] = AddEdit(box, name, 140, top, field == 1 ? 316 : 356, 259);
        }
        wchar_t button[16];
        swprintf(button, 16, L"btnSnd%d", group + 1);
        // As high as the path's edit: the next row's edit starts below it.
        TButton* pick = AddButton(box, button, L"...", 460, 18 + 23, 36, 22);
        pick->OnClick = [this, group] {
            std::wstring chosen;
            if (!zrCfgPickFile(Handle(), L"実行ファイル(*.EXE)\0*.exe\0", L"実行ファイル", L".exe",
                               sendTo[group][1]->Text(), &chosen))
                return;
            wchar_t name[MAX_PATH] = {};
            // The suggested name is the file's name without its extension: "C:\tools\player.exe"
            // gives "player".
            ZrChangeExt(name, ZrGetFileName(chosen.c_str()), L"", sizeof(name));
            sendTo[group][0]->SetText(name);
            sendTo[group][1]->SetText(chosen);
            // Both commands are replaced as well, since arguments typed for the earlier program
            // need not suit the new one.
            sendTo[group][2]->SetText(kQuotedPlaceholder);
            sendTo[group][3]->SetText(kQuotedPlaceholder);
        };
    }
    TButton* defaults = AddButton(sheet, L"btnDefSnd", L"既定値に戻す", kDefaultsLeft, kDefaultsTop,
                                  kDefaultsWidth);
    defaults->OnClick = [this] { LoadSendTo(true); };
}

void TCfgDlg::LoadSendTo(bool defaults) {
    if (!sendTo[0][0])
        return;
    // Defaults go through the edits' change events.
    if (!defaults)
        loading++;
    for (int group = 0; group < 3; group++) {
        // Made anew for each group, so with the defaults the second and third programs come out
        // empty and their edits are cleared.
        ZrSendToEntry entry;
        if (!defaults) {
            entry = host.GetSendTo(group);
        } else if (group == 0) {
            // Explorer's "/select," opens the folder that holds the file and marks the file in it;
            // for a folder the path alone opens it.
            entry = {L"Explorer", WindowsFile(L"explorer.exe"),
                     std::wstring(L"/select, ") + kQuotedPlaceholder, kQuotedPlaceholder};
        }
        const std::wstring* fields[] = {&entry.name, &entry.path, &entry.fileCommand,
                                        &entry.folderCommand};
        for (int field = 0; field < 4; field++)
            sendTo[group][field]->SetText(*fields[field]);
    }
    if (!defaults)
        loading--;
}

// All three entries are handed over, changed or not, and an emptied group goes over as an entry of
// empty strings.
void TCfgDlg::ApplySendTo() {
    if (!sendTo[0][0])
        return;
    for (int group = 0; group < 3; group++) {
        ZrSendToEntry entry{sendTo[group][0]->Text(), sendTo[group][1]->Text(),
                            sendTo[group][2]->Text(), sendTo[group][3]->Text()};
        host.SetSendTo(group, entry);
    }
    // Reads the entries back, so the edits show what the host has kept. As a plain load it raises
    // loading and does not mark the page as changed again.
    LoadSendTo(false);
}
