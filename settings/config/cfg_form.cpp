/*
 * Runs the plug-in settings window: a tree of plug-in kinds, plug-ins and sections beside a value
 * editor and a memo. FillTree creates the nodes the tree items point to; a new selection passes
 * LeaveNode, which may save and unload, then ShowNode, which fills the editor. Edited values stay
 * in the editor, and changed boxes in the nodes, until an apply step writes them to the records
 * and the host is asked to reopen what is affected. `busy` counts plug-in calls and pickers in
 * progress and holds off the handlers, and `shown` is the item whose rows the editor holds.
 */
#include "settings/config/cfg_form.h"

#include <objbase.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cwchar>

#include "base/settings/app_options.h"
#include "base/files/zr_file_name.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/host/config_enumerator.h"
#include "gix/host/config_store.h"
#include "base/files/file_queries.h"
#include "base/shell/monitor_fit.h"
#include "gix/host/converter_manager.h"
#include "gix/host/converter_record.h"
#include "gix/host/out_device_record.h"
#include "gix/host/unarc_record.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/player_manager.h"
#include "gix/host/unarc_manager.h"
#include "gix/remote/remote_pool.h"
#include "media/file_types.h"
#include "playback/media_player.h"
#include "settings/config/cfg_item_text.h"
#include "settings/config/cfg_lists.h"
#include "settings/config/plugin_choice.h"
#include "ui/application.h"
#include "ui/splitter.h"

// The pickers of the settings dialog (the system's dialogs by default).
extern bool (*zrCfgPickFile)(HWND owner, const wchar_t* filter, const wchar_t* title,
                             const wchar_t* defaultExt, const std::wstring& start,
                             std::wstring* chosen);
extern bool (*zrCfgPickFolder)(HWND owner, const std::wstring& start, std::wstring* chosen);

