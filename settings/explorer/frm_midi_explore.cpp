/*
 * Builds a top-level window with a folder tree, a splitter and a file list, places it from the
 * stored explorer options, and writes its place, tree width and folder back when it is destroyed.
 * Create hands the options to both controls before it joins the tree to the list and opens a
 * folder, so the first listing already follows them. Watching is put off to a message posted at
 * the end of Create.
 */
#include "settings/explorer/frm_midi_explore.h"

#include "base/settings/settings_records.h"
#include "base/shell/monitor_fit.h"

namespace {

// The window's own start message: the watcher starts once it exists.
constexpr UINT StartMessage = WM_APP + 100;
// The tree is never made narrower.
constexpr int MinTreeWidth = 32;

}  // namespace

TFrmMIDIExplore::TFrmMIDIExplore(TZrFolderView* mainTree) : mainTree(mainTree) {}

TFrmMIDIExplore::~TFrmMIDIExplore() {
    // A window whose Create failed part way still has created false, so half-built controls do not
    // overwrite the stored values. Saving comes first because it reads the placement from the live
    // window.
    if (created && saveSettings)
        SaveSettings();
    tree.SetDirWatch(false);
    // The list is declared after the tree and so is destructed before it; detaching it here leaves
    // the tree no pointer to a dead list.
    tree.SetFileView(nullptr);
    // The window goes before its controls: destroyed with it in one call, they
    // are not taken down one by one, each redrawing what it leaves.
    DestroyHandle();
}

bool TFrmMIDIExplore::Create(const std::wstring& firstFolder) {
    ZrExplorerOptions options;
    options.LoadSave(true);
    TFormArgs args;
    args.className = L"TFrmMIDIExplore";
    args.name = L"FrmMIDIExplore";
    args.caption = L"Media \u30A8\u30AF\u30B9\u30D7\u30ED\u30FC\u30E9";
    args.clientWidth = 490;
    args.clientHeight = 372;
    args.exStyle = WS_EX_APPWINDOW;
    args.helpContext = 30;
    if (!TForm::Create(args))
        return false;
    int left = options.WinLeft, top = options.WinTop;
    int width = options.WinWidth, height = options.WinHeight;
    ZrFitToMonitor(left, top, width, height);
    SetBounds(left, top, width, height);

    TTreeViewArgs treeArgs;
    treeArgs.parent = this;
    treeArgs.align = alLeft;
    // A stored width of 10 becomes 32, while 200 is kept.
    treeArgs.width = options.Width2 < MinTreeWidth ? MinTreeWidth : options.Width2;
    TSplitterArgs splitterArgs;
    splitterArgs.parent = this;
    splitterArgs.name = L"Splitter";
    splitterArgs.control = &tree;
    splitterArgs.minSize = MinTreeWidth;
    TWindowArgs listArgs;
    listArgs.parent = this;
    listArgs.align = alClient;
    if (!tree.Create(treeArgs) || !splitter.Create(splitterArgs) || !list.Create(listArgs))
        return false;
    list.SetArchiveSearch(options.SearchInArchive);
    list.SetReadTitleMode(uint32_t(options.ReadTitle));
    list.SetMultiSongList(options.SearchMultiSong != 0);
    list.SetSearchSubFolder(options.SearchInSubFolder != 0);
    list.SetRowSelect(options.RowSelect != 0);
    list.SetAutoColumnWidth(options.AutoColumnWidth != 0);
    tree.SetShowArchiveAsFolder(options.ShowArchiveAsFolder != 0);
    tree.SetMultiSongAsFolder(options.MultiSongAsFolder != 0);
    tree.SetFileView(&list);
    tree.BuildRoot();
    if (options.Path2[0])
        tree.OpenPath(options.Path2, false);
    else if (!firstFolder.empty())
        tree.OpenPath(firstFolder.c_str(), false);
    created = true;
    OnClose = [this](TCloseAction* action) {
        if (list.IsListing())
            return;  // hidden only: the listing further down the stack ends first
        tree.SetDirWatch(false);
        if (OnFreed)
            OnFreed();
        *action = caFree;
    };
    // Posted, not sent, so it is handled by the message loop after Create has returned.
    PostMessageW(Handle(), StartMessage, 0, 0);
    return true;
}

LRESULT TFrmMIDIExplore::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == StartMessage) {
        // The main tree is asked when the message arrives; a null main tree leaves the watcher
        // off.
        if (mainTree && mainTree->IsWatching())
            tree.SetDirWatch(true);
        return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
}

void TFrmMIDIExplore::SaveSettings() {
    ZrExplorerOptions options;
    options.LoadSave(true);  // the other rows are written back unchanged
    WINDOWPLACEMENT place = {};
    place.length = sizeof(place);
    if (Handle() && GetWindowPlacement(Handle(), &place)) {
        RECT work = {};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const RECT& normal = place.rcNormalPosition;
        // GetWindowPlacement reports workspace coordinates, while SetBounds is given screen ones.
        // With a 40 pixel taskbar at the top, work.top is 40, and a normal.top of 100 is stored as
        // 140.
        options.WinLeft = normal.left + work.left;
        options.WinTop = normal.top + work.top;
        options.WinWidth = normal.right - normal.left;
        options.WinHeight = normal.bottom - normal.top;
    }
    const std::wstring path = tree.GetTargetPath();
    // A path of 259 characters or more is copied without a terminator, so the next line sets one
    // and longer paths are cut.
    wcsncpy(options.Path2, path.c_str(), 259);
    options.Path2[259] = 0;
    options.Width2 = tree.Width();
    options.LoadSave(false);
}
