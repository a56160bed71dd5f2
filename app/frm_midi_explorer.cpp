// The main window's media explorer page: the views made on first use, the
// folder hand-over (0x8069, "/mx"), Enter and double-click in the views, the
// play and add commands into the play list, the favourites and drive menus
// and the detached explorer window.
#include "app/explorer_views.h"
#include "app/frm_midi.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "app/addable_paths.h"
#include "app/frm_midi_menus.h"
#include "app/list_columns.h"
#include "base/threads/posted_blocks.h"
#include "app/send_to.h"
#include "base/files/file_queries.h"
#include "base/files/zr_path.h"
#include "base/settings/settings_paths.h"
#include "base/settings/settings_records.h"
#include "base/shell/monitor_fit.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "gix/files/archive_paths.h"
#include "media/file_types.h"
#include "resources/string_ids.h"
#include "settings/config/cfg_lists.h"
#include "ui/application.h"
#include "ui/error_boxes.h"

namespace {

// A menu of a button shown again this soon after it opened only resets it.
constexpr DWORD ButtonMenuGuardMs = 500;
// A cap on the menu alone: with 40 favourites FillFavoritesMenu lists the first 32, and the other
// 8 are reached through the favourites window.
constexpr size_t MostFavoritesInMenu = 32;

// A text that is not found comes back as an empty string, because building a std::wstring from a
// null pointer is undefined.
std::wstring StringText(UINT id) {
    const wchar_t* text = ZrLoadStr(int(id));
    return text ? text : L"";
}

// The item shows the shell's small icon of the path.
void SetShellIcon(TMenuItem* item, const std::wstring& path) {
    // SHGFI_SYSICONINDEX fills in only an index into the system image list, so there is no icon
    // handle to destroy. When the call fails the item simply stays without a picture.
    SHFILEINFOW info = {};
    if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        item->SetImage(ZrSystemSmallImages(), info.iIcon);
}

// GetKeyState gives the state as of the message being handled, not that of the hardware now, so it
// fits the click or key that led here. The high bit means down, which makes the SHORT negative.
bool KeyDown(int key) {
    return GetKeyState(key) < 0;
}

// The extension of an item: its member's inside an archive, else its file's.
const wchar_t* ItemExt(const ZrFileName& path) {
    return path.member && path.member[0] ? path.GetMemberExt() : path.GetExt();
}

// A song that plays without the list: a plug-in knows its extension (or its
// member's), or a track of an audio CD; never a play list.
bool PlayableAlone(const ZrFileName& path) {
    // A null path is read as an empty one. The audio CD name may stand anywhere in the path and is
    // tested first, so a track counts as playable whatever its extension is.
    const wchar_t* full = path.full ? path.full : L"";
    if (wcsstr(full, ZrAudioCdName))
        return true;
    const wchar_t* ext = ItemExt(path);
    return !ZrIsPlayListExt(ext) && ZrIsSupportedExt(ext);
}

// The explorer views' Japanese texts in a face that has their glyphs until
// the list look gives them theirs; it lives as long as the program, since the
// views keep using it.
TFont& ExplorerFont() {
    // The font is built and named at the first call, not during static initialisation. All callers
    // share this one object, so a change to it would reach each view that was handed its address.
    static TFont font;
    static bool named = false;
    if (!named) {
        font.SetName(ZrJapaneseUiFace());
        named = true;
    }
    return font;
}

// The folder the explorer page opens when it is made without one: the one
// saved at the last close, else the program's.
std::wstring PageStartFolder(const ZrExplorerOptions& settings) {
    std::wstring target = settings.Path;
    if (target.empty()) {
        wchar_t program[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        // The program's file name is cut off: "C:\Player\app.exe" becomes "C:\Player". If the
        // module name could not be read there is no backslash to find, and the result is empty.
        target = program;
        const size_t cut = target.find_last_of(L'\\');
        target.resize(cut == std::wstring::npos ? 0 : cut);
    }
    return target;
}

}  // namespace

// Null until the page has been made, as the views come into being only on first use; callers have
// to test the result.
TZrFolderView* TFrmMIDI::ExplorerTree() const {
    return explorer ? &explorer->tree : nullptr;
}

TZrFileView* TFrmMIDI::ExplorerList() const {
    return explorer ? &explorer->list : nullptr;
}

// Null both while the page has not been made and while no detached window is open.
TZrFileView* TFrmMIDI::DetachedExplorerList() const {
    return explorer && explorer->detached ? &explorer->detached->List() : nullptr;
}

// The views are made here only if their page is the one in front. Otherwise they wait until
// ShowExplorerViews is called for another reason.
void TFrmMIDI::ShowStartPage() {
    if (PageCtrl.ActivePage() == tsFolderView)
        ShowExplorerViews(nullptr);
}

// Builds everything in a local object and hands it to the explorer member only after each Create
// has succeeded. On failure the member is untouched and the half-made views go with the local
// pointer. Moving the pointer does not move the object, so the addresses of v's members taken here
// stay good afterwards.
bool TFrmMIDI::CreateExplorerViews(const ZrExplorerOptions& settings) {
    auto views = std::make_unique<ZrExplorerViews>();
    ZrExplorerViews& v = *views;
    // A page not yet shown keeps the size it was made with, and the tree's
    // side panel would be cut to it: the page gets its place first (the views
    // are also made while another page is shown, for "/mx" at start).
    const RECT area = PageCtrl.DisplayRect();
    SetWindowPos(tsFolderView->Handle(), nullptr, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    const int formWidth = Width();
    // The saved width is kept only if it leaves more than a sliver of either side. In a form 900
    // wide, 31 to 870 are accepted; 20 or 880 become 300, a third of the form.
    int width = settings.Width;
    if (width <= 30 || width > formWidth - 30)
        width = formWidth / 3;
    TPanelArgs side;
    side.parent = tsFolderView;
    side.name = L"Panel1";
    side.align = alLeft;
    side.width = width;
    side.bevelOuter = bvNone;
    side.font = &uiFont;
    TPanelArgs bar;
    // Only the address of panel1 is taken here. The panel itself has to be created before the bar
    // that names it as parent, and the left-to-right evaluation of the || below sees to that.
    bar.parent = &v.panel1;
    bar.name = L"FavPanel";
    bar.align = alTop;
    bar.height = 22;
    bar.bevelOuter = bvNone;
    bar.visible = options.FavVisible != 0;
    bar.font = &uiFont;
    if (!v.panel1.Create(side) || !v.favPanel.Create(bar))
        return false;
    TPanel* favPanel = &v.favPanel;
    // The handler captures the pointer by value, since the local reference v ends with this
    // function while the panel lives on.
    favPanel->OnMouseDown = [this, favPanel](TMouseButton button, int x, int y) {
        mDwn(favPanel, button, x, y);
    };
    // Drive at the left, the favourites with their caption beside it, close
    // at the right edge; PlaceFavPanel sizes them.
    const struct {
        TSpeedButton* button;
        const wchar_t* name;
        const wchar_t* caption;
        const wchar_t* hint;
    } buttons[] = {
        {&v.sbDrv, L"sbDrv", L"", L"Drive(Shift+D)"},
        {&v.sbFav, L"sbFav", L"\u304A\u6C17\u306B\u5165\u308A",
         L"\u304A\u6C17\u306B\u5165\u308A(Shift+F)"},
        {&v.sbFavClose, L"sbFavClose", L"", L"\u9589\u3058\u308B"},  // 閉じる
    };
    for (const auto& b : buttons) {
        TSpeedButtonArgs args;
        args.parent = &v.favPanel;
        args.name = b.name;
        args.text = b.caption;
        args.font = &uiFont;
        if (!b.button->Create(args))
            return false;
        b.button->SetHint(b.hint);
        // The table is a local array that is gone when a click arrives, so the handler captures a
        // copy of the button's address instead of the loop's reference.
        TSpeedButton* button = b.button;
        button->OnClick = [this, button] { FavDriveClick(button); };
    }
    TTreeViewArgs treeArgs;
    treeArgs.parent = &v.panel1;
    treeArgs.name = L"FolderView";
    treeArgs.align = alClient;
    treeArgs.font = &ExplorerFont();
    TSplitterArgs splitter;
    splitter.parent = tsFolderView;
    splitter.name = L"SplitterH";
    splitter.control = &v.panel1;
    splitter.minSize = 32;
    TWindowArgs listArgs;
    listArgs.parent = tsFolderView;
    listArgs.name = L"FileView";
    listArgs.align = alClient;
    listArgs.font = &ExplorerFont();
    if (!v.tree.Create(treeArgs) || !v.splitterH.Create(splitter) || !v.list.Create(listArgs))
        return false;
    // The focused member remembers the last view entered. The commands go by it instead of the
    // live keyboard focus, so they still know their view while a menu is open. These handlers
    // reach the views through explorer, which is set further down.
    v.tree.OnEnter = [this] { explorer->focused = &explorer->tree; };
    v.list.OnEnter = [this] { explorer->focused = &explorer->list; };
    v.list.OnKeyDown = [this](WORD key) { return ViewKeyPress(&explorer->list, key); };
    v.list.OnDblClick = [this](int row) { ViewDblClick(&explorer->list, row); };
    // The settings record follows the tree and the list as the user leaves
    // them: a return to the page and an option changed show them again.
    v.list.OnUserSort = [this] { KeepExplorerPlace(); };
    // The tree already has a handler of its own, which is wrapped and not replaced. It is moved
    // into the lambda and runs first, then the new folder goes into the settings record. Assigning
    // a plain handler here would lose the tree's own reaction to a change.
    v.tree.OnChange = [this, listNode = std::move(v.tree.OnChange)](HTREEITEM node) {
        listNode(node);
        KeepExplorerPlace();
    };
    // Alt+double-click on a folder shows its properties.
    v.tree.OnDblClick = [this](HTREEITEM node) {
        if (!node || !KeyDown(VK_MENU))
            return;
        // ExplorerItemPath chooses its source by the focused member, so the tree has to be marked
        // before the path is asked for.
        explorer->focused = &explorer->tree;
        ShowFileProperties(ExplorerItemPath());
    };
    // The saved widths and order need the list's window, so this cannot come before the Create
    // calls above.
    ZrApplyListColumns(v.list.Handle(), settings.ColWidth, settings.MxColOrder);
    v.tree.SetFileView(&v.list);
    // The close button stays at the bar's right edge when the tree is widened.
    v.splitterH.OnMoved = [this](int) { PlaceFavPanel(); };
    // From here on the handlers and the calls below find the views. ApplyListLook,
    // ApplyExplorerIcons and SetExplorerPopupMenu skip the views while explorer is null, so
    // running them any earlier would leave the views without their look, icons and menu.
    explorer = std::move(views);
    SetFavoritesBarGlyphs();
    PlaceFavPanel();
    ApplyListLook();
    ApplyExplorerIcons();
    SetExplorerPopupMenu(menus ? &menus->pmFolView : nullptr);
    tsFolderView->Realign();
    return true;
}

// Makes the views if needed, applies the stored options, brings the page to the front and then
// posts the folder to the main window instead of opening it here; OnOpenFolder does the rest. A
// null or empty folder means the one PageStartFolder chooses. While the tree is busy the whole
// request is dropped.
void TFrmMIDI::ShowExplorerViews(const wchar_t* folder) {
    if (explorer && explorer->tree.IsBusy())
        return;
    if (!tsFolderView)
        return;
    ZrExplorerOptions settings;
    settings.LoadSave(true);
    if (!explorer && !CreateExplorerViews(settings)) {
        explorer.reset();
        return;
    }
    ApplyExplorerOptions(settings);
    PageCtrl.SetActivePage(tsFolderView);
    const std::wstring target =
        folder && folder[0] ? std::wstring(folder) : PageStartFolder(settings);
    // One more than the length, for the closing zero: "D:\mx" has 5 characters and needs room for
    // 6.
    const size_t chars = target.size() + 1;
    auto* block = static_cast<wchar_t*>(ZrNewPostedBlock(chars * sizeof(wchar_t)));
    if (!block)
        return;
    wmemcpy(block, target.c_str(), chars);
    // A posted message is handled after this function has returned, so the path travels in a block
    // of its own. Once the post succeeds the block belongs to OnOpenFolder; if it fails nobody
    // will receive it and it has to be dropped here. The WPARAM carries the folder watch setting.
    if (!PostMessageW(Handle(), ZrMsgOpenFolder, settings.DirWatch ? 1 : 0,
                      reinterpret_cast<LPARAM>(block)))
        ZrDropPostedBlock(block);
}

// Expects explorer to exist, since it is dereferenced without a test. The folder watch is not set
// here: OnOpenFolder and SetExplorerSettings do that on the trees themselves.
void TFrmMIDI::ApplyExplorerOptions(const ZrExplorerOptions& settings) {
    // The detached window's view is a null entry when that window is not open, and the loop steps
    // over it. The loop over the trees works the same way.
    for (TZrFileView* list :
         {&explorer->list, explorer->detached ? &explorer->detached->List() : nullptr}) {
        if (!list)
            continue;
        list->SetReadTitleMode(uint32_t(settings.ReadTitle));
        list->SetArchiveSearch(uint32_t(settings.SearchInArchive));
        list->SetMultiSongList(settings.SearchMultiSong != 0);
        list->SetSearchSubFolder(settings.SearchInSubFolder != 0);
        list->SetRowSelect(settings.RowSelect != 0);
        list->SetAutoColumnWidth(settings.AutoColumnWidth != 0);
        list->SetSortColumn(settings.Sort);
    }
    for (TZrFolderView* tree :
         {&explorer->tree, explorer->detached ? &explorer->detached->Tree() : nullptr}) {
        if (!tree)
            continue;
        tree->SetShowArchiveAsFolder(settings.ShowArchiveAsFolder != 0);
        tree->SetMultiSongAsFolder(settings.MultiSongAsFolder != 0);
    }
}

// Gives one face, size and set of colours to the play list and to whichever explorer windows
// exist. It has to be called again after a window is added, as FavoritesWindow and
// ShowDetachedExplorer do, because a window not yet stored in explorer is not reached.
void TFrmMIDI::ApplyListLook() {
    // Without a face of its own the list keeps the one it shows, at the size
    // set. The window's font it was made with is the info panel's, which is
    // not the list's: until the list has one of its own it shows the face of
    // the explorer's views.
    std::wstring faceName = options.MxFont;
    if (faceName.empty() && view.Font() && view.Font() != &uiFont)
        faceName = view.Font()->Name();
    if (faceName.empty())
        faceName = ExplorerFont().Name();
    // Points into faceName, so that string must not be changed before the last SetFont below.
    const wchar_t* face = faceName.c_str();
    const int size = options.MxFontSize;
    const TColor text = options.MxFontColor, back = options.MxBackColor;
    const TColor selectedText = options.MxSelColor, selectedBack = options.MxSelBkColor;
    // The play list is independent of the explorer page and gets its look even when that page was
    // never made; hence the test for explorer comes only after this.
    if (view.Handle())
        view.SetListStyle(face, size, text, back, selectedText, selectedBack);
    if (!explorer)
        return;
    explorer->tree.SetFont(face, size, text, back, selectedText, selectedBack);
    explorer->list.SetFont(face, size, text, back, selectedText, selectedBack);
    if (explorer->frmFav)
        explorer->frmFav->SetFont(face, size, text, back, selectedText, selectedBack);
    if (explorer->detached) {
        explorer->detached->Tree().SetFont(face, size, text, back, selectedText, selectedBack);
        explorer->detached->List().SetFont(face, size, text, back, selectedText, selectedBack);
    }
}

void TFrmMIDI::ApplyExplorerIcons() {
    if (!explorer)
        return;
    explorer->list.SetIconImageList(iconList.Handle());
    if (explorer->detached)
        explorer->detached->List().SetIconImageList(iconList.Handle());
}

// With the views in place the tree opens the folder directly. Without them, or without a folder,
// the call goes through ShowExplorerViews, which makes the views and posts the folder.
void TFrmMIDI::ShowExplorerFolder(const wchar_t* folder) {
    if (explorer && folder && folder[0]) {
        explorer->tree.OpenPath(folder, false);
        PageCtrl.SetActivePage(tsFolderView);
        return;
    }
    ShowExplorerViews(folder);
}

// The receiving end of the message ShowExplorerViews posts. Taking the block comes before any read
// of it, and from then on it is owned here and must be freed, even if the views were destroyed
// while the message was waiting.
void TFrmMIDI::OnOpenFolder(WPARAM watch, LPARAM lParam) {
    auto* block = reinterpret_cast<wchar_t*>(lParam);
    if (!ZrTakePostedBlock(block))
        return;  // not a block of ours: never read
    if (explorer) {
        // This text stands in the title bar while the folder is opened; UpdateTitle puts the usual
        // title back afterwards.
        SetWindowTextW(Handle(), StringText(IDS_INITIALIZING_EXPLORER).c_str());
        explorer->tree.SetFileView(&explorer->list);
        explorer->tree.OpenPath(block, false);
        explorer->tree.SetDirWatch(watch != 0);
        UpdateTitle();
    }
    ZrFreePostedBlock(block);
}

// If the favourites window was never made in this run, its list was never loaded and the file is
// left as it is. Writing in that case would have nothing true to write.
void TFrmMIDI::SaveFavorites() {
    if (!explorer || !explorer->frmFav)
        return;
    // A file that could not be read stays while the list holds nothing.
    if (explorer->favoritesKept && explorer->frmFav->List().Count() == 0)
        return;
    wchar_t file[MAX_PATH] = {};
    ZrGetFavoritesFile(file, sizeof(file), false);
    if (file[0])
        explorer->frmFav->List().SaveFile(file);
}

void TFrmMIDI::SaveExplorerSettings() {
    if (!explorer)
        return;
    // The detached window saves its own place as it is deleted. Closing it before the record is
    // loaded keeps an older copy read here from being written over what it saved.
    CloseDetachedExplorer();
    ZrExplorerOptions settings;
    settings.LoadSave(true);  // the other values are written back unchanged
    // A folder still being opened is the one asked for.
    const std::wstring path = explorer->tree.GetTargetPath();
    ZrStrCpy(settings.Path, path.c_str(), sizeof(settings.Path));
    settings.Width = explorer->panel1.Width();
    settings.Sort = explorer->list.SortValue();
    ZrReadListColumns(explorer->list.Handle(), settings.ColWidth, sizeof(settings.ColWidth),
                      settings.MxColOrder, sizeof(settings.MxColOrder));
    settings.LoadSave(false);
}

// Runs after each change of folder or sort order. The record is loaded, altered in two fields and
// written back whole, so options changed elsewhere in between are not lost.
void TFrmMIDI::KeepExplorerPlace() {
    // While the views are made or the tree is filled again the selection is
    // not the user's.
    if (!explorer || explorer->tree.IsBusy())
        return;
    const std::wstring path = explorer->tree.GetTargetPath();
    ZrExplorerOptions settings;
    settings.LoadSave(true);  // the other values are written back unchanged
    // With no folder to name, the one stored earlier stays, but the sort order is still saved.
    if (!path.empty())
        ZrStrCpy(settings.Path, path.c_str(), sizeof(settings.Path));
    settings.Sort = explorer->list.SortValue();
    settings.LoadSave(false);
}

// Falls back to the page's list for whatever else is focused, even the detached window's tree. So
// callers that need to know whether the user is really in the list compare the focused member with
// this result. Expects explorer to exist.
TZrFileView* TFrmMIDI::ActiveExplorerList() const {
    if (explorer->detached && explorer->focused == &explorer->detached->List())
        return &explorer->detached->List();
    return &explorer->list;
}

// Either view of the detached window leads to that window's tree; the page's views and the
// favourites lead to the page's tree. Expects explorer to exist.
TZrFolderView* TFrmMIDI::ActiveExplorerTree() const {
    if (explorer->detached && (explorer->focused == &explorer->detached->List() ||
                               explorer->focused == &explorer->detached->Tree()))
        return &explorer->detached->Tree();
    return &explorer->tree;
}

// Returns true only for Enter, which is then used up; for other keys it just marks the view.
// Ctrl+Shift starts a new play list, Ctrl adds and plays, Shift only adds, and Enter alone follows
// the double-click option.
bool TFrmMIDI::ViewKeyPress(TZrFileView* list, WORD key) {
    if (!explorer)
        return false;
    explorer->focused = list;
    if (key != VK_RETURN)
        return false;
    // Both modifiers together have to be tested before either alone, or Ctrl+Shift would be taken
    // for plain Ctrl.
    const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    if (ctrl && shift)
        piAddToListClk(ExplorerAddNew);
    else if (ctrl)
        piAddToListClk(ExplorerAddAndPlay);
    else if (shift)
        piAddToListClk(ExplorerAddToList);
    else if (options.OnDblClickSinglePlay)
        piSinglePlayClk();
    else
        piAddToListClk(ExplorerAddAndPlay);
    return true;
}

// A double-click outside the rows is ignored. Otherwise Alt asks for the properties, then the list
// may enter the item, and only if it does not is the item played or added.
void TFrmMIDI::ViewDblClick(TZrFileView* list, int row) {
    if (!explorer || row < 0 || row >= list->ItemCount())
        return;
    explorer->focused = list;
    if (KeyDown(VK_MENU)) {
        ShowFileProperties(ExplorerItemPath());
        return;
    }
    // True means that the double-click has been spent on entering the item, so nothing is played
    // or added.
    if (list->EnterSelected())
        return;
    if (options.OnDblClickSinglePlay)
        piSinglePlayClk();
    else
        piAddToListClk(ExplorerAddAndPlay);
}

// One song that can play alone is opened straight away, one play list is handed to piAddToListClk,
// and anything else, such as several files or a folder, is added to the list with its first entry
// passed to OnFirstAdd. Nothing happens while the control is busy.
void TFrmMIDI::piSinglePlayClk() {
    if (!explorer || control.IsBusy())
        return;
    ZrFileNameList paths;
    // The count is tested first, so an empty selection ends here without reaching
    // ZrCheckAddablePaths.
    if (ActiveExplorerList()->GetSelectedPaths(paths) == 0 || !ZrCheckAddablePaths(paths))
        return;
    if (paths.items.count == 1 && PlayableAlone(*paths.Get(0))) {
        // A request that comes too soon after another open is dropped. The return below stands
        // outside this test, so the song is not added to the play list instead.
        if (!control.OpenedWithin(ZrPlayRequestGuardMs))
            OpenEntry(*paths.Get(0), true, true, true);
        return;
    }
    // A play list does not play alone: its entries are added and played.
    if (paths.items.count == 1 && ZrIsPlayListExt(ItemExt(*paths.Get(0)))) {
        piAddToListClk(ExplorerAddAndPlay);
        return;
    }
    // The handler is set just for this one AddFiles call and cleared straight after; left in
    // place, it would still be there for a later add that is not meant to play.
    playList.OnFirstAdd = [this](const ZrFileName& entry) { OnFirstAdd(entry); };
    playList.AddFiles(paths, false);
    playList.OnFirstAdd = nullptr;
}

// Gathers the paths from the focused view (the tree's folder, the chosen favourite or the list's
// selection), then opens a single play list or adds the files. Only a selection from the list goes
// through ZrCheckAddablePaths.
void TFrmMIDI::piAddToListClk(ZrExplorerAdd how) {
    if (!explorer || control.IsBusy())
        return;
    ZrFileNameList paths;
    TZrFolderView* tree = ActiveExplorerTree();
    TZrFavView* favorites = explorer->frmFav ? &explorer->frmFav->List() : nullptr;
    // The comparison is with the tree of the window the user is in, so a folder in the detached
    // window's tree is added from there and not from the page.
    if (explorer->focused == tree) {
        const std::wstring folder = tree->GetCurrentPath();
        if (!folder.empty())
            paths.AddPath(folder.c_str());
    } else if (favorites && explorer->focused == favorites) {
        const ZrFileName folder = favorites->GetPath(favorites->SelectedIndex());
        if (folder.full && folder.full[0])
            paths.Add(folder);
    } else if (ActiveExplorerList()->GetSelectedPaths(paths) > 0 && !ZrCheckAddablePaths(paths)) {
        // Reached only when something was selected and the check refused it. An empty selection
        // passes this branch and ends at the count test below.
        return;
    }
    if (paths.items.count == 0)
        return;
    // The current list is closed only once there is something to put in its place, so a command
    // without a selection leaves it alone. A false result abandons the command before anything is
    // added.
    if (how == ExplorerAddNew && !CloseListCommand(true))
        return;
    const ZrFileName& first = *paths.Get(0);
    // A play list, in a folder or inside an archive, brings its entries.
    const bool listFile = paths.items.count == 1 && ZrIsPlayListExt(ItemExt(first));
    // Songs added to play right after an open are added without playing:
    // the request is the rest of the click that opened one.
    const bool play =
        how != ExplorerAddToList && (listFile || !control.OpenedWithin(ZrPlayRequestGuardMs));
    // Adding to the list never asks for play. With the other two commands a play list asks for it
    // even just after an open, while songs chosen within the guard time are added silently.
    if (listFile) {
        OpenPlayList(first, how != ExplorerAddNew, play, false);
    } else {
        if (play)
            playList.OnFirstAdd = [this](const ZrFileName& entry) { OnFirstAdd(entry); };
        playList.AddFiles(paths, false);
        playList.OnFirstAdd = nullptr;
    }
    // Cleared after each of the three add commands, including the one that does not play. The
    // option and the running control's own setting are changed together so that they agree, and
    // the previous and next buttons are refreshed after that.
    options.SinglePlay = 0;
    control.settings.singlePlay = false;
    UpdatePrevNext();
}

// Makes the window and loads the file at the first call, then returns the same window. Null means
// there are no explorer views or the window could not be created; an unreadable file still gives a
// window, with its list left for SaveFavorites to judge.
TFrmFav* TFrmMIDI::FavoritesWindow() {
    if (!explorer)
        return nullptr;
    if (!explorer->frmFav) {
        auto window = std::make_unique<TFrmFav>();
        if (!window->Create(this))
            return nullptr;
        wchar_t file[MAX_PATH] = {};
        ZrGetFavoritesFile(file, sizeof(file), true);
        const bool read = window->List().LoadFile(file);
        window->List().SetFolderView(&explorer->tree);
        // Looks up explorer->frmFav only when it runs, and that is set further down; the window is
        // not shown before then.
        window->List().OnEnter = [this] { explorer->focused = &explorer->frmFav->List(); };
        // Alt+double-click shows a favourite's properties, as on the other
        // views; a plain one opens it in the tree.
        TZrFavView* favorites = &window->List();
        // The list's existing handler is copied into the lambda before the new one is assigned, so
        // a plain double-click still reaches it.
        favorites->OnDblClick = [this, favorites, open = favorites->OnDblClick](int row) {
            explorer->focused = favorites;
            if (KeyDown(VK_MENU)) {
                ShowFileProperties(ExplorerItemPath());
                return;
            }
            if (open)
                open(row);
        };
        window->OnShortCut = [this](TShortCut key) { return ExplorerShortCut(key); };
        window->List().popupMenu = explorer->popupMenu;
        // Below the favourites button.
        RECT button = {};
        GetWindowRect(explorer->sbFav.Handle(), &button);
        int left = button.left, top = button.bottom;
        int width = window->Width(), height = window->Height();
        ZrFitToMonitor(left, top, width, height);
        window->SetBounds(left, top, width, height);
        // The window has to be stored before ApplyListLook, which reaches it through explorer. It
        // is also stored before the message box below: a box handles messages while it is open,
        // and a call arriving then finds this window instead of making a second one.
        explorer->frmFav = std::move(window);
        ApplyListLook();
        // A file there that could not be read is kept; the empty list says why.
        explorer->favoritesKept = !read;
        if (!read) {
            std::wstring text = StringText(IDS_FAVORITES_UNREADABLE);
            // The marker is replaced by hand and not through a format function, so a percent sign
            // in the file's path stays plain text. A translated text without the marker is shown
            // as it is.
            const size_t at = text.find(L"%s");
            if (at != std::wstring::npos)
                text.replace(at, 2, file);
            Application.MessageBox(text.c_str(), L"Orvane Player", MB_OK | MB_ICONWARNING);
        }
    }
    return explorer->frmFav.get();
}

// Rebuilds the menu from the list each time. This may create the favourites window without showing
// it, because the list lives there. Without that window the menu stays empty.
void TFrmMIDI::FillFavoritesMenu(TMenuItem* menu) {
    if (!menu)
        return;
    menu->Clear();
    TFrmFav* window = FavoritesWindow();
    if (!window)
        return;
    TZrFavView& list = window->List();
    for (int i = 0; i < list.Count() && size_t(i) < MostFavoritesInMenu; ++i) {
        const TZrFavView::Entry& entry = list.At(i);
        // A copy, because the entry belongs to a list that may change before the item is clicked.
        const std::wstring path = entry.path;
        TMenuItem* item =
            menu->Add(entry.name.empty() ? path : entry.name, [this, path](TMenuItem*) {
                // The test is made at the time of the click, since the views may be gone while the
                // menu's items still exist.
                if (explorer)
                    explorer->tree.OpenPath(path.c_str(), true);
            });
        item->SetImage(ZrSystemSmallImages(), entry.icon);
    }
    list.modified = false;
    menu->Add(L"-");
    menu->Add(StringText(IDS_MENU_ORGANIZE_FAVORITES),
              [this](TMenuItem*) { ShowFavoritesWindow(); });
}

void TFrmMIDI::ShowFavoritesWindow() {
    TFrmFav* window = FavoritesWindow();
    if (!window || window->Visible())
        return;
    // The place is fitted again at each showing, as the monitors may have changed since the window
    // was last placed. A window already visible is left where the user has it.
    RECT place = window->BoundsRect();
    int left = place.left, top = place.top;
    int width = place.right - place.left, height = place.bottom - place.top;
    ZrFitToMonitor(left, top, width, height);
    window->SetBounds(left, top, width, height);
    window->Show();
}

void TFrmMIDI::FillDriveMenu(TMenuItem* menu) {
    if (!menu)
        return;
    menu->Clear();
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 stands for A:, bit 1 for B: and so on, so a mask of binary 1100 lists C: and D:.
        if (!(drives & (1u << letter)))
            continue;
        const wchar_t root[4] = {wchar_t(L'A' + letter), L':', L'\\', 0};
        SHFILEINFOW info = {};
        // The root itself, such as "C:\", is the caption unless the shell gives a display name
        // that is not empty.
        std::wstring caption = root;
        if (SHGetFileInfoW(root, 0, &info, sizeof(info), SHGFI_DISPLAYNAME) &&
            info.szDisplayName[0])
            caption = info.szDisplayName;
        const std::wstring path = root;
        TMenuItem* item = menu->Add(caption, [this, path](TMenuItem*) {
            if (explorer)
                explorer->tree.OpenPath(path.c_str(), true);
        });
        SetShellIcon(item, path);
    }
}

// The close button only turns the bar off. The other two fill their menu afresh at each click, so
// it shows the drives and favourites of that moment.
void TFrmMIDI::FavDriveClick(TSpeedButton* button) {
    if (!explorer || PageCtrl.ActivePage() != tsFolderView)
        return;
    if (button == &explorer->sbFavClose) {
        options.FavVisible = 0;
        ShowFavoritesBar();
        return;
    }
    const bool favorites = button == &explorer->sbFav;
    // A reference, so the time noted at the end goes to the menu that was opened; each of the two
    // menus keeps its own.
    DWORD& shown = favorites ? explorer->favMenuShown : explorer->driveMenuShown;
    const DWORD now = GetTickCount();
    // Zero means not shown yet. The unsigned subtraction holds when the tick count wraps: shown
    // 100 ms before the wrap and clicked 100 ms after it gives 200, still inside the guard.
    if (shown && now - shown < ButtonMenuGuardMs)
        return;  // the click that closed the menu
    TPopupMenu& menu = favorites ? explorer->favMenu : explorer->driveMenu;
    if (favorites)
        FillFavoritesMenu(&menu);
    else
        FillDriveMenu(&menu);
    RECT at = {};
    // With the bar hidden its buttons have no visible place, so the menu opens at the top left
    // corner of the tree instead of below a button.
    GetWindowRect(explorer->favPanel.Visible() ? button->Handle() : explorer->tree.Handle(), &at);
    menu.Popup(at.left, explorer->favPanel.Visible() ? at.bottom : at.top, this);
    // The time is taken after Popup has returned, so the guard counts from there and not from the
    // click that asked for the menu.
    shown = GetTickCount();
}

void TFrmMIDI::AddFavorite() {
    if (!explorer || control.IsBusy())
        return;
    std::wstring path;
    // The list's item is taken only if that list is focused and has a selection; in other cases
    // the folder shown in the page's tree is the one added.
    if (explorer->focused == &explorer->list && explorer->list.NextSelected(-1) >= 0) {
        const ZrFileName selected = explorer->list.GetSelectedPath();
        path = selected.full ? selected.full : L"";
    } else {
        path = explorer->tree.GetCurrentPath();
    }
    TFrmFav* window = FavoritesWindow();
    if (path.empty() || !window)
        return;
    // A path already among the favourites is only selected there; the
    // window comes up for a new one.
    const int before = window->List().Count();
    window->List().AddFavorite(path.c_str(), L"", true);
    if (window->List().Count() > before)
        window->Show();
}

// An open window is only brought to the front. Otherwise the page's views are made first if
// needed, because the new window is built on the page's tree and copies its list's columns, and
// then the window is linked with the page.
void TFrmMIDI::ShowDetachedExplorer() {
    if (explorer && explorer->detached) {
        if (!IsWindowVisible(Handle())) {
            explorer->detached->Hide();
        }
        explorer->detached->Show();
        SetForegroundWindow(explorer->detached->Handle());
        return;
    }
    // Its first open, with no folder of its own remembered, shows the page's
    // folder: the one the page shows, or the one it opens when made just now.
    std::wstring pageFolder;
    if (explorer) {
        pageFolder = explorer->tree.GetTargetPath();
    } else {
        // This call only posts the folder, so the tree has not opened it yet when the next lines
        // run. That is why the folder is worked out again from the settings and not asked of the
        // tree.
        ShowExplorerViews(nullptr);
        ZrExplorerOptions settings;
        settings.LoadSave(true);
        pageFolder = PageStartFolder(settings);
    }
    if (!explorer)
        return;
    // Held by a plain pointer because the window can end in two ways: CloseDetachedExplorer
    // deletes it, or it is freed by itself and reports that through OnFreed. Until Create succeeds
    // it is not stored, so a failure deletes it here.
    auto* window = new TFrmMIDIExplore(&explorer->tree);
    if (!window->Create(pageFolder)) {
        delete window;
        return;
    }
    explorer->detached = window;
    explorer->list.SetSecondList(&window->List());
    // Clears both places that point at the window or its list, so that the tests of
    // explorer->detached elsewhere see that it is gone.
    window->OnFreed = [this] {
        if (explorer) {
            explorer->detached = nullptr;
            explorer->list.SetSecondList(nullptr);
        }
    };
    TZrFileView* list = &window->List();
    list->OnKeyDown = [this, list](WORD key) { return ViewKeyPress(list, key); };
    list->OnDblClick = [this, list](int row) { ViewDblClick(list, row); };
    list->OnEnter = [this, list] { explorer->focused = list; };
    window->Tree().OnEnter = [this, window] { explorer->focused = &window->Tree(); };
    window->OnShortCut = [this](TShortCut key) { return ExplorerShortCut(key); };
    window->Tree().popupMenu = explorer->popupMenu;
    list->popupMenu = explorer->popupMenu;
    // The page's Japanese face, kept by a look without a face of its own.
    window->Tree().SetFont(&ExplorerFont());
    list->SetFont(&ExplorerFont());
    ApplyListLook();
    ApplyExplorerIcons();
    // The columns are copied while the window is still hidden, so it first appears with the page's
    // widths and order.
    for (int column = 0; column < explorer->list.ColumnCount(); ++column)
        window->List().SetColumnWidth(column, explorer->list.ColumnWidth(column));
    window->List().SetColumnOrder(explorer->list.ColumnOrder());
    window->Show();
}

void TFrmMIDI::SetExplorerPopupMenu(TPopupMenu* menu) {
    if (!explorer)
        return;
    // Kept besides being handed out, because the favourites and detached windows may be made later
    // and take their menu from here. A null menu removes it from all the views.
    explorer->popupMenu = menu;
    explorer->tree.popupMenu = menu;
    explorer->list.popupMenu = menu;
    if (explorer->frmFav)
        explorer->frmFav->List().popupMenu = menu;
    if (explorer->detached) {
        explorer->detached->Tree().popupMenu = menu;
        explorer->detached->List().popupMenu = menu;
    }
}

// Tells the menu what is focused and how much is selected there. With no views or no focused view
// the state stays at its defaults. The tree and the favourites report 0 or 1, the list its real
// count.
TFrmMIDI::ZrExplorerPopupState TFrmMIDI::ExplorerPopupState() const {
    ZrExplorerPopupState state;
    if (!explorer || !explorer->focused)
        return state;
    TZrFavView* favorites = explorer->frmFav ? &explorer->frmFav->List() : nullptr;
    if (explorer->focused == ActiveExplorerTree()) {
        state.component = ZrExplorerPopupState::Tree;
        state.selected = ActiveExplorerTree()->Selected() ? 1 : 0;
    } else if (favorites && explorer->focused == favorites) {
        state.component = ZrExplorerPopupState::Favorites;
        state.selected = favorites->SelectedIndex() >= 0 ? 1 : 0;
    } else {
        TZrFileView* list = ActiveExplorerList();
        state.component = ZrExplorerPopupState::List;
        state.selected = list->SelCount();
        const int row = list->NextSelected(-1);
        // The three single flags describe one item, so they keep their defaults when two or more
        // rows are selected.
        if (state.selected == 1 && row >= 0 && row < list->ItemCount()) {
            const ZrFVItem& item = list->Item(row);
            const ZrFileName path = list->GetPath(row);
            state.singlePlayList = ZrIsPlayListExt(ItemExt(path)) != 0;
            // A play list that can be entered counts as a play list and not as a folder. Likewise,
            // an item that can be entered is not offered for playing alone, even if its extension
            // is a supported one.
            state.singleFolder = item.enterable && !state.singlePlayList;
            state.singlePlayable = !item.enterable && PlayableAlone(path);
        }
    }
    return state;
}

// Reads the stored record and not the live views, so a panel width or column order changed since
// the last save is not in it.
void TFrmMIDI::GetExplorerSettings(ZrExplorerOptions* settings) const {
    settings->LoadSave(true);
}

// Saves first and then applies, so the options also hold when the views do not exist yet;
// ShowExplorerViews loads them later. The watch setting has to be passed to each tree here,
// because ApplyExplorerOptions leaves it out.
void TFrmMIDI::SetExplorerSettings(const ZrExplorerOptions& settings) {
    ZrExplorerOptions stored = settings;
    stored.LoadSave(false);
    if (!explorer)
        return;
    ApplyExplorerOptions(stored);
    explorer->tree.SetDirWatch(stored.DirWatch != 0);
    if (explorer->detached)
        explorer->detached->Tree().SetDirWatch(stored.DirWatch != 0);
}

// Each tree shows drives of its own, so the detached window's tree has to hear of a device change
// as well as the page's.
void TFrmMIDI::ExplorerDeviceChange(WPARAM event, LPARAM data) {
    if (!explorer)
        return;
    explorer->tree.OnDeviceChange(event, data);
    if (explorer->detached)
        explorer->detached->Tree().OnDeviceChange(event, data);
}

void TFrmMIDI::RefreshExplorers() {
    if (!explorer)
        return;
    explorer->tree.Rebuild();
    if (explorer->detached)
        explorer->detached->Tree().Rebuild();
}

// Searches the list if it is the focused view, otherwise the tree, and does not go on from one to
// the other. The keyboard focus moves only on a hit, so a failed search leaves the user where they
// were.
bool TFrmMIDI::FindInExplorer(const wchar_t* text) {
    if (!explorer)
        return false;
    TZrFileView* list = ActiveExplorerList();
    if (explorer->focused == list) {
        if (!list->FindNext(text))
            return false;
        list->SetFocus();
        return true;
    }
    TZrFolderView* tree = ActiveExplorerTree();
    if (!tree->FindNext(text))
        return false;
    tree->SetFocus();
    return true;
}

void TFrmMIDI::ShowFavoritesBar() {
    if (!explorer)
        return;
    explorer->favPanel.SetVisible(options.FavVisible != 0);
    // Hiding the bar frees its strip at the top of the panel; laying the panel out again lets the
    // tree take that room, or give it back.
    explorer->panel1.Realign();
}

// Expects explorer to exist. The page's list lets go of the detached list before that list is
// destroyed, so it is not left pointing at it. Clearing the pointer afterwards does no harm if
// OnFreed has already done so.
void TFrmMIDI::CloseDetachedExplorer() {
    if (!explorer->detached)
        return;
    explorer->list.SetSecondList(nullptr);
    delete explorer->detached;  // saves its own place and folder
    explorer->detached = nullptr;
}

// Runs the popup menu's command for a key without the menu being open. It returns false, leaving
// the key to others, unless one of the explorer's views has the keyboard focus and the menu has an
// item for that key.
bool TFrmMIDI::ExplorerShortCut(TShortCut key) {
    // While a song opens the menu is away from the views, its keys too.
    if (!menus || !explorer || explorerMenuHeld)
        return false;
    const HWND focus = GetFocus();
    TWindow* views[] = {&explorer->tree, &explorer->list,
                        explorer->frmFav ? &explorer->frmFav->List() : nullptr,
                        explorer->detached ? &explorer->detached->Tree() : nullptr,
                        explorer->detached ? &explorer->detached->List() : nullptr};
    TWindow* focused = nullptr;
    for (TWindow* view : views) {
        // IsChild lets a child window, such as an edit field inside a view, count as the view
        // itself. Views that do not exist are null entries and are passed over.
        if (view && view->Handle() && focus &&
            (focus == view->Handle() || IsChild(view->Handle(), focus)))
            focused = view;
    }
    if (!focused)
        return false;
    // The items the menu offers for this view, as it would show them.
    explorer->focused = focused;
    pmFolViewPopup();
    TMenuItem* item = menus->pmFolView.FindShortCut(key);
    if (!item)
        return false;
    item->Click();
    return true;
}

// Sets up the popup menu's items from ExplorerPopupState, both when the menu is to be shown and
// when ExplorerShortCut looks up a key. It must therefore stay free of anything that needs the
// menu on screen.
void TFrmMIDI::pmFolViewPopup() {
    ZrFrmMenus* all = menus.get();
    if (!all)
        return;
    const ZrExplorerPopupState state = ExplorerPopupState();
    const bool list = state.component == ZrExplorerPopupState::List;
    const bool something = state.selected > 0;
    // A name that is not in the menu is passed over without notice, so renaming an item there also
    // means changing the name here.
    auto show = [all](const wchar_t* name, bool visible) {
        if (TMenuItem* item = all->pmFolView.Find(name))
            item->SetVisible(visible);
    };
    show(L"piSinglePlay", list && state.singlePlayable);
    // Offered for exactly one selected item that is not a song playing alone, such as a folder in
    // the tree or a play list in the list.
    show(L"piAddFav", state.selected == 1 && !state.singlePlayable);
    for (const wchar_t* name : {L"piAddAndPlay", L"piAddToList", L"piAddNew", L"n46"})
        show(name, something);
    const wchar_t* sendItems[] = {L"piSdTo1", L"piSdTo2", L"piSdTo3"};
    for (int index = 0; index < 3; ++index) {
        // The caption with its access key is the send-to program's own.
        const ZrSendToProgram& program = GetSendToProgram(index);
        if (TMenuItem* item = all->pmFolView.Find(sendItems[index]))
            item->SetVisible(!program.name.empty());
    }
    // The default item follows the option that ViewDblClick and a plain Enter obey, so the menu
    // marks what a double-click will do.
    const bool single = options.OnDblClickSinglePlay != 0;
    if (TMenuItem* item = all->pmFolView.Find(L"piSinglePlay"))
        item->SetDefault(single);
    if (TMenuItem* item = all->pmFolView.Find(L"piAddAndPlay"))
        item->SetDefault(!single);
    if (TMenuItem* item = all->pmFolView.Find(L"piAddNew"))
        item->SetCaption(
            StringText(list && state.singlePlayList ? IDS_OPEN_AS_NEW : IDS_ADD_AS_NEW));
}

namespace {

// The settings menu's choices: a radio item's value or a toggle's field.
struct ExplorerChoice {
    // In each row exactly one of number and flag is set. A radio row writes its value into the
    // number field; a toggle row flips its flag and its value is not used.
    const wchar_t* name;
    int32_t ZrExplorerOptions::*number;
    uint8_t ZrExplorerOptions::*flag;
    int32_t value;
};
// Used both to set the marks in piMxCfgClk and to carry out a choice in piArcAllClk, so a new
// setting of either kind needs only a row here whose name matches the menu item's.
const ExplorerChoice ExplorerChoices[] = {
    {L"piRtAlw", &ZrExplorerOptions::ReadTitle, nullptr, 0},
    {L"piRtArcOmt", &ZrExplorerOptions::ReadTitle, nullptr, 1},
    {L"piRtOmit", &ZrExplorerOptions::ReadTitle, nullptr, 2},
    {L"piArcAll", &ZrExplorerOptions::SearchInArchive, nullptr, 1},
    {L"piArcLzh", &ZrExplorerOptions::SearchInArchive, nullptr, 2},
    {L"piArcOmt", &ZrExplorerOptions::SearchInArchive, nullptr, 0},
    {L"piArcFol", nullptr, &ZrExplorerOptions::ShowArchiveAsFolder, 0},
    {L"piMultiLst", nullptr, &ZrExplorerOptions::SearchMultiSong, 0},
    {L"piMultiSong", nullptr, &ZrExplorerOptions::MultiSongAsFolder, 0},
    {L"piSubFol", nullptr, &ZrExplorerOptions::SearchInSubFolder, 0},
    {L"piRowSelect", nullptr, &ZrExplorerOptions::RowSelect, 0},
    {L"piAutColWid", nullptr, &ZrExplorerOptions::AutoColumnWidth, 0},
    {L"piDirWatch", nullptr, &ZrExplorerOptions::DirWatch, 0},
};

}  // namespace

// Brings the marks up to date from the stored record, not from the views, so the menu is right
// even before the page has been made.
void TFrmMIDI::piMxCfgClk(TMenuItem* menu) {
    if (!menu)
        return;
    ZrExplorerOptions settings;
    settings.LoadSave(true);
    for (const ExplorerChoice& choice : ExplorerChoices) {
        TMenuItem* item = menu->Find(choice.name);
        if (!item)
            continue;
        // With a stored ReadTitle of 1, piRtArcOmt is checked and piRtAlw and piRtOmit are
        // cleared, as all three rows compare the same field with their own value.
        item->SetChecked(choice.number ? settings.*choice.number == choice.value
                                       : settings.*choice.flag != 0);
    }
    if (TMenuItem* item = menu->Find(L"piConfirm"))
        item->SetChecked(options.ConfirmClearPlayList != 0);
    if (TMenuItem* item = menu->Find(L"psiSinglePlay"))
        item->SetChecked(options.OnDblClickSinglePlay != 0);
    if (TMenuItem* item = menu->Find(L"psiAddAndPlay"))
        item->SetChecked(options.OnDblClickSinglePlay == 0);
    // The column choices come from the page's list itself, so this submenu is left as it is until
    // that list exists.
    if (TMenuItem* item = menu->Find(L"piMxCol")) {
        if (explorer)
            explorer->list.BuildColumnMenu(item);
    }
}

// One handler serves all the settings items and tells them apart by name. Some choices live in the
// main options and return early; the others change the loaded record, which is saved and applied
// by the call at the end.
void TFrmMIDI::piArcAllClk(TMenuItem* item) {
    if (!item)
        return;
    const std::wstring& name = item->name;
    ZrExplorerOptions settings;
    settings.LoadSave(true);
    if (name == L"piConfirm") {
        options.ConfirmClearPlayList = options.ConfirmClearPlayList ? 0 : 1;
        return;
    }
    if (name == L"psiSinglePlay" || name == L"psiAddAndPlay") {
        options.OnDblClickSinglePlay = name == L"psiSinglePlay" ? 1 : 0;
        return;
    }
    // Resets the settings after a question whose preselected answer is No, so a stray Enter
    // changes nothing.
    if (name == L"D3") {
        const int answer =
            Application.MessageBox(StringText(IDS_ASK_RESET_EXPLORER_SETTINGS).c_str(),
                                   L"Orvane Player", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer != IDYES)
            return;
        options.OnDblClickSinglePlay = 1;
        options.ConfirmClearPlayList = 1;
        // Only the fields named here are reset. The folder, panel width and sort order keep the
        // values just loaded and are written back with the rest.
        settings.SearchInArchive = 0;
        settings.DirWatch = 1;
        settings.SearchMultiSong = 1;
        settings.RowSelect = 1;
        settings.AutoColumnWidth = 1;
        settings.ShowArchiveAsFolder = 1;
        settings.ReadTitle = 0;
        settings.MultiSongAsFolder = 0;
        settings.SearchInSubFolder = 0;
        settings.ColWidth[0] = 0;
        settings.MxColOrder[0] = 0;
        // The stored columns are cleared above, but a list already on screen does not read them
        // again, so it is reset separately.
        if (explorer)
            explorer->list.ResetColumns();
    } else {
        bool known = false;
        for (const ExplorerChoice& choice : ExplorerChoices) {
            if (name != choice.name)
                continue;
            known = true;
            // A radio choice sets its value, so choosing it twice changes nothing; a toggle turns
            // over at each click.
            if (choice.number)
                settings.*choice.number = choice.value;
            else
                settings.*choice.flag = settings.*choice.flag ? 0 : 1;
        }
        // A name that is not in the table ends here, so nothing is saved or applied for it.
        if (!known)
            return;
    }
    SetExplorerSettings(settings);
}

// Gives the path the properties command works on: the chosen favourite, else the list's selected
// item, else the tree's folder. A focused list with nothing selected therefore yields the folder
// it belongs to.
std::wstring TFrmMIDI::ExplorerItemPath() {
    if (!explorer)
        return std::wstring();
    TZrFavView* favorites = explorer->frmFav ? &explorer->frmFav->List() : nullptr;
    if (favorites && explorer->focused == favorites) {
        const ZrFileName path = favorites->GetPath(favorites->SelectedIndex());
        return path.full ? path.full : L"";
    }
    TZrFolderView* tree = ActiveExplorerTree();
    TZrFileView* list = ActiveExplorerList();
    if (explorer->focused == list && list->NextSelected(-1) >= 0) {
        const ZrFileName path = list->GetSelectedPath();
        return path.full ? path.full : L"";
    }
    return tree->GetCurrentPath();
}

// The order matters. DiscardSettings must come first, because the detached window saves while it
// is being deleted. That window must go before the views, since it was built on the page's tree
// and is unlinked from the page's list on closing.
void TFrmMIDI::DestroyExplorerViews() {
    // Ending without saving (the settings were removed): nothing is written back.
    if (explorer && explorer->detached && closeMode != 0)
        explorer->detached->DiscardSettings();
    if (explorer)
        CloseDetachedExplorer();
    explorer.reset();
}