namespace {

// The size the form is created with; Build replaces it with the saved bounds when saved width and
// height are both above zero.
constexpr int kClientWidth = 780;
constexpr int kClientHeight = 540;
constexpr int kHelpContext = 108;
// Capacity of the buffer in StoredText. The last character is kept for the NUL, so a value shows
// at most 4095 characters.
constexpr int kValueChars = 4096;
// Posted to itself when shown: the editor is primed once the window is up.
constexpr UINT kShownMessage = WM_APP + 100;
// The tree's state images: none, then a check box clear and checked, and
// the two again greyed (a plug-in that does not load); their width is the
// room the window draws a plug-in's box in.
constexpr int kBoxSize = 16;

// Formatted by ShowKindSummary with swprintf, so the argument order is fixed: the child count
// (%d), then the kind's caption (%ls). The result has to fit the 2048 characters of the buffer
// there.
const wchar_t kKindSummary[] =
    L"%d 個の %ls プラグインが見つかりました。\r\n\r\n拡張子が競合する場合、Player プラグインより "
    L"Decoder "
    L"プラグインの方が優先的に使用されます。同じタイプのプラグインでは使用優先度順で上の方に表示"
    L"されているものが使用されます。\r\nチェックマークを外すとプラグインを無効化します。\r\n\r\n"
    L"設定を初期値に戻すには「既定値に戻す」をクリックします。\r\nプラグイン名を選択時にクリックす"
    L"ると、選択中のプラグインの設定を全て初期値に戻します。セクション名を選択時にクリックすると、"
    L"選択中のセクションだけを初期値に戻します。\r\nただし、保存場所をプラグイン自身が管理している"
    L"場合は初期値に戻すことは出来ません。\r\n\r\nキー名をダブルクリックすると対象キーの設定を初期"
    L"値に戻します。\r\nEnter を押すと選択中のセクションの設定を即座に「適用」します。";
// Filled by Formatted, whose texts go to the two %s in order: the plug-in's path, then the
// section's label.
const wchar_t kSaveQuestion[] =
    L"プラグイン: %s\r\nセクション: %s\r\n\r\nの設定変更を保存しますか?";
const wchar_t kResetQuestion[] =
    L"%s\r\nに関する全ての設定を初期値に戻しますか?\r\nこの操作は元に戻せません。";

// Handed to the message box as it stands, so the percent signs around the section name are plain
// characters and need no doubling.
const wchar_t kResetAllHostQuestion[] =
    L"全てのプラグインの %ORVANPLAY% セクションの設定を既定値に戻しますか?\r\nこの操作は元に戻せ"
    L"ません。\r\nこの操作ではプラグイン自体の設定は変更されません。\r\nどのプラグインの拡張子を無"
    L"効化したか分からなくなってしまった場合などに実行してみて下さい。";
const wchar_t kResetAllQuestion[] =
    L"全てのプラグインの設定を既定値に戻しますか?\r\nこの操作は元に戻せません。";

// The open form, or null. It is cleared as soon as the form is closed, so Open can make a new one
// while the closed one still waits to be deleted; the destructor therefore clears it only if it
// still points at the form being destroyed.
TCfgForm* window = nullptr;
// What the last window showed, and its sort order, for the next one.
std::wstring lastPath;
std::wstring lastSection;
// 0 to 3: values below 2 sort by the manager's order, the others by file name, and an odd value
// turns the direction round. 3 is thus by name, descending.
int sortOrder = 0;

// The index is the plug-in kind: the `kinds` tree items, the sort callback and the key names in
// FillInformation all count on this order. The table is filled anew on each call and so reads the
// managers' pointers as they are then. Callers allow for null.
ZrGixManager* Kind(int index) {
    ZrGixManager* const kinds[5] = {ZrDecoderManager, ZrPlayerManager, ZrConverterManager,
                                    ZrDeviceManager, ZrArchiveManager};
    return index >= 0 && index < 5 ? kinds[index] : nullptr;
}

void UnloadEveryIdle() {
    for (int k = 0; k < 5; ++k)
        if (ZrGixManager* manager = Kind(k))
            manager->UnloadIdle(0);
}

// The record of a relative path (A-Z folded) in any manager; null when none.
ZrGix* RecordOf(const std::wstring& relativePath) {
    for (int k = 0; k < 5; ++k) {
        ZrGixManager* manager = Kind(k);
        for (int i = 0; manager && i < manager->GetCount(); ++i) {
            ZrGix* record = manager->GetAt(i);
            if (record && !_wcsicmp(record->GetRelativePath(), relativePath.c_str()))
                return record;
        }
    }
    return nullptr;
}

// A record loaded once still counts when LoadSuccess is no longer 1, so that value alone does not
// give it the `!!` caption and the greyed box.
bool Loaded(const ZrGix* record) {
    return record->LoadSuccess == 1 || record->WasLoadedOnce();
}

// Folds only a to z, so a comparison does not depend on the locale. Both sides have to go through
// it: `Foo.dll` and `FOO.DLL` meet as `FOO.DLL`.
std::wstring Folded(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
    return text;
}

// Text without a backslash is taken as a bare file name and returned whole.
std::wstring FileNameOf(const wchar_t* path) {
    const wchar_t* slash = wcsrchr(path, L'\\');
    return slash ? slash + 1 : path;
}

// Strips spaces and tabs only. The early return covers a text of blanks alone, which has no first
// character to count from.
std::wstring Trimmed(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return L"";
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// Puts `a` and `b` in place of the first two %s. The second search starts behind the inserted
// text, so a `%s` inside a path is left as it is and `b` still lands in the format's own place.
std::wstring Formatted(const wchar_t* format, const std::wstring& a, const std::wstring& b = L"") {
    std::wstring text = format;
    size_t at = text.find(L"%s");
    if (at != std::wstring::npos) {
        text.replace(at, 2, a);
        at = text.find(L"%s", at + a.size());
        if (at != std::wstring::npos)
            text.replace(at, 2, b);
    }
    return text;
}

// Reads one item as text, with its default handed along. The size is passed in bytes (8192 for
// 4096 characters of two bytes), and the last character is set to NUL here, so building the string
// stops inside the buffer.
std::wstring StoredText(ZrGix* record, const wchar_t* section, const ZrGixConfigEntry& item) {
    wchar_t value[kValueChars] = {};
    record->GetConfigString(section, item.key, value, sizeof(value), item.defaultText);
    value[kValueChars - 1] = 0;
    return value;
}

}  // namespace

// Drops the node's own references. Each section node holds one on the enumerator, so its
// `section`, which points into it, stays valid as long as the node does.
TCfgForm::Node::~Node() {
    if (items)
        items->Release();
    if (record)
        record->Release();
}

// Shows the form, making it first if none is open; an open one is reused and only its selection
// moves. When the path names no record, a new form goes back to the plug-in and section the last
// one showed. Null is returned when Build fails.
TCfgForm* TCfgForm::Open(ZrCfgFormHost& host, const std::wstring& relativePath,
                         const std::wstring& section) {
    const bool made = !window;
    if (made) {
        // A new window opens on the plug-in's first section, its sections listed.
        ZrGix* record = relativePath.empty() ? nullptr : RecordOf(relativePath);
        auto* form = new TCfgForm(host);
        window = form;
        if (!form->Build(record)) {
            window = nullptr;
            delete form;
            return nullptr;
        }
        if (!record && !lastPath.empty())
            form->SelectPlugin(lastPath, lastSection);
    }
    window->Show();
    SetForegroundWindow(window->Handle());
    // A new form already selected the plug-in in Build, so only a request for a section still
    // needs this; an open form has to be moved in either case.
    if (!relativePath.empty() && (!made || !section.empty()))
        window->SelectPlugin(relativePath, section);
    return window;
}

TCfgForm* TCfgForm::Current() {
    return window;
}

TCfgForm::TCfgForm(ZrCfgFormHost& host) : host(host) {}

// Saves what the next form starts from, then takes things apart in a fixed order: the selection
// and sizes are read while the tree and the handle still exist, the callbacks go before the tree
// is emptied, and idle plug-ins are unloaded after the form has dropped its own references.
TCfgForm::~TCfgForm() {
    if (window == this)
        window = nullptr;
    lastPath.clear();
    lastSection.clear();
    if (Node* node = NodeOf(tree.Selected())) {
        lastPath = node->record->GetRelativePath();
        if (node->section)
            lastSection = node->section->name;
    }
    if (HandleAllocated()) {
        ZrOptions& options = host.Settings();
        RECT place = BoundsRect();
        options.GixCfgLeft = place.left;
        options.GixCfgTop = place.top;
        options.GixCfgWidth = place.right - place.left;
        options.GixCfgHeight = place.bottom - place.top;
        // -1 fails the greater-than-zero test in Build, which then keeps the default panel sizes.
        options.GixCfgTreeWidth = left ? left->Width() : -1;
        options.GixCfgListHeight = editor.Height();
    }
    // Emptying the tree must not run LeaveNode or ShowNode, which would ask about unsaved values
    // and fill an editor that is about to go.
    tree.OnChanging = nullptr;
    tree.OnChange = nullptr;
    tree.popupMenu = nullptr;
    ClearTree();
    ForgetInUse();
    // A tree view does not own its state images, so the list is taken off before it is destroyed
    // here; the tree would otherwise keep a dead handle.
    if (tree.HandleAllocated())
        TreeView_SetImageList(tree.Handle(), nullptr, TVSIL_STATE);
    if (boxes)
        ImageList_Destroy(boxes);
    UnloadEveryIdle();
    ZrShutdownRemotePool();
    // The window goes before its controls: destroyed with it in one call, they
    // are not taken down one by one, each redrawing what it leaves.
    DestroyHandle();
}

// Creates the controls, wires their callbacks and fills the tree, opening on `select` if it is not
// null. The last steps depend on their order: saved sizes need an aligned form, and SortTree works
// on the items FillTree added. False means that the window itself could not be created.
bool TCfgForm::Build(ZrGix* select) {
    TFormArgs args = ZrSettingsFormArgs(L"TCfgForm", L"プラグイン設定", host.HostForm(), false,
                                        kClientWidth, kClientHeight, font);
    args.borderStyle = bsSizeable;
    args.helpContext = kHelpContext;
    if (!Create(args))
        return false;

    TPanelArgs bottomArgs = ZrPlaced<TPanelArgs>(this, L"BottomPanel", L"", 0, 0, 100, 72);
    bottomArgs.align = alBottom;
    bottomArgs.bevelOuter = bvNone;
    bottomPanel = Make<TPanel>(bottomArgs);
    BuildBottom(bottomPanel);

    TPanelArgs leftArgs = ZrPlaced<TPanelArgs>(this, L"LeftPanel", L"", 0, 0, 280, 100);
    leftArgs.align = alLeft;
    leftArgs.bevelOuter = bvNone;
    left = Make<TPanel>(leftArgs);
    TWindowArgs headArgs = ZrPlaced<TWindowArgs>(left, L"HeadCtrl", L"", 0, 0, 100, 20);
    headArgs.align = alTop;
    headCtrl = Make<THeaderControl>(headArgs);
    headCtrl->AddSection(L"");
    // A click steps through the four orders: 0, 1, 2, 3 and back to 0.
    headCtrl->OnSectionClick = [this](int) {
        if (!busy)
            SortTree((sortOrder + 1) % 4);
    };
    TPanelArgs searchArgs = ZrPlaced<TPanelArgs>(left, L"SearchPanel", L"", 0, 0, 100, 30);
    searchArgs.align = alTop;
    searchArgs.bevelOuter = bvNone;
    TPanel* search = Make<TPanel>(searchArgs);
    Make<TLabel>(ZrPlaced<TLabelArgs>(search, L"Label3", L"検索", 6, 8, 32, 18));
    eSch = Make<TEdit>(ZrPlaced<TEditArgs>(search, L"eSch", L"", 40, 4, 80, 22));
    // Enter starts a search instead of pressing a dialog button: the box claims the key when asked
    // for its dialog code, searches on the key press and swallows the character that follows,
    // which a single-line edit would answer with a beep.
    eSch->OnMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message == WM_GETDLGCODE && wParam == VK_RETURN) {
            *result = DLGC_WANTALLKEYS;
            return true;
        }
        if (message == WM_KEYDOWN && wParam == VK_RETURN) {
            if (!busy) {
                // FillTree adds items in the managers' order, so a refill is followed by a sort.
                FillTree();
                SortTree(sortOrder);
            }
            *result = 0;
            return true;
        }
        return message == WM_CHAR && wParam == L'\r';
    };
    struct SearchButton {
        const wchar_t* name;
        const wchar_t* text;
        int left;
        const wchar_t* search;
    } searchButtons[] = {{L"btnSchAll", L"全て", 124, L""},
                         {L"btnSchAct", L"使用中", 228, L"::active::"}};
    // The song's extension (a MIDI one with ".mid" beside it), what the
    // plug-in choice goes by.
    TButton* playing =
        Make<TButton>(ZrPlaced<TButtonArgs>(search, L"btnSchPly", L"再生中", 176, 3, 50, 24));
    // Builds a search text from the song and refills the tree with the plug-ins that match. `.RMI`
    // becomes `.rmi` and, if ZrIsMidiExt accepts it, `.rmi|.mid`, two pieces of which Included
    // needs only one to match.
    playing->OnClick = [this] {
        if (busy)
            return;
        // The song the main window shows but has not opened goes first.
        const ZrFileName pending = host.PendingSong();
        const bool pendingShown =
            (pending.container && pending.container[0]) || (pending.member && pending.member[0]);
        std::wstring extension;
        std::wstring path;
        if (pendingShown) {
            path = pending.full ? pending.full : L"";
            extension = ZrGetExt(path.c_str());
            // Not open, so its tags come from its sheet.
            if (ZrIsCueFile(extension.c_str()))
                extension =
                    ZrSongPluginExtension(extension, ZrReadCueReferencedFile(pending).c_str());
        } else {
            auto choice = Snapshot();
            extension = choice ? choice->Extension() : L"";
            path = ControllerPath();
        }
        if (path.find(L"::AudioCD::") != std::wstring::npos)
            extension = L".cda";
        // Keeps what stands before the first `::`. Without one, find gives npos and substr returns
        // the whole text.
        extension = extension.substr(0, extension.find(L"::"));
        for (wchar_t& c : extension)
            if (c >= L'A' && c <= L'Z')
                c = wchar_t(c - L'A' + L'a');
        if (ZrIsMidiExt(extension.c_str()) && extension != L".mid")
            extension += L"|.mid";
        eSch->SetText(extension);
        FillTree();
        SortTree(sortOrder);
    };
    for (const SearchButton& b : searchButtons) {
        TButton* button =
            Make<TButton>(ZrPlaced<TButtonArgs>(search, b.name, b.text, b.left, 3, 50, 24));
        const std::wstring text = b.search;
        button->OnClick = [this, text] {
            if (busy)
                return;
            eSch->SetText(text);
            FillTree();
            SortTree(sortOrder);
        };
    }

    TTreeViewArgs treeArgs;
    treeArgs.parent = left;
    treeArgs.name = L"TreeView";
    treeArgs.align = alClient;
    treeArgs.showLines = false;
    treeArgs.rowSelect = true;
    treeArgs.style = TVS_TRACKSELECT;
    tree.Create(treeArgs);
    TreeView_SetIndent(tree.Handle(), 14);
    boxes = CreateCheckBoxImages();
    TreeView_SetImageList(tree.Handle(), boxes, TVSIL_STATE);
    // LeaveNode can refuse the move by returning false; ShowNode runs once the selection has
    // changed.
    tree.OnChanging = [this](HTREEITEM from, HTREEITEM to) { return LeaveNode(from, to); };
    tree.OnChange = [this](HTREEITEM item) { ShowNode(item); };
    // Collects the state of one item for the painter. Only plug-in rows get a box and an in-use
    // mark, and the box is greyed for one that is not loaded. Kind rows have no node and are
    // answered with false.
    tree.OnCustomDraw = [this](NMTVCUSTOMDRAW* draw, LRESULT* result) {
        return painter.CustomDraw(draw, result, [this](HTREEITEM item, ZrPluginNodeLook* look) {
            Node* node = NodeOf(item);
            if (!node)
                return false;
            look->box = !node->section;
            look->checked = node->checked;
            look->boxEnabled = Loaded(node->record);
            look->inUse = !node->section && InUse(node->record);
            TVITEMW data = {};
            data.mask = TVIF_CHILDREN | TVIF_STATE;
            data.hItem = item;
            data.stateMask = TVIS_EXPANDED | TVIS_BOLD;
            TreeView_GetItem(tree.Handle(), &data);
            look->children = data.cChildren != 0;
            look->expanded = (data.state & TVIS_EXPANDED) != 0;
            look->bold = (data.state & TVIS_BOLD) != 0;
            return true;
        });
    };
    tree.OnEnter = [this] {
        // Entering the tree does not change the selection, so the summary of a selected kind is
        // written again here.
        if (HTREEITEM item = tree.Selected(); item && !NodeOf(item))
            ShowKindSummary(item);
    };
    // Kind and section nodes open as tree nodes do; a plug-in's lists its sections.
    tree.OnExpanding = [this](HTREEITEM item) {
        Node* node = NodeOf(item);
        // False keeps the node closed, which is how Expand stops a plug-in that lists no sections
        // from opening.
        return !node || node->section || Expand(item);
    };
    tree.OnMessage = [this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
        if (message == WM_LBUTTONDOWN) {
            // A click on the state image toggles the box. The handler still ends in false, so the
            // tree also gets the click and selects the item as usual.
            TVHITTESTINFO hit = {};
            hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HTREEITEM item = TreeView_HitTest(tree.Handle(), &hit);
            if (item && (hit.flags & TVHT_ONITEMSTATEICON))
                ToggleEnabled(item);
        } else if (message == WM_KEYDOWN && wParam == VK_SPACE && tree.Selected()) {
            // Space is taken over as key and as character, so that the tree does not treat it as
            // the start of a type-ahead search.
            ToggleEnabled(tree.Selected());
            *result = 0;
            return true;
        } else if (message == WM_CHAR && wParam == L' ') {
            *result = 0;
            return true;
        }
        return false;
    };

    // The user gives the tree and the editor the room they need.
    TSplitterArgs treeSplitterArgs;
    treeSplitterArgs.parent = this;
    treeSplitterArgs.name = L"TreeSplitter";
    treeSplitterArgs.control = left;
    treeSplitterArgs.minSize = 100;
    Make<TSplitter>(treeSplitterArgs);

    TPanelArgs rightArgs = ZrPlaced<TPanelArgs>(this, L"RightPanel", L"", 0, 0, 100, 100);
    rightArgs.align = alClient;
    rightArgs.bevelOuter = bvNone;
    TPanel* right = Make<TPanel>(rightArgs);
    TValueEditorArgs editorArgs;
    editorArgs.parent = right;
    editorArgs.name = L"ValLstEditor";
    editorArgs.align = alTop;
    editorArgs.height = 300;
    editor.Create(editorArgs);
    // The tree's header lines up with the editor's title row.
    headCtrl->SetBounds(0, 0, headCtrl->Width(), editor.RowHeight());
    TSplitterArgs memoSplitterArgs;
    memoSplitterArgs.parent = right;
    memoSplitterArgs.name = L"MemoSplitter";
    memoSplitterArgs.align = alTop;
    memoSplitterArgs.height = 4;
    memoSplitterArgs.control = &editor;
    memoSplitterArgs.minSize = 40;
    Make<TSplitter>(memoSplitterArgs);
    TMemoArgs memoArgs = ZrPlaced<TMemoArgs>(right, L"Memo", L"", 0, 0, 100, 100);
    memoArgs.align = alClient;
    memoArgs.readOnly = true;
    memo = Make<TZrMemo>(memoArgs);
    SetDocumentLook(host.DocumentViewerLook());

    // Rows find their item through ItemOf, which gives null for the information rows; these show
    // their value unchanged.
    editor.OnDisplayValue = [this](int row) {
        const ZrGixConfigEntry* item = ItemOf(row);
        return item ? ZrCfgItemText(editor.Value(row), *item, true) : editor.Value(row);
    };
    editor.OnValidate = [this](int row, std::wstring& text) {
        if (const ZrGixConfigEntry* item = ItemOf(row))
            text = ZrCfgNormalizeValue(text, *item);
    };
    editor.OnValueChange = [this](int row) {
        const ZrGixConfigEntry* item = ItemOf(row);
        if (filling || !item)
            return;
        // File and folder lists carry two entries that are commands, not values. The stored value
        // goes back into the cell before the command runs, so that the command's text does not
        // stay there to be saved.
        if (item->type == ZrCfgFile || item->type == ZrCfgFolder) {
            const std::wstring& text = editor.Value(row);
            if (text == ZrCfgPickEntry) {
                PickPath(row);
                return;
            }
            if (text == ZrCfgOpenFolderEntry) {
                // ItemOf found an item, so a section is shown and this cannot be null; the same
                // holds further down.
                Node* node = ShownSection();
                const std::wstring stored = StoredText(node->record, node->section->name, *item);
                editor.SetValue(row, stored);
                // A file is shown selected in its folder, a folder is opened itself, and a path
                // that no longer exists opens nothing.
                if (item->type == ZrCfgFile && ZrFileExists(stored.c_str()))
                    ShellExecuteW(Handle(), nullptr, L"explorer.exe",
                                  (L"/select, \"" + stored + L"\"").c_str(), nullptr,
                                  SW_SHOWNORMAL);
                else if (item->type == ZrCfgFolder && ZrFolderExists(stored.c_str()))
                    ShellExecuteW(Handle(), L"explore", stored.c_str(), nullptr, nullptr,
                                  SW_SHOWNORMAL);
                return;
            }
            Node* node = ShownSection();
            // Putting the stored value back, as the two commands do, must not count as a change.
            if (text == StoredText(node->record, node->section->name, *item))
                return;
        }
        SetModified(true);
    };
    editor.OnSelectCell = [this](int row, int) {
        if (busy)
            return false;
        ShowItemHelp(row);
        return true;
    };
    editor.OnEllipsis = [this](int row) { RunAction(row); };
    editor.OnKeyDoubleClick = [this](int row) {
        const ZrGixConfigEntry* item = ItemOf(row);
        // Binary rows are action buttons (see RunAction), so they have no value to put back.
        if (busy || !item || item->type == ZrCfgBinary)
            return;
        editor.SetValue(row, ZrCfgNormalizeValue(item->defaultText, *item));
        SetModified(true);
    };
    editor.OnKeyMouseDown = [this](int row, int x, const RECT& cell) {
        const ZrGixConfigEntry* item = ItemOf(row);
        // Only the last 20 pixels of the key cell react, the end where OnDrawKeyCell draws the
        // box.
        if (!busy && item && item->type == ZrCfgBool && x >= cell.right - 20)
            ToggleBool(row);
    };
    editor.OnDrawKeyCell = [this](int row, HDC dc, const RECT& cell, bool focused) {
        const ZrGixConfigEntry* item = ItemOf(row);
        if (!item || item->type != ZrCfgBool)
            return;
        // A square of the row's height at the cell's right end, the box in
        // it, hot while the cell has the focus.
        const int side = cell.bottom - cell.top;
        const RECT square = {cell.right - side, cell.top, cell.right, cell.bottom};
        const bool on = ZrCfgItemText(editor.Value(row), *item, false) == L"1";
        ZrDrawCheckBox(editor.Handle(), dc, square, on, true, focused);
    };
    // Apply as its button does, the focus staying in the editor.
    editor.OnReturn = [this] {
        // An Enter within 100 ms of the last apply is ignored, so a repeated key does not apply
        // twice in a row. The enabled state is tested because OnClick is called directly and would
        // run for a greyed button as well.
        if (GetTickCount() - lastApply >= 100 && IsWindowEnabled(btnApply->Handle()))
            btnApply->OnClick();
    };

    // Closing during a plug-in call or a picker would delete the form under the code that is still
    // using it.
    OnCloseQuery = [this] { return busy <= 0; };
    // Closed, it is no longer the window (its deletion waits in the loop).
    OnClose = [this](TCloseAction* action) {
        if (window == this)
            window = nullptr;
        *action = caFree;
    };

    const ZrOptions& options = host.Settings();
    if (options.GixCfgWidth > 0 && options.GixCfgHeight > 0) {
        // A place on a screen no longer there comes back within reach.
        int x = options.GixCfgLeft, y = options.GixCfgTop;
        int width = options.GixCfgWidth, height = options.GixCfgHeight;
        ZrFitToMonitor(x, y, width, height);
        SetBounds(x, y, width, height);
    }
    // The saved tree width and list height are compared with real control sizes, so the form is
    // aligned first, and once more after they are set. A width no smaller than the form, or a
    // height no smaller than the tree, is ignored.
    Realign();
    if (options.GixCfgTreeWidth > 0 && options.GixCfgListHeight > 0) {
        if (options.GixCfgTreeWidth < Width())
            left->SetBounds(0, 0, options.GixCfgTreeWidth, left->Height());
        if (options.GixCfgListHeight < tree.Height())
            editor.SetBounds(0, 0, editor.Width(), options.GixCfgListHeight);
    }
    Realign();
    BuildResetMenu();
    SetFont(options.MxFont, options.MxFontSize);
    // Before FillTree, which writes the `**` marks and answers the in-use search from this list.
    SetActivePlugins(host.PlayController());
    FillTree(select);
    SortTree(sortOrder);
    return true;
}

LRESULT TCfgForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Posted, not called, so that it is handled after the showing is done: PrimeEditor does
    // nothing while the window is not visible.
    if (message == WM_SHOWWINDOW && wParam)
        PostMessageW(Handle(), kShownMessage, 0, 0);
    if (message == kShownMessage) {
        PrimeEditor();
        editor.Invalidate();
        return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
}

// Skipped when the editor or one of its children already has the focus, so that a cell the user is
// typing in is not disturbed.
void TCfgForm::PrimeEditor() {
    HWND focus = GetFocus();
    const bool editorHasFocus = focus == editor.Handle() || IsChild(editor.Handle(), focus);
    if (IsWindowVisible(Handle()) && !editorHasFocus)
        editor.PrimeEditor();
}

// An empty name keeps the form's font and gives the lists its face; a size of zero or less leaves
// the list size alone. The row height follows the measured font: a letter 16 pixels high gives
// rows of 18. The bottom row is laid out again because its widths come from the captions.
void TCfgForm::SetFont(const std::wstring& name, int size) {
    if (!name.empty()) {
        font.SetName(name);
        ZrRefreshFont(*this, font);
    }
    listFont.SetName(name.empty() ? font.Name() : name);
    if (size > 0)
        listFont.SetSize(size);
    tree.SetFont(&listFont);
    editor.SetFont(&listFont);
    HDC dc = GetDC(editor.Handle());
    HGDIOBJ old = SelectObject(dc, listFont.Handle());
    SIZE letter = {};
    GetTextExtentPoint32W(dc, L"A", 1, &letter);
    SelectObject(dc, old);
    ReleaseDC(editor.Handle(), dc);
    if (letter.cy > 0)
        editor.SetRowHeight(letter.cy + 2);
    LayOutBottom();
}

// Lays the row out from left to right, each control starting a gap after the end of the one before
// it. Tops and heights are kept.
void TCfgForm::LayOutBottom() {
    constexpr int kGap = 4;
    constexpr int kMargin = 8;
    // A check box's caption starts after its box and a gap; a push button's
    // caption keeps clear of its frame.
    const int box = GetSystemMetrics(SM_CXMENUCHECK) + 6;
    const int frame = 2 * (GetSystemMetrics(SM_CXEDGE) + 4);
    auto place = [](TWindow* control, int left, int width) {
        const RECT at = control->BoundsRect();
        control->SetBounds(left, at.top, width, at.bottom - at.top);
        return left + width;
    };
    int x = place(label2, label2->BoundsRect().left, ZrCaptionWidth(*label2));
    x = place(cbPlatform, x + kGap, ZrCaptionWidth(*cbPlatform) + box);
    for (TButton* button : {btnPfEnable, btnPfDisable, btnEnableAll}) {
        // The larger of the present width and the caption with its frame, so a button does not get
        // narrower here even if the font becomes smaller.
        const int width = std::max<int>(button->BoundsRect().right - button->BoundsRect().left,
                                        ZrCaptionWidth(*button) + frame);
        x = place(button, x + kGap, width);
    }
    x = place(lbcurgix, x + 2 * kGap, ZrCaptionWidth(*lbcurgix));
    // The names take the rest up to the right margin. With a client width of 780 and x at 620 that
    // is 780 - 8 - 620 - 4 = 148; a window too narrow gives 0 instead of a negative width.
    place(lbdecgix, x + kGap,
          std::max<int>(0, bottomPanel->ClientRect().right - kMargin - x - kGap));
}

// The face is kept in `documentFace` because FillInformation sets it on the memo again. A size of
// zero or less falls back to 9.
void TCfgForm::SetDocumentLook(const ZrDocumentLook& look) {
    documentFace = look.fontName.empty() ? ZrJapaneseUiFace() : look.fontName;
    memo->SetFontName(documentFace);
    memo->SetFontSize(look.fontSize > 0 ? look.fontSize : 9);
    memo->SetTextColor(look.textColour);
    memo->SetBackColor(look.backColour);
    memo->SetHttpColor(look.httpColour);
    memo->SetMailColor(look.mailColour);
}

void TCfgForm::BuildResetMenu() {
    struct Entry {
        const wchar_t* name;
        const wchar_t* caption;
    } entries[] = {{L"miResetSection", L"Reset section"},
                   {L"miResetGix", L"Reset gix"},
                   {L"miResetAllHost", L"Reset all %ORVANPLAY% section"},
                   {L"miResetAll", L"Reset all gix"}};
    // The tag is the index in `entries` and picks the action: 0 the section, 1 the plug-in, 2 the
    // host settings alone, 3 all settings. OnPopup reaches the first two items by the same index,
    // so the order of the table matters.
    for (int tag = 0; tag < 4; ++tag) {
        TMenuItem* item = resetMenu.Add(entries[tag].caption, [this, tag](TMenuItem*) {
            if (busy)
                return;
            Node* node = NodeOf(shown);
            switch (tag) {
            case 0: ResetSectionToDefaults(); break;
            case 1:
                if (node)
                    ResetPlugin(node);
                break;
            default: ResetAll(tag == 2);
            }
        });
        item->name = entries[tag].name;
    }
    resetMenu.OnPopup = [this](TMenuItem*) {
        // A section reset needs a section, a plug-in reset a plug-in or one of its sections; the
        // two wider resets stay enabled.
        Node* node = NodeOf(shown);
        resetMenu.Items(0)->SetEnabled(node && node->section);
        resetMenu.Items(1)->SetEnabled(node != nullptr);
    };
    tree.popupMenu = &resetMenu;
}

// Sorts the plug-ins inside each kind and remembers the order for later refills and the next form.
// The kinds and the sections are not sorted.
void TCfgForm::SortTree(int order) {
    sortOrder = order;
    headCtrl->SetSectionText(0, std::wstring(order % 2 ? L"▼" : L"▲") +
                                    (order < 2 ? L"使用優先度順" : L"名前順"));
    for (int k = 0; k < 5; ++k) {
        if (!kinds[k])
            continue;
        TVSORTCB sort = {};
        sort.hParent = kinds[k];
        // Order and kind share the one value the callback gets: the order in the low four bits,
        // the kind above. Order 1 for kind 3 is 1 | 48 = 49; 49 & 15 gives 1 back and 49 >> 4
        // gives 3.
        sort.lParam = LPARAM(order | (k << 4));
        // Without captures, since a plain function pointer is needed. The children of a kind are
        // plug-in items, so both values are Node pointers. In priority order kinds 2 and 4 have no
        // rule, and their items compare equal.
        sort.lpfnCompare = [](LPARAM a, LPARAM b, LPARAM how) -> int {
            const ZrGix* first = reinterpret_cast<Node*>(a)->record;
            const ZrGix* second = reinterpret_cast<Node*>(b)->record;
            const int order = int(how & 15);
            const int kind = int(how >> 4);
            int result = 0;
            if (order >= 2) {
                result = _wcsicmp(FileNameOf(first->GetRelativePath()).c_str(),
                                  FileNameOf(second->GetRelativePath()).c_str());
            } else if (kind <= 1) {
                result = Kind(kind)->IndexOf(first) - Kind(kind)->IndexOf(second);
            } else if (kind == 3) {
                result = Kind(kind)->IndexOfPath(first->GetRelativePath()) -
                         Kind(kind)->IndexOfPath(second->GetRelativePath());
            }
            return order % 2 ? -result : result;
        };
        TreeView_SortChildrenCB(tree.Handle(), &sort, FALSE);
    }
}

// Creates the two rows of the bottom panel and their handlers. The box handlers change only the
// nodes and set `enableModified`; ApplyEnableStates writes the records.
void TCfgForm::BuildBottom(TPanel* bottom) {
    const ZrOptions& options = host.Settings();
    label2 = Make<TLabel>(
        ZrPlaced<TLabelArgs>(bottom, L"Label2", L"同名の x86 プラグイン", 8, 9, 130, 18));
    TCheckBoxArgs platformArgs =
        ZrPlaced<TCheckBoxArgs>(bottom, L"cbPlatform", L"非表示&&無効化(推奨)", 140, 6, 150, 22);
    platformArgs.checked = options.DisableRevGixX64 != 0;
    cbPlatform = Make<TCheckBox>(platformArgs);
    btnPfEnable =
        Make<TButton>(ZrPlaced<TButtonArgs>(bottom, L"btnPfEnable", L"有効化", 294, 5, 60, 24));
    btnPfDisable =
        Make<TButton>(ZrPlaced<TButtonArgs>(bottom, L"btnPfDisable", L"無効化", 358, 5, 60, 24));
    btnEnableAll = Make<TButton>(
        ZrPlaced<TButtonArgs>(bottom, L"btnEnableAll", L"全て有効化", 422, 5, 84, 24));
    lbcurgix = Make<TLabel>(
        ZrPlaced<TLabelArgs>(bottom, L"lbcurgix", L"使用中のプラグイン", 514, 9, 110, 18));
    TLabelArgs namesArgs = ZrPlaced<TLabelArgs>(bottom, L"lbdecgix", L"none", 628, 9, 150, 18);
    namesArgs.noPrefix = true;
    namesArgs.style = SS_ENDELLIPSIS;
    lbdecgix = Make<TLabel>(namesArgs);
    // The names of the plug-ins in use take what the row leaves.
    bottom->OnResize = [this] {
        if (lbdecgix)
            LayOutBottom();
    };
    // Both labels walk through the plug-ins in use, under a hand.
    for (TLabel* label : {lbcurgix, lbdecgix}) {
        label->OnMouseDown = [this](TMouseButton button, int, int) {
            if (button == mbLeft)
                SelectNextInUse();
        };
        label->OnMessage = [](UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message != WM_SETCURSOR)
                return false;
            // TRUE tells Windows that the cursor is set, so the default handling does not put the
            // arrow back.
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            *result = TRUE;
            return true;
        };
    }
    const bool twinsHidden = options.DisableRevGixX64 != 0;
    // Hidden twins have no tree nodes, so the two buttons would find nothing to change.
    btnPfEnable->SetEnabled(!twinsHidden);
    btnPfDisable->SetEnabled(!twinsHidden);

    cbPlatform->OnClick = [this] {
        if (busy)
            return;
        const bool hidden = cbPlatform->Checked();
        btnPfEnable->SetEnabled(!hidden);
        btnPfDisable->SetEnabled(!hidden);
        // The tree is built again because the twins appear or vanish with the box; the setting
        // itself reaches the host in ApplyEnableStates.
        FillTree();
        SortTree(sortOrder);
        enableModified = true;
        UpdateButtons();
    };
    btnEnableAll->OnClick = [this] {
        if (busy)
            return;
        for (HTREEITEM item : PluginNodes()) {
            Node* node = NodeOf(item);
            if (cbPlatform->Checked() && node->record->hiddenTwin)
                continue;
            node->checked = true;
            SetBox(item);
        }
        enableModified = true;
        UpdateButtons();
    };
    for (TButton* twins : {btnPfEnable, btnPfDisable}) {
        const bool on = twins == btnPfEnable;
        twins->OnClick = [this, on] {
            if (busy)
                return;
            for (HTREEITEM item : PluginNodes()) {
                Node* node = NodeOf(item);
                // Only 32-bit plug-ins with the twin flag set; other 32-bit ones keep their box.
                if (node->record->GetBits() == 32 && node->record->hiddenTwin) {
                    node->checked = on;
                    SetBox(item);
                }
            }
            enableModified = true;
            UpdateButtons();
        };
    }

    // The handlers below find their button by its index in this table: 4 is the cancel button, 5
    // and 6 are kept as btnApply and btnUndo. A new entry or another order means changing those
    // indices too.
    struct Action {
        const wchar_t* name;
        const wchar_t* text;
        int left;
        int width;
    } actions[] = {{L"btnRefresh", L"最新の情報に更新", 8, 120},
                   {L"btnReset", L"既定値に戻す", 132, 96},
                   {L"btnHelp", L"ヘルプ", 258, 70},
                   {L"btnOK", L"OK", 436, 80},
                   {L"btnCancel", L"キャンセル", 520, 80},
                   {L"btnApply", L"適用", 604, 80},
                   {L"btnUndo", L"元に戻す", 688, 84}};
    TButton* buttons[7];
    for (int i = 0; i < 7; ++i) {
        auto args = ZrPlaced<TButtonArgs>(bottom, actions[i].name, actions[i].text, actions[i].left,
                                          38, actions[i].width, 26);
        // Escape closes the window as the cancel button does (the value
        // editor keeps its own Escape, which takes back a cell's edit).
        args.isCancel = i == 4;
        buttons[i] = Make<TButton>(args);
    }
    btnApply = buttons[5];
    btnUndo = buttons[6];
    buttons[0]->OnClick = [this] {
        if (busy)
            return;
        Node* node = NodeOf(tree.Selected());
        // Copied as text, because ClearTree deletes the node they come from and the refresh may
        // replace the records.
        const std::wstring path = node ? node->record->GetRelativePath() : L"";
        const std::wstring section = node && node->section ? node->section->name : L"";
        ClearTree();
        memo->SetLinkedText(L"プラグインを検索しています...");
        host.RefreshPlugins();
        // Filled here only if the tree is still empty after the refresh, so it is not built twice.
        if (!tree.Count())
            FillTree();
        SortTree(sortOrder);
        if (!path.empty())
            SelectPlugin(path, section);
    };
    TButton* btnReset2 =
        Make<TButton>(ZrPlaced<TButtonArgs>(bottom, L"btnReset2", L"▼", 228, 38, 24, 26));
    btnReset2->OnClick = [this, btnReset2] {
        if (busy)
            return;
        RECT below = btnReset2->BoundsRect();
        // A RECT is laid out as two POINTs, hence the count of 2: both corners are converted from
        // the parent's client area to screen coordinates.
        MapWindowPoints(btnReset2->Parent()->Handle(), nullptr, reinterpret_cast<POINT*>(&below),
                        2);
        resetMenu.Popup(below.left, below.bottom, this);
    };
    buttons[1]->OnClick = [this] {
        if (busy)
            return;
        // For a section only its rows in the editor go back, still to be applied; a plug-in is
        // reset at once, after a question.
        Node* node = NodeOf(shown);
        if (node && node->section)
            ResetSectionToDefaults();
        else if (node)
            ResetPlugin(node);
    };
    buttons[2]->OnClick = [this] { host.ShowHelp(kHelpContext); };
    buttons[3]->OnClick = [this] {
        if (busy)
            return;
        // No layout check: the form closes, so the tree need not follow what the plug-in lists
        // now.
        ApplySection(shown, false);
        ApplyEnableStates();
        Close();
    };
    buttons[4]->OnClick = [this] {
        if (!busy)
            Close();
    };
    btnApply->OnClick = [this] {
        if (busy)
            return;
        // Does nothing when no section is shown, so the button also serves box changes made while
        // a plug-in or a kind is selected.
        ApplySection(shown, true);
        ApplyEnableStates();
        valuesModified = enableModified = false;
        UpdateButtons();
    };
    btnUndo->OnClick = [this] {
        if (busy)
            return;
        if (Node* node = ShownSection())
            ReadBack(node);
        RevertEnableStates();
    };
    UpdateButtons();
}

// Null for no item and for kind items, which are added without a node. Callers tell the levels
// apart by this: no node for a kind, a node without `section` for a plug-in, one with it for a
// section.
TCfgForm::Node* TCfgForm::NodeOf(HTREEITEM item) const {
    return item ? reinterpret_cast<Node*>(tree.Data(item)) : nullptr;
}

// Null while a kind or a plug-in is shown, so a result that is not null also means that `section`
// is set.
TCfgForm::Node* TCfgForm::ShownSection() const {
    Node* node = NodeOf(shown);
    return node && node->section ? node : nullptr;
}

// Goes from a row to its item by the row's tag, the index FillSection stored. Information rows
// carry -1, and a tag past the item count is refused as well, so callers get null instead of a
// wrong item.
const ZrGixConfigEntry* TCfgForm::ItemOf(int row) const {
    Node* node = ShownSection();
    if (!node || row < 0 || row >= editor.RowCount())
        return nullptr;
    const intptr_t index = editor.Row(row).tag;
    return index >= 0 && index < node->section->itemCount ? &node->section->items[index] : nullptr;
}

// Lists the plug-ins, not the sections, kind by kind in tree order. The handles are copied at this
// moment; a later FillTree or ClearTree makes them stale.
std::vector<HTREEITEM> TCfgForm::PluginNodes() const {
    std::vector<HTREEITEM> plugins;
    for (HTREEITEM kind : kinds)
        for (HTREEITEM item = kind ? tree.FirstChild(kind) : nullptr; item;
             item = tree.NextSibling(item))
            plugins.push_back(item);
    return plugins;
}

// Empties tree, nodes and editor. The items go first, with the selection callbacks off, because
// they point to the nodes and removing them can move the selection. Then the records are unloaded
// and the nodes freed, and `shown` must not keep a deleted item. The callbacks are put back as
// found, which in the destructor means none.
void TCfgForm::ClearTree() {
    auto change = tree.OnChange;
    auto changing = tree.OnChanging;
    tree.OnChange = nullptr;
    tree.OnChanging = nullptr;
    if (tree.HandleAllocated())
        tree.Clear();
    tree.OnChange = change;
    tree.OnChanging = changing;
    // Sections share their plug-in's record, so only the plug-in nodes unload it.
    for (auto& node : nodes)
        if (node->record && !node->section)
            node->record->Unload();
    nodes.clear();
    for (HTREEITEM& kind : kinds)
        kind = nullptr;
    shown = nullptr;
    if (editor.HandleAllocated())
        editor.Clear();
}

bool TCfgForm::InUse(const ZrGix* record) const {
    return std::find(inUse.begin(), inUse.end(), record) != inUse.end();
}

// A mark before the name gives the state: `!!` for one that is not loaded, which wins over `**`
// for one in use. The bit count falls back to the record's own when the module information has
// none; anything but 64 adds `(x86)`, as in `**foo.dll(x86)`.
std::wstring TCfgForm::Caption(const Node& node) const {
    std::wstring text = FileNameOf(node.record->GetRelativePath());
    uint32_t bits = node.record->GetModuleInfo().Bits();
    if (!bits)
        bits = node.record->GetBits();
    if (bits != 64)
        text += L"(x86)";
    if (!Loaded(node.record))
        return L"!!" + text;
    return InUse(node.record) ? L"**" + text : text;
}

// Decides whether the search keeps a record. Pieces between `|` are alternatives: one that occurs
// anywhere in the file name or the extension list is enough. Kind 3 is matched by name alone. Both
// sides are folded, so `flac | .mid` looks for `FLAC` and `.MID`.
bool TCfgForm::Included(ZrGix* record, int kind, const std::wstring& search) const {
    if (search.empty())
        return true;
    if (Folded(search) == L"::ACTIVE::")
        return InUse(record);
    const std::wstring name = Folded(FileNameOf(record->GetRelativePath()));
    const wchar_t* extensions = record->GetModuleInfo().ExtensionList();
    const std::wstring list = kind != 3 && extensions ? Folded(extensions) : std::wstring();
    bool inList = false;
    size_t start = 0;
    while (start <= search.size()) {
        size_t end = search.find(L'|', start);
        if (end == std::wstring::npos)
            end = search.size();
        const std::wstring piece = Folded(Trimmed(search.substr(start, end - start)));
        // For the last piece `end` is the text's size, so `start` goes one past it and the loop
        // ends. Empty pieces are passed over, since an empty text is found in any name; a search
        // made only of bars and blanks therefore keeps nothing.
        start = end + 1;
        if (piece.empty())
            continue;
        if (name.find(piece) != std::wstring::npos)
            return true;
        if (list.find(piece) != std::wstring::npos)
            inList = true;
    }
    return inList;
}

// Rebuilds the tree from the managers with the records that pass the search and the twin box, then
// selects `select` or, if that is null, the record selected before. If the wanted record is
// filtered out, the first plug-in of the first kind that has one is taken, and with no plug-in at
// all the first kind.
void TCfgForm::FillTree(ZrGix* select) {
    Node* selected = NodeOf(tree.Selected());
    if (!select && selected)
        select = selected->record;
    // ClearTree releases the nodes' references, which may be the last ones on this record; this
    // one keeps it alive until the loop has compared it.
    if (select)
        select->AddRef();
    ClearTree();
    std::wstring search = eSch->Text().substr(0, 255);
    const bool hideTwins = cbPlatform->Checked();
    HTREEITEM chosen = nullptr;
    for (int k = 0; k < 5; ++k) {
        ZrGixManager* manager = Kind(k);
        if (!manager)
            continue;
        kinds[k] = tree.Add(nullptr, manager->KindName());
        manager->BeginUpdate();
        for (int i = 0; i < manager->GetCount(); ++i) {
            ZrGix* record = manager->GetAt(i);
            if (!record || (hideTwins && record->hiddenTwin) || !Included(record, k, search))
                continue;
            auto node = std::make_unique<Node>();
            record->AddRef();
            node->record = record;
            // The box starts from the record's flag; later clicks change only the node.
            node->checked = record->Enabled != 0;
            // The item keeps the bare address of the node. Each node is allocated on its own and
            // owned by `nodes`, so the address stays good when the vector grows.
            HTREEITEM item = tree.Add(kinds[k], Caption(*node), LPARAM(node.get()));
            // An expand button only where the plug-in says it has settings.
            ShowButton(item, record->HasSettings());
            nodes.push_back(std::move(node));
            SetBox(item);
            if (record == select)
                chosen = item;
        }
        manager->EndUpdate();
        ShowButton(kinds[k], tree.FirstChild(kinds[k]) != nullptr);
        tree.Expand(kinds[k], true);
    }
    if (select)
        select->Release();
    if (chosen) {
        // The plug-in open at its first section (the node itself without one).
        if (NodeOf(chosen)->record->HasSettings())
            tree.Expand(chosen, true);
        HTREEITEM first = tree.FirstChild(chosen);
        tree.Select(first ? first : chosen);
    } else {
        for (HTREEITEM kind : kinds) {
            if (kind && tree.FirstChild(kind)) {
                chosen = tree.FirstChild(kind);
                break;
            }
        }
        if (!chosen)
            chosen = kinds[0];
        if (chosen)
            tree.Select(chosen);
    }
    MarkHostSettings();
}

// Lists a plug-in's sections on demand and answers whether there are any. A list read before is
// kept while the record counts as loaded; otherwise it is dropped and asked for again. If the
// plug-in fails to list, the node stays without sections and the next call tries again.
bool TCfgForm::Expand(HTREEITEM item) {
    Node* node = NodeOf(item);
    if (!node || node->section)
        return false;
    if (node->items && Loaded(node->record))
        return node->items->GetSectionCount() > 0;
    DeleteSections(item);
    auto* items = new ZrGixConfigEnumerator;
    // Plug-in code runs in this call; should it show a window of its own, the busy count keeps the
    // form from being closed or moved to another item meanwhile.
    BeginBusy();
    const bool listed = node->record->EnumConfig(items) != 0;
    EndBusy();
    if (!listed) {
        items->Release();
        return false;
    }
    // The reference from `new` passes to the plug-in's node. Each section takes one of its own
    // below, because its `section` points into the enumerator.
    node->items = items;
    for (int s = 0; s < items->GetSectionCount(); ++s) {
        auto child = std::make_unique<Node>();
        node->record->AddRef();
        child->record = node->record;
        items->AddRef();
        child->items = items;
        child->section = items->GetSection(s);
        ShowButton(tree.Add(item, child->section->label, LPARAM(child.get())), false);
        nodes.push_back(std::move(child));
    }
    MarkHostSettings();
    tree.Invalidate();
    return items->GetSectionCount() > 0;
}

// Runs after the selection has left a plug-in whose values were just saved. If the plug-in now
// lists a different layout, or fails to list, its sections are removed. Nothing is done when it is
// no longer in the tree, has no sections listed, or has one of them selected again.
void TCfgForm::ListSectionsAgain(ZrGix* record) {
    HTREEITEM plugin = nullptr;
    for (HTREEITEM item : PluginNodes())
        if (NodeOf(item)->record == record)
            plugin = item;
    Node* node = NodeOf(plugin);
    if (busy || !node || !node->items || tree.ParentOf(tree.Selected()) == plugin)
        return;
    BeginBusy();
    auto* fresh = new ZrGixConfigEnumerator;
    const bool listed = record->EnumConfig(fresh) != 0;
    const bool same = listed && node->items->IsSameLayout(fresh);
    fresh->Release();
    // The plug-in was left: loaded for the question only.
    record->Unload();
    EndBusy();
    if (same)
        return;
    // Emptied: opening it lists what the plug-in has now.
    DeleteSections(plugin);
}

// Removes the section items with their nodes and makes the plug-in look unopened. The next sibling
// is fetched before the item goes, and the item goes before its node. `owner` stays valid although
// `nodes` shifts: the vector moves the pointers, not the nodes.
void TCfgForm::DeleteSections(HTREEITEM plugin) {
    Node* owner = NodeOf(plugin);
    for (HTREEITEM child = tree.FirstChild(plugin); child;) {
        HTREEITEM next = tree.NextSibling(child);
        Node* node = NodeOf(child);
        if (child == shown)
            shown = nullptr;
        // Deleting the selected item can make the tree select another; with the callbacks off this
        // neither asks about unsaved values nor fills the editor.
        auto changing = tree.OnChanging;
        auto change = tree.OnChange;
        tree.OnChanging = nullptr;
        tree.OnChange = nullptr;
        tree.Delete(child);
        tree.OnChanging = changing;
        tree.OnChange = change;
        nodes.erase(
            std::remove_if(nodes.begin(), nodes.end(),
                           [node](const std::unique_ptr<Node>& n) { return n.get() == node; }),
            nodes.end());
        child = next;
    }
    if (owner && owner->items) {
        owner->items->Release();
        owner->items = nullptr;
    }
    // Closed as never opened, so that opening it asks for its sections again
    // (the tree stays silent when a node it opened once opens again).
    if (owner) {
        TreeView_SetItemState(tree.Handle(), plugin, 0, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
        ShowButton(plugin, owner->record->HasSettings());
    }
}

// Fills the right side for a new selection: a section gets its values, a plug-in its information,
// a kind its summary. `filling` keeps the clearing from being taken for an edit, and `shown` is
// set before the rows are added because ItemOf finds their items through it. The modified flag
// ends up clear, so unsaved values have to be dealt with earlier, in LeaveNode.
void TCfgForm::ShowNode(HTREEITEM item) {
    filling = true;
    editor.Clear();
    filling = false;
    shown = item;
    Node* node = NodeOf(item);
    if (node && node->section) {
        memo->SetLinkedText(L"");
        FillSection(node);
    } else if (node) {
        int kind = 0;
        for (int k = 0; k < 5; ++k)
            if (kinds[k] == tree.ParentOf(item))
                kind = k;
        if (node->record->HasSettings())
            tree.Expand(item, true);
        memo->SetLinkedText(L"");
        FillInformation(node, kind);
    } else if (item) {
        ShowKindSummary(item);
    } else {
        memo->SetLinkedText(L"");
    }
    valuesModified = false;
    UpdateButtons();
}

void TCfgForm::ShowKindSummary(HTREEITEM kind) {
    int children = 0;
    for (HTREEITEM c = tree.FirstChild(kind); c; c = tree.NextSibling(c))
        ++children;
    wchar_t text[2048];
    swprintf(text, 2048, kKindSummary, children, tree.Caption(kind).c_str());
    memo->SetLinkedText(text);
}

// Asks about unsaved values before the selection moves; false keeps it where it is. Yes applies
// them, No drops them, and Cancel, the default button, stays. A busy form allows no move, so code
// that selects inside BeginBusy has to take this callback off first, as ApplySection does. Between
// sections of one plug-in it stays loaded; going anywhere else unloads it.
bool TCfgForm::LeaveNode(HTREEITEM from, HTREEITEM to) {
    if (busy)
        return false;
    Node* old = NodeOf(from);
    Node* next = NodeOf(to);
    if (valuesModified && old && old->section) {
        const std::wstring question =
            Formatted(kSaveQuestion, old->record->GetRelativePath(), old->section->label);
        const int answer =
            Application.MessageBox(question.c_str(), L"", MB_YESNOCANCEL | MB_DEFBUTTON3);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES) {
            ApplySection(from, false);
            // Moving to another plug-in, the one applied may list other
            // sections or items now: they are read again once the move is
            // over (the node left must outlive the tree's own move).
            if (!next || next->record != old->record) {
                // The reference keeps the record alive until the posted call runs, when the tree
                // may have been rebuilt. `window` is tested then, as the form may be closed by
                // that time, and the reference is dropped in either case.
                ZrGix* record = old->record;
                record->AddRef();
                Application.Post([record] {
                    if (window)
                        window->ListSectionsAgain(record);
                    record->Release();
                });
            }
        }
        valuesModified = false;
    }
    if (old && (!next || next->record != old->record))
        old->record->Unload();
    return true;
}

// Adds one row per item with its stored value, normalised in the same way as an edited one. The
// tag is the item's index, which ItemOf goes by. Drawing stays off until the rows and the key
// column's width are complete.
void TCfgForm::FillSection(Node* node) {
    editor.SetRedraw(false);
    ZrGixConfig* store = node->record->GetConfig();
    int keyWidth = 0;
    filling = true;
    for (int i = 0; i < node->section->itemCount; ++i) {
        const ZrGixConfigEntry& item = node->section->items[i];
        TValueRow row;
        row.key = item.key;
        row.keyText = item.label;
        row.value = ZrCfgNormalizeValue(StoredText(node->record, node->section->name, item), item);
        row.tag = i;
        // A binary item has no value to choose from; it gets the button that OnEllipsis passes to
        // RunAction.
        if (item.type == ZrCfgBinary)
            row.ellipsis = true;
        else
            row.pickList = ZrCfgPickList(item);
        editor.AddRow(row);
        int width = editor.TextWidth(item.label) + 8;
        // Room for the check box drawn at the right end of the key cell, a square as high as the
        // row.
        if (item.type == ZrCfgBool)
            width += editor.RowHeight() + 10;
        keyWidth = std::max(keyWidth, width);
    }
    filling = false;
    if (store)
        store->Release();
    editor.SetKeyColumnWidth(std::max(keyWidth, 120));
    valuesModified = false;
    UpdateButtons();
    editor.SetRedraw(true);
    PrimeEditor();
}

// Lists what is known of a plug-in as read-only rows. Some fields need only the kept information
// (`known`); others need a loaded plug-in (`loaded`) and are otherwise left blank. `kind` must be
// 0 to 4, as it indexes the key names and decides which rows apply.
void TCfgForm::FillInformation(Node* node, int kind) {
    ZrGix* record = node->record;
    const ZrGixModuleInfo& info = record->GetModuleInfo();
    const bool loaded = Loaded(record) && !info.IsEmpty();
    // What a plug-in that did not load still tells from the information kept
    // of it (the plug-in cache): its description, copyright and extensions.
    const bool known = !info.IsEmpty();
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    rows.push_back({L"Path", record->GetRelativePath()});
    rows.push_back({L"Type", loaded ? Kind(kind)->KindName() : L"Failed to load Plug-in"});
    rows.push_back({L"Description", known && info.Description() ? info.Description() : L""});
    std::wstring copyright = known && info.CopyrightText() ? info.CopyrightText() : L"";
    for (size_t at; (at = copyright.find(L"\r\n")) != std::wstring::npos;)
        copyright.replace(at, 2, L"\n");
    bool first = true;
    size_t start = 0;
    do {
        const size_t end = copyright.find(L'\n', start);
        rows.push_back({first ? L"Copyright" : L" ", copyright.substr(start, end - start)});
        first = false;
        start = end == std::wstring::npos ? end : end + 1;
    } while (start != std::wstring::npos);
    const wchar_t* extensions = known ? info.ExtensionList() : nullptr;
    const wchar_t* second = known ? info.MultiExtensionList() : nullptr;
    if (kind != 3)
        rows.push_back({L"SupportExts", extensions ? extensions : L""});
    // Indexed by kind; null leaves the row out, as for kind 3, which gets no extension rows.
    const wchar_t* secondKeys[5] = {L"MultiSongExts", L"MultiSongExts", L"ToExts", nullptr,
                                    L"SolidExts"};
    if (secondKeys[kind])
        rows.push_back({secondKeys[kind], second ? second : L""});
    wchar_t text[128] = L"";
    if (loaded) {
        const uint32_t version = info.InterfaceVersion();
        if (kind == 0)
            swprintf(text, 128,
                     version == 200   ? L"%u(new gix)"
                     : version == 100 ? L"%u(old gix)"
                                      : L"",
                     version);
        else
            swprintf(text, 128, L"%u(new gix beta)", version);
    }
    rows.push_back({L"ModuleVersion", text});
    text[0] = 0;
    // A failed load tells in the version once the plug-in loaded this run;
    // one that never did tells nothing of it.
    if (record->LoadSuccess == 0 && record->WasLoadedOnce())
        swprintf(text, 128, L"%u", 4294967295u);
    else if (loaded)
        swprintf(text, 128, L"%u", info.PluginVersion());
    rows.push_back({L"Version", text});
    text[0] = 0;
    if (loaded) {
        const int32_t limit = info.InstanceLimit();
        // -1 and 0 have their own texts. Other limits show one less than the value: 3 gives 2 with
        // Yes, 2 gives 1 with No.
        if (limit == -1)
            swprintf(text, 128, L"System Unique(MultipleInstance=No)");
        else if (limit == 0)
            swprintf(text, 128, L"∞(MultipleInstance=Yes)");
        else
            swprintf(text, 128, L"%u(MultipleInstance=%ls)", uint32_t(limit - 1),
                     uint32_t(limit - 1) >= 2 ? L"Yes" : L"No");
    }
    rows.push_back({L"Reentrant", text});
    text[0] = 0;
    if (loaded) {
        const GUID id = info.Guid();
        StringFromGUID2(id, text, 128);
    }
    rows.push_back({L"GUID", text});
    if (kind <= 2) {
        const uint32_t tags = info.TagFlags();
        std::wstring tagText;
        if (loaded) {
            // Bit 0 gives Title and bit 1 Extra, so a value of 3 reads `Title | Extra`. Other bits
            // are not looked at.
            if (tags & 1)
                tagText = L"Title";
            if (tags & 2)
                tagText += tagText.empty() ? L"Extra" : L" | Extra";
            if (!(tags & 3))
                tagText = L"not supported";
        }
        rows.push_back({L"TagInfo", tagText});
    }
    rows.push_back(
        {L"Config", loaded ? (info.HasSettings() ? L"supported" : L"not supported") : L""});
    rows.push_back(
        {L"Platform", loaded ? (info.Bits() == 32 ? L"x86(32bit)" : L"x64(64bit)") : L""});
    text[0] = 0;
    if (record->fileTime.dwLowDateTime || record->fileTime.dwHighDateTime) {
        FILETIME local;
        SYSTEMTIME time;
        FileTimeToLocalFileTime(&record->fileTime, &local);
        FileTimeToSystemTime(&local, &time);
        swprintf(text, 128, L"%4d/%02d/%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay,
                 time.wHour, time.wMinute, time.wSecond);
    }
    rows.push_back({L"TimeStamp", text});
    int keyWidth = 0;
    for (const auto& [key, value] : rows) {
        TValueRow row;
        row.key = key;
        row.value = value;
        row.readOnly = true;
        // Makes ItemOf return null, so the editor's callbacks do not take the row for a setting.
        row.tag = -1;
        // The plug-in's folder goes to the first send-to program.
        row.ellipsis = key == L"Path";
        editor.AddRow(row);
        keyWidth = std::max(keyWidth, editor.TextWidth(key) + 8);
    }
    editor.SetKeyColumnWidth(keyWidth);
    // The documents beside the plug-in file (its read-me), in the viewer's face.
    memo->SetFontName(documentFace);
    memo->SetLinkedText(memo->ShowDocuments(ZrFileName(record->GetFullPath()), nullptr, nullptr));
}

// Writes the memo for a row of the section shown. A row without an item, such as -1, gets the
// section's own description. Plug-in and kind pages have no section, and their memo is left alone.
void TCfgForm::ShowItemHelp(int row) {
    Node* node = ShownSection();
    if (!node)
        return;
    std::wstring text = L"Section=" + std::wstring(node->section->name) + L"\r\n";
    const ZrGixConfigEntry* item = row >= 0 ? ItemOf(row) : nullptr;
    if (!item) {
        if (node->section->description[0])
            text += L"\r\n" + std::wstring(node->section->description);
        memo->SetLinkedText(text);
        return;
    }
    text += L"Key=" + std::wstring(item->key) + L"\r\n";
    text += L"Type=" + std::wstring(ZrCfgTypeName(item->type)) + L"\r\n";
    if (item->defaultText[0])
        text += L"Default=" + std::wstring(item->defaultText) + L"\r\n";
    if (item->type == ZrCfgFile && item->minimumText[0]) {
        text += L"Filter=\r\n";
        // For a file item this text is a list of name and pattern pairs, each part ended by a NUL,
        // with an empty name at the end. `Bank` and `*.bnk` come out as `Bank; *.bnk`. A name
        // without a pattern ends the list.
        for (const wchar_t* at = item->minimumText; *at;) {
            const wchar_t* pattern = at + wcslen(at) + 1;
            if (!*pattern)
                break;
            text += std::wstring(at) + L"; " + pattern + L"\r\n";
            at = pattern + wcslen(pattern) + 1;
        }
    } else {
        if (item->minimumText[0])
            text += L"Min=" + std::wstring(item->minimumText) + L"\r\n";
        if (item->maximumText[0])
            text += L"Max=" + std::wstring(item->maximumText) + L"\r\n";
    }
    if (item->description[0])
        text += L"\r\n" + std::wstring(item->description);
    memo->SetLinkedText(text);
}

// Hands a section's items to the plug-in: the editor's values or, with `defaults`, the items'
// defaults. From the editor only values that differ from the stored ones are sent; defaults are
// sent without comparing. The result is the largest answer and never below 0; AfterApply and
// ResetPlugin derive from it what has to be reopened.
int32_t TCfgForm::ApplySectionValues(ZrGix* record, const ZrGixConfigGroup* section,
                                     bool defaults) {
    if (!section)
        return 0;
    ZrGixConfig* store = record->GetConfig();
    int32_t result = 0;
    bool applied = false;
    for (int i = 0; i < section->itemCount; ++i) {
        const ZrGixConfigEntry& item = section->items[i];
        if (item.type == ZrCfgBinary)
            continue;
        std::wstring text = item.defaultText;
        if (!defaults) {
            // With `defaults` the rows are not looked at, so the section need not be the one
            // shown; otherwise an item without a row is left alone.
            const int row = editor.FindRow(item.key);
            if (row < 0)
                continue;
            text = editor.Value(row);
        }
        text = ZrCfgNormalizeValue(text, item);
        // ApplyConfig takes an integer, a double and a text at once, so the number parsed is also
        // converted to the other type: an integer 3 goes as 3 and 3.0, a float 2.7 as 2 and 2.7,
        // each with its text.
        int64_t n = 0;
        double x = 0;
        if (item.type == ZrCfgBool || item.type == ZrCfgInt) {
            n = ZrStrToInt64(text.c_str(), item.value.i);
            if (!defaults && n == record->GetConfigInt(section->name, item.key, item.value.i))
                continue;
            x = double(n);
        } else if (item.type == ZrCfgFloat) {
            x = ZrStrToDouble(text.c_str(), item.value.f);
            if (!defaults && x == record->GetConfigFloat(section->name, item.key, item.value.f))
                continue;
            n = int64_t(x);
        } else {
            // A command entry still in the cell is no path and is cleared before it can be stored.
            if ((item.type == ZrCfgFile || item.type == ZrCfgFolder) &&
                (text == ZrCfgPickEntry || text == ZrCfgOpenFolderEntry))
                text.clear();
            if (!defaults && text == StoredText(record, section->name, item))
                continue;
        }
        BeginBusy();
        const int32_t answer = record->ApplyConfig(section->name, item.key, n, x, text.c_str());
        EndBusy();
        result = std::max(result, answer);
        applied = true;
    }
    // Only when something was sent: one closing call for the section, whose answer counts as well,
    // and then the save. An apply without changes neither calls the plug-in nor writes the store.
    if (applied) {
        BeginBusy();
        result = std::max(result, record->ApplyConfig(section->name, L"", 0, 0.0, L""));
        EndBusy();
        if (store)
            store->Save();
    }
    if (store)
        store->Release();
    return result;
}

// Puts the stored values back into the rows. After an apply this shows what was really kept,
// should it differ from what was typed; for the undo button it drops the edits. `filling` keeps it
// from counting as an edit.
void TCfgForm::ReadBack(Node* node) {
    filling = true;
    for (int i = 0; i < node->section->itemCount; ++i) {
        const ZrGixConfigEntry& item = node->section->items[i];
        const int row = editor.FindRow(item.key);
        if (row >= 0)
            editor.SetValue(row, ZrCfgNormalizeValue(
                                     StoredText(node->record, node->section->name, item), item));
    }
    filling = false;
}

int32_t TCfgForm::CommitSection(Node* node) {
    const int32_t result = ApplySectionValues(node->record, node->section, false);
    ReadBack(node);
    return result;
}

std::wstring TCfgForm::ControllerPath() {
    ZrMediaPlayer* controller = host.PlayController();
    if (!controller || !controller->path.container)
        return L"";
    return controller->path.container;
}

// Has to be taken before a change is made, because AfterApply and ApplyEnableStates call Compare
// on it once the change is in. Without a controller it is null, and the comparison is left out.
std::unique_ptr<ZrPluginChoice> TCfgForm::Snapshot() {
    ZrMediaPlayer* controller = host.PlayController();
    return controller ? std::make_unique<ZrPluginChoice>(*controller) : nullptr;
}

// Acts on the plug-in's answer: 1 only notifies the wrappers, 0 and -1 do nothing, and from 2 on
// the host is asked to reopen if wrappers are live or Compare calls for a restart. From 3 on
// unloading is wanted too; with nothing to reopen, the idle plug-ins and the remote pool are then
// shut down here.
void TCfgForm::AfterApply(ZrGix* record, int32_t result, ZrPluginChoice* choice) {
    BeginBusy();
    if (result == 1) {
        record->NotifyWrappers();
    } else if (result != 0 && result != -1) {
        bool outputDisabled = false;
        bool restart = false;
        if (choice) {
            const std::wstring portA = host.CurrentPortA();
            restart = choice->Compare(&outputDisabled, portA.c_str(),
                                      [this] { host.SelectMidiTemplate(0, false); });
        }
        if (outputDisabled)
            host.StopPlaybackForPlugins();
        // Compared as unsigned, so a negative answer other than -1 also means unload: -2 becomes
        // 4294967294. Such an answer can come only through RunAction, since ApplySectionValues
        // starts at 0.
        const bool unload = uint32_t(result) >= 3;
        if (record->HasLiveWrappers() || restart) {
            host.ReopenAfterPluginChange(unload || restart, record);
        } else if (unload) {
            UnloadEveryIdle();
            ZrShutdownRemotePool();
        }
    }
    EndBusy();
}

// Saves the values of a section and, with `layoutCheck`, makes the tree follow if the plug-in
// lists other sections or items afterwards. The snapshot comes first, then the commit, then
// AfterApply. For an item that is no section, or on a busy form, it returns at once and leaves the
// modified flag alone.
void TCfgForm::ApplySection(HTREEITEM item, bool layoutCheck) {
    Node* node = NodeOf(item);
    if (!node || !node->section || busy)
        return;
    const int row = editor.CurrentRow();
    auto choice = Snapshot();
    AfterApply(node->record, CommitSection(node), choice.get());
    if (layoutCheck) {
        BeginBusy();
        // Copied as text: DeleteSections below frees `node`, and SelectPlugin then looks the
        // section up by name.
        const std::wstring section = node->section->name;
        const std::wstring path = node->record->GetRelativePath();
        HTREEITEM plugin = tree.ParentOf(item);
        Node* owner = NodeOf(plugin);
        bool same = false;
        if (owner && owner->items) {
            auto* fresh = new ZrGixConfigEnumerator;
            owner->record->EnumConfig(fresh);
            same = owner->items->IsSameLayout(fresh);
            fresh->Release();
        }
        if (!same) {
            // LeaveNode refuses moves while the form is busy, so it is taken off for this one. The
            // plug-in itself is selected first, so that no section about to be deleted is still
            // selected.
            auto changing = tree.OnChanging;
            tree.OnChanging = nullptr;
            tree.Select(plugin);
            tree.OnChanging = changing;
            DeleteSections(plugin);
        }
        // Before SelectPlugin, whose move LeaveNode would otherwise refuse.
        EndBusy();
        if (!same)
            SelectPlugin(path, section);
        // The new list may be shorter, so the row is checked before it is selected again.
        if (row >= 0 && row < editor.RowCount())
            editor.SelectCell(row, editor.CurrentColumn());
        // The value typed over next replaces the applied one.
        if (HWND field = editor.InplaceEditor(); field && GetFocus() == field)
            SendMessageW(field, EM_SETSEL, 0, -1);
    }
    valuesModified = false;
    UpdateButtons();
    MarkHostSettings();
    lastApply = GetTickCount();
}

HIMAGELIST TCfgForm::CreateCheckBoxImages() {
    // The images are never drawn (the window draws its boxes itself): they
    // give the box its room before the text, and the tree's hit test its place.
    HIMAGELIST list = ImageList_Create(kBoxSize, kBoxSize, ILC_COLOR32, 5, 0);
    ImageList_SetImageCount(list, 5);
    return list;
}

// Sets the expand button by hand, so that a plug-in can show one before its sections are listed.
void TCfgForm::ShowButton(HTREEITEM item, bool children) {
    TVITEMW data = {};
    data.mask = TVIF_CHILDREN;
    data.hItem = item;
    data.cChildren = children ? 1 : 0;
    TreeView_SetItem(tree.Handle(), &data);
}

// Bold marks a plug-in whose record is not at its defaults, and with it the section named
// ZrGixHostSection. It is run again after stored values change and after sections are added, as
// new items start plain.
void TCfgForm::MarkHostSettings() {
    for (HTREEITEM item : PluginNodes()) {
        const UINT bold = NodeOf(item)->record->IsAtDefaults() ? 0 : TVIS_BOLD;
        TreeView_SetItemState(tree.Handle(), item, bold, TVIS_BOLD);
        for (HTREEITEM child = tree.FirstChild(item); child; child = tree.NextSibling(child)) {
            Node* section = NodeOf(child);
            if (section && section->section && !wcscmp(section->section->name, ZrGixHostSection))
                TreeView_SetItemState(tree.Handle(), child, bold, TVIS_BOLD);
        }
    }
}

// Clear is 1 and checked 2, with 2 more for a plug-in that is not loaded, so a checked one that
// failed to load gets image 4.
void TCfgForm::SetBox(HTREEITEM item) {
    Node* node = NodeOf(item);
    if (!node || node->section)
        return;
    const int image = (node->checked ? 2 : 1) + (Loaded(node->record) ? 0 : 2);
    TreeView_SetItemState(tree.Handle(), item, INDEXTOSTATEIMAGEMASK(image), TVIS_STATEIMAGEMASK);
}

// Changes the node only, so closing with the cancel button leaves the record's flag as it was.
void TCfgForm::ToggleEnabled(HTREEITEM item) {
    Node* node = NodeOf(item);
    if (busy || !node || node->section)
        return;
    node->checked = !node->checked;
    SetBox(item);
    enableModified = true;
    UpdateButtons();
}

// Writes the boxes to the records and the twin setting to the host, then lets Compare tell whether
// the output must stop or the song be reopened. The snapshot has to come before the flags change.
// Records left out of the tree by the search or as hidden twins are not touched by the loop.
void TCfgForm::ApplyEnableStates() {
    auto choice = Snapshot();
    for (HTREEITEM item : PluginNodes()) {
        Node* node = NodeOf(item);
        node->record->Enabled = node->checked ? 1 : 0;
    }
    host.SetDisableX86Twins(cbPlatform->Checked());
    if (!choice)
        return;
    bool outputDisabled = false;
    const std::wstring portA = host.CurrentPortA();
    const bool restart = choice->Compare(&outputDisabled, portA.c_str(),
                                         [this] { host.SelectMidiTemplate(0, false); });
    if (outputDisabled)
        host.StopPlaybackForPlugins();
    if (restart)
        host.ReopenAfterPluginChange(true, nullptr);
}

void TCfgForm::RevertEnableStates() {
    for (HTREEITEM item : PluginNodes()) {
        Node* node = NodeOf(item);
        node->checked = node->record->Enabled != 0;
        SetBox(item);
    }
    cbPlatform->SetChecked(host.Settings().DisableRevGixX64 != 0);
    tree.Invalidate();
}

// Changes only the rows; nothing reaches the plug-in until the values are applied, so leaving the
// section still asks. Binary items are passed over.
void TCfgForm::ResetSectionToDefaults() {
    Node* node = ShownSection();
    if (!node)
        return;
    filling = true;
    for (int i = 0; i < node->section->itemCount; ++i) {
        const ZrGixConfigEntry& item = node->section->items[i];
        const int row = editor.FindRow(item.key);
        if (row >= 0 && item.type != ZrCfgBinary)
            editor.SetValue(row, ZrCfgNormalizeValue(item.defaultText, item));
    }
    filling = false;
    SetModified(true);
    PrimeEditor();
}

// Resets the stored settings at once, after a question whose default answer is No. `node` may be a
// section; the reset covers its whole plug-in. If the sections were listed, their defaults are
// also sent to the plug-in, and the largest answer decides between notifying and reopening.
void TCfgForm::ResetPlugin(Node* node) {
    const std::wstring question = Formatted(kResetQuestion, node->record->GetRelativePath());
    if (Application.MessageBox(question.c_str(), L"", MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    ZrGix* record = node->record;
    BeginBusy();
    if (ZrGixConfig* store = record->GetConfig()) {
        record->ResetConfig();
        store->Release();
    } else {
        record->ResetConfig();
    }
    EndBusy();
    // Climbs from a section to its plug-in's node, whose enumerator holds the list of sections.
    HTREEITEM plugin = shown;
    while (plugin && NodeOf(plugin) && NodeOf(plugin)->section)
        plugin = tree.ParentOf(plugin);
    Node* owner = NodeOf(plugin);
    if (owner && owner->items) {
        int32_t largest = 0;
        for (int s = 0; s < owner->items->GetSectionCount(); ++s)
            largest =
                std::max(largest, ApplySectionValues(record, owner->items->GetSection(s), true));
        if (largest == 1)
            record->NotifyWrappers();
        else if (largest != 0)
            host.ReopenAfterPluginChange(uint32_t(largest) > 2, record);
    }
    // Builds the page again, as its rows still show the values from before the reset; this also
    // clears the modified flag.
    ShowNode(tree.Selected());
    MarkHostSettings();
}

// Goes through the managers, not the tree, so plug-ins that the search or the twin box leaves out
// are reset too. The first record with live wrappers is enough to have the host reopen once, after
// the whole loop.
void TCfgForm::ResetAll(bool hostOnly) {
    if (Application.MessageBox(hostOnly ? kResetAllHostQuestion : kResetAllQuestion, L"",
                               MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    ZrGix* live = nullptr;
    BeginBusy();
    for (int k = 0; k < 5; ++k) {
        ZrGixManager* manager = Kind(k);
        if (!manager)
            continue;
        manager->BeginUpdate();
        for (int i = 0; i < manager->GetCount(); ++i) {
            ZrGix* record = manager->GetAt(i);
            if (hostOnly)
                record->ResetHostSettings();
            else
                record->ResetConfig();
            if (!live && record->HasLiveWrappers())
                live = record;
        }
        manager->EndUpdate();
    }
    EndBusy();
    if (live)
        host.ReopenAfterPluginChange(false, live);
    ShowNode(tree.Selected());
    MarkHostSettings();
    tree.Invalidate();
}

// Serves the button in a row. On a plug-in's page the Path row sends the plug-in's folder to the
// host's first program; in a section a binary item runs its action through ApplyConfig, with the
// answer handled as after an apply.
void TCfgForm::RunAction(int row) {
    if (Node* plugin = NodeOf(shown); plugin && !plugin->section) {
        if (!busy && row >= 0 && row < editor.RowCount() && editor.Row(row).key == L"Path") {
            wchar_t folder[MAX_PATH] = {};
            ZrGetFolder(folder, plugin->record->GetFullPath(), sizeof(folder));
            host.SendToFirstProgram(folder);
        }
        return;
    }
    const ZrGixConfigEntry* item = ItemOf(row);
    Node* node = ShownSection();
    if (!item || !node || item->type != ZrCfgBinary || busy || GetTickCount() - lastApply < 100)
        return;
    auto choice = Snapshot();
    BeginBusy();
    const int32_t result = node->record->ApplyConfig(node->section->name, item->key, 0, 0.0, L"");
    EndBusy();
    // Both flags are put back afterwards, so running an action neither enables nor disables the
    // apply button.
    const bool values = valuesModified;
    const bool enables = enableModified;
    ReadBack(node);
    AfterApply(node->record, result, choice.get());
    valuesModified = values;
    enableModified = enables;
    UpdateButtons();
    // Starts the 100 ms in which another press of the row's button, or Enter in the editor, is
    // ignored.
    lastApply = GetTickCount();
}

// Lets the user choose a file or folder for the row. The cell holds the command entry at this
// point, so the stored value goes back first and remains if the dialog is cancelled. The dialog is
// given the stored path only if that still exists.
void TCfgForm::PickPath(int row) {
    const ZrGixConfigEntry* item = ItemOf(row);
    Node* node = ShownSection();
    if (!item || !node)
        return;
    const std::wstring stored = StoredText(node->record, node->section->name, *item);
    editor.SetValue(row, stored);
    BeginBusy();
    std::wstring chosen;
    bool picked;
    if (item->type == ZrCfgFolder) {
        picked = zrCfgPickFolder(Handle(), ZrFolderExists(stored.c_str()) ? stored : L"", &chosen);
        // Folder values end in a backslash: `D:\Data` gets one added, while a root such as `D:\`
        // is left alone.
        if (picked && !chosen.empty() && chosen.back() != L'\\')
            chosen += L'\\';
    } else {
        // The filter's name and pattern pairs, each text ended by its NUL,
        // and the NUL of the text (an empty name) ending the list, as the
        // dialog takes them.
        std::wstring filter;
        for (const wchar_t* at = item->minimumText; *at; at += wcslen(at) + 1) {
            filter += at;
            filter += L'\0';
        }
        // An item that names no file type takes any file: the dialog opens
        // on nothing without a pair.
        static const wchar_t anyFile[] = L"すべてのファイル(*.*)\0*.*\0";
        // One less than the array's size leaves out the literal's closing NUL, which c_str
        // supplies again. The length is given so that the NULs inside the text are copied too.
        if (filter.empty())
            filter.assign(anyFile, sizeof(anyFile) / sizeof(anyFile[0]) - 1);
        picked = zrCfgPickFile(Handle(), filter.c_str(), item->label, L"",
                               ZrFileExists(stored.c_str()) ? stored : L"", &chosen);
    }
    EndBusy();
    if (picked && !chosen.empty()) {
        editor.SetValue(row, chosen);
        SetModified(true);
    }
}

// Anything other than `0` or `false` counts as on and becomes `0`.
void TCfgForm::ToggleBool(int row) {
    const std::wstring& value = editor.Value(row);
    editor.SetValue(row, value == L"0" || value == L"false" ? L"1" : L"0");
    SetModified(true);
}

void TCfgForm::SetModified(bool values) {
    if (values)
        valuesModified = true;
    UpdateButtons();
}

void TCfgForm::UpdateButtons() {
    const bool on = valuesModified || enableModified;
    if (btnApply)
        btnApply->SetEnabled(on);
    if (btnUndo)
        btnUndo->SetEnabled(on);
}

// Calls nest, and each needs its EndBusy on every path; a missing one would leave the form
// refusing to close and to move its selection. Only the twin box is greyed here, so handlers test
// `busy` themselves where it matters.
void TCfgForm::BeginBusy() {
    ++busy;
    if (cbPlatform)
        cbPlatform->SetEnabled(false);
}

void TCfgForm::EndBusy() {
    if (--busy <= 0 && cbPlatform)
        cbPlatform->SetEnabled(true);
}

// Finds a plug-in by its folded path and selects it or one of its sections; a section that is not
// listed leaves the plug-in itself as the target. False means that the path is not in the tree,
// for example because the search leaves it out. True means it was found, even if LeaveNode refused
// the move.
bool TCfgForm::SelectPlugin(const std::wstring& relativePath, const std::wstring& section) {
    const std::wstring wanted = Folded(relativePath);
    for (HTREEITEM item : PluginNodes()) {
        Node* node = NodeOf(item);
        if (Folded(node->record->GetRelativePath()) != wanted)
            continue;
        HTREEITEM target = item;
        if (section.empty()) {
            tree.Select(item);
            if (node->record->HasSettings())
                tree.Expand(item, true);
        } else {
            // Expanding lists the sections, which may not exist as items before that.
            tree.Expand(item, true);
            for (HTREEITEM child = tree.FirstChild(item); child; child = tree.NextSibling(child)) {
                Node* sectionNode = NodeOf(child);
                if (sectionNode && sectionNode->section &&
                    Folded(sectionNode->section->name) == Folded(section)) {
                    target = child;
                    break;
                }
            }
        }
        tree.Select(target);
        TreeView_EnsureVisible(tree.Handle(), target);
        return true;
    }
    return false;
}

void TCfgForm::ForgetInUse() {
    for (ZrGix* record : inUse)
        record->Release();
    inUse.clear();
}

// Collects the plug-ins the player uses: up to nine playing ones, then converter, output device
// and archive readers, cut to nine in all, so with nine playing the later ones are dropped. The
// label, the captions, the in-use search and SelectNextInUse work from this list.
void TCfgForm::SetActivePlugins(ZrMediaPlayer* controller) {
    ForgetInUse();
    if (controller) {
        for (int i = 0; i < 9; ++i) {
            ZrGix* playing = controller->GetPlayingGix(i);
            if (!playing)
                break;
            inUse.push_back(playing);
        }
        ZrGix* others[2] = {controller->GetConverterGix(), controller->GetOutputDeviceGix()};
        for (ZrGix* other : others)
            if (other)
                inUse.push_back(other);
        ZrArcGix** archives = nullptr;
        if (ZrGix* archive = controller->GetArchiveGixes(&archives))
            inUse.push_back(archive);
        // The array ends with a null entry and is freed here after the loop. The test passes over
        // readers already listed, such as the one just added.
        for (ZrArcGix** at = archives; at && *at; ++at)
            if (!InUse(*at))
                inUse.push_back(*at);
        free(archives);
    }
    // Cut before the references are taken, so that ForgetInUse later releases exactly the records
    // that were counted.
    if (inUse.size() > 9)
        inUse.resize(9);
    // The song may close and a rescan drop these records from their
    // managers while the window still names them: it holds its own.
    for (ZrGix* record : inUse)
        record->AddRef();
    std::wstring names;
    for (ZrGix* record : inUse)
        names += (names.empty() ? L"" : L" /") + std::wstring(record->GetRelativePath());
    lbdecgix->SetText(names.substr(0, 1299));
    for (HTREEITEM item : PluginNodes())
        tree.SetCaption(item, Caption(*NodeOf(item)));
}

// Steps to the record after the selected one, and to the first one at the end of the list or when
// the selection is not in use. A section counts as its plug-in, since both nodes hold the same
// record.
void TCfgForm::SelectNextInUse() {
    if (busy || inUse.empty())
        return;
    Node* node = NodeOf(tree.Selected());
    auto at = node ? std::find(inUse.begin(), inUse.end(), node->record) : inUse.end();
    ZrGix* next = at == inUse.end() || at + 1 == inUse.end() ? inUse.front() : *(at + 1);
    SelectPlugin(next->GetRelativePath(), L"");
    tree.SetFocus();
}
