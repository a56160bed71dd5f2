// The main window's media explorer page in this process over zrmpc and
// zrwavout: a folder handed over by "/mx" is opened in the tree and listed,
// and Enter in the file list plays a song alone or adds the selection to the
// play list, as the modifier keys say.
#include <gtest/gtest.h>

#include <windows.h>

#include <dbt.h>

#include <functional>
#include <string>
#include <vector>

#include "app/frm_midi.h"
#include "app/frm_midi_menus.h"
#include "base/settings/app_init.h"
#include "base/settings/settings_paths.h"
#include "ui/menu.h"
#include "ui/page_control.h"
#include "ui/speed_button.h"
#include "settings/explorer/fav_form.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "settings/explorer/frm_midi_explore.h"
#include "base/settings/settings_records.h"
#include "tests/app/main_window_owner.h"
#include "tests/app/send_to_hooks.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/ui/ui_test_support.h"
#include "ui/screenshot.h"
#include "base/settings/reg_key.h"
#include "settings/config/cfg_dlg_host.h"
#include <commctrl.h>
#include <ostream>

namespace {

std::wstring Env(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? value : L"";
}

void Copy(const std::wstring& source, const std::wstring& folder, const wchar_t* name) {
    ZrCreateFolders(folder.c_str(), true);
    CopyFileW(source.c_str(), (folder + name).c_str(), FALSE);
}

// Holds the modifier keys down for the view's GetKeyState while it lives.
class HeldKeys {
public:
    HeldKeys(bool ctrl, bool shift) {
        GetKeyboardState(saved);
        BYTE state[256];
        memcpy(state, saved, sizeof(state));
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
    }
    ~HeldKeys() { SetKeyboardState(saved); }

private:
    BYTE saved[256];
};

class ExplorerPage : public UiTest {
protected:
    static void SetUpTestSuite() { ZrAppInit(); }
    static void TearDownTestSuite() { ZrAppDone(); }
    void SetUp() override {
        UiTest::SetUp();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
        folders = std::make_unique<HostFolders>();
        Copy(Env(L"ORVAN_ZRMPC"), folders->program() + L"Plugins\\zrmpc\\", L"zrmpc.gix");
        Copy(Env(L"ORVAN_ZRWAVOUT"), folders->program() + L"Device\\zrwavout\\", L"zrwavout.gix");
        std::string out;
        for (wchar_t c : folders->program() + L"out\\")
            out += static_cast<char>(c);
        ZrCreateFolders((folders->program() + L"out").c_str(), true);
        WriteBytes(folders->program() + L"Device\\zrwavout\\zrwavout.gix.recipe",
                   "depths=16\nclock=virtual\nfolder=" + out + "\n");
        music = folders->root() + L"music";
        const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
        Copy(fixtures + L"s1.mpc", music + L"\\", L"s1.mpc");
        Copy(fixtures + L"s2.mpc", music + L"\\", L"s2.mpc");
        WriteBytes(music + L"\\readme.txt", "not a song\n");
    }
    void TearDown() override {
        folders.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
        UiTest::TearDown();
    }
    // Sends a key to the view as the keyboard would, with the modifiers held.
    static void PressKey(TWindow& view, WORD key, bool ctrl = false, bool shift = false) {
        HeldKeys held(ctrl, shift);
        SendMessageW(view.Handle(), WM_KEYDOWN, key, 1);
        SendMessageW(view.Handle(), WM_KEYUP, key, 0xC0000001);
    }
    // A main window with the explorer page listing folder (rows of it).
    MainWindowPtr StartOn(const std::wstring& folder, int rows) {
        MainWindowPtr form = StartMainWindow();
        if (!form)
            return form;
        form->ShowExplorerViews(folder.c_str());
        EXPECT_TRUE(PumpUntil([&] {
            return form->ExplorerList() && form->ExplorerList()->ItemCount() == rows &&
                   !form->ExplorerList()->IsListing();
        })) << "rows: "
            << (form->ExplorerList() ? form->ExplorerList()->ItemCount() : -1);
        return form;
    }
    // A key as the message loop meets it in the window with the focus (the
    // main window's shortcuts included), with the modifiers held.
    static void PostKey(TWindow& view, WORD key, bool ctrl = false, bool alt = false) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_MENU] = alt ? 0x80 : 0;
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        view.SetFocus();
        PostMessageW(view.Handle(), alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0);
        Application.ProcessMessages();
        keys[VK_CONTROL] = 0;
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    }
    std::unique_ptr<HostFolders> folders;
    std::wstring music;
};

// The files the shell was asked to show the properties of.
std::vector<std::wstring> propertiesShown;
BOOL RecordProperties(SHELLEXECUTEINFOW* info) {
    propertiesShown.push_back(info->lpFile ? info->lpFile : L"");
    return TRUE;
}

// The middle of a row of a list view, in its client coordinates.
LPARAM RowPoint(TListView& list, int row) {
    const RECT rect = list.RowRect(row);
    return MAKELPARAM(rect.left + 20, (rect.top + rect.bottom) / 2);
}

// A column header dragged by the mouse onto another header's left part.
void DragHeader(TListView& list, int column, int onto) {
    HWND header = ListView_GetHeader(list.Handle());
    RECT from = {}, to = {};
    Header_GetItemRect(header, column, &from);
    Header_GetItemRect(header, onto, &to);
    const int y = (from.top + from.bottom) / 2;
    const int x0 = (from.left + from.right) / 2, x1 = to.left + 4;
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y));
    for (int step = 1; step <= 8; ++step)
        SendMessageW(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + (x1 - x0) * step / 8, y));
    SendMessageW(header, WM_LBUTTONUP, 0, MAKELPARAM(x1, y));
    Settle(50);
}

TEST_F(ExplorerPage, FolderHandedOverIsListedAndEnterPlaysOrAdds) {
    MainWindowPtr form = StartMainWindow();
    ASSERT_TRUE(form);
    // A second start's "/mx" with the folder: the page opens it.
    form->ProcessCommandLine((L"/mx:\"" + music + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([&] {
        return form->ExplorerList() && form->ExplorerList()->ItemCount() == 2 &&
               !form->ExplorerList()->IsListing();
    }));
    TZrFolderView& tree = *form->ExplorerTree();
    TZrFileView& list = *form->ExplorerList();
    EXPECT_EQ(tree.GetSelectedPath(), music);
    EXPECT_EQ(list.Item(0).name, L"s1.mpc");
    EXPECT_EQ(list.Item(1).name, L"s2.mpc");
    Settle(300);
    EXPECT_TRUE(
        ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\explorer_page.png").c_str()));

    // Enter on one song plays it without the list ("OnDblClickSinglePlay").
    list.SetFocus();
    list.SetSelected(1, true);
    PressKey(list, VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return form->PlayState() == 1; }));
    EXPECT_EQ(form->CurrentItem(), music + L"\\s2.mpc");
    EXPECT_EQ(form->ListCount(), 0);

    // Ctrl+A, then Shift+Enter adds both songs without playing anew.
    PressKey(list, 'A', true);
    EXPECT_EQ(list.SelCount(), 2);
    PressKey(list, VK_RETURN, false, true);
    EXPECT_EQ(form->ListCount(), 2);
    EXPECT_EQ(form->CurrentItem(), music + L"\\s2.mpc");

    // Ctrl+Enter on the first song adds it again and plays it. A user's keys
    // come later than the guard after the open of the song playing: a request
    // within it is taken as the rest of the click that opened that song.
    list.SelectAll(false);
    list.SetSelected(0, true);
    Settle(ZrPlayRequestGuardMs + 50);
    PressKey(list, VK_RETURN, true);
    EXPECT_TRUE(PumpUntil([&] { return form->CurrentItem() == music + L"\\s1.mpc"; }));

    // The favourites menu: at most 32 favourites, a separator and the entry
    // that shows the favourites window; a favourite opens in the tree.
    wchar_t file[MAX_PATH] = {};
    ZrGetFavoritesFile(file, sizeof(file), false);
    ZrCreateFolders((folders->settings() + L"cache").c_str(), true);
    std::wstring lines = L"\uFEFFMusic|" + folders->root() + L"x64\r\n";
    for (int i = 0; i < 40; ++i)
        lines += L"C:\\fav" + std::to_wstring(i) + L"\r\n";
    WriteBytes(file, std::string(reinterpret_cast<const char*>(lines.data()),
                                 lines.size() * sizeof(wchar_t)));
    TMenuItem menu(L"favourites");
    form->FillFavoritesMenu(&menu);
    ASSERT_EQ(menu.Count(), 34u);
    EXPECT_EQ(menu.Items(0)->Caption(), L"Music");
    EXPECT_TRUE(menu.Items(0)->HasImage()) << "the shell's icon of the folder";
    EXPECT_EQ(menu.Items(32)->Caption(), L"-");
    menu.Items(0)->Click();
    EXPECT_EQ(tree.GetSelectedPath(), folders->root() + L"x64");

    // The folder and the list's columns are remembered for the next start.
    tree.OpenPath(music.c_str(), false);
    list.SetColumnWidth(4, 0);
    list.SetColumnOrder({1, 0, 2, 3, 4, 5, 6});
    form.reset();
    HKEY key = nullptr;
    wchar_t saved[MAX_PATH] = {};
    DWORD bytes = sizeof(saved);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Tesmer's Soft\\ZrMIDI Player\\MediaExplorer", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    RegQueryValueExW(key, L"Path", nullptr, nullptr, reinterpret_cast<BYTE*>(saved), &bytes);
    wchar_t order[64] = {};
    bytes = sizeof(order);
    RegQueryValueExW(key, L"MxColOrder", nullptr, nullptr, reinterpret_cast<BYTE*>(order), &bytes);
    RegCloseKey(key);
    EXPECT_EQ(std::wstring(saved), music);
    EXPECT_EQ(std::wstring(order), L"1,0,2,3,4,5,6");
}

TEST_F(ExplorerPage, EveryMainWindowOfAProcessSavesItsFolderAtClose) {
    // Main windows one after the other, each closed on its own folder; the
    // last one while its tree still opens a folder deeper than it opens at
    // once: that folder is kept, not the one shown meanwhile.
    const std::wstring other = folders->root() + L"other";
    ZrCreateFolders(other.c_str(), true);
    std::wstring deep = folders->root() + L"deep";
    for (int level = 0; level <= TZrFolderView::OpenAtOnceLevels; ++level)
        deep += L"\\d";
    ZrCreateFolders(deep.c_str(), true);
    for (const std::wstring& folder : {music, other, deep}) {
        SCOPED_TRACE(folder);
        MainWindowPtr form = StartMainWindow(false);
        ASSERT_TRUE(form);
        form->ShowExplorerViews(folder.c_str());
        ASSERT_TRUE(PumpUntil([&] {
            TZrFolderView* tree = form->ExplorerTree();
            return tree && (folder == deep ? tree->IsOpening() : tree->GetSelectedPath() == folder);
        }));
        form.reset();
        ZrExplorerOptions stored;
        stored.LoadSave(true);
        EXPECT_EQ(std::wstring(stored.Path), folder);
    }
}

// The look a list or tree view shows: its font's face and size in points,
// and the colours its control draws text and background with.
struct ShownLook {
    std::wstring face;
    int size;
    COLORREF text, back;
    bool operator==(const ShownLook& other) const {
        return face == other.face && size == other.size && text == other.text && back == other.back;
    }
};

std::ostream& operator<<(std::ostream& out, const ShownLook& look) {
    return out << std::string(look.face.begin(), look.face.end()) << " " << look.size << "pt "
               << std::hex << look.text << " on " << look.back << std::dec;
}

ShownLook LookOf(TWindow* view) {
    ShownLook look = {};
    if (!view || !view->Handle())
        return look;
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(view->Handle(), WM_GETFONT, 0, 0)),
               sizeof(font), &font);
    look.face = font.lfFaceName;
    HDC screen = GetDC(nullptr);
    look.size = MulDiv(-font.lfHeight, 72, GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    wchar_t kind[32] = {};
    GetClassNameW(view->Handle(), kind, 32);
    const bool tree = lstrcmpiW(kind, WC_TREEVIEWW) == 0;
    look.text =
        tree ? TreeView_GetTextColor(view->Handle()) : ListView_GetTextColor(view->Handle());
    look.back = tree ? TreeView_GetBkColor(view->Handle()) : ListView_GetBkColor(view->Handle());
    return look;
}

// The colour of a client point of a view (the capture holds its frame too).
COLORREF PixelAt(TWindow& view, int x, int y) {
    TBitmap shot;
    if (!ZrCaptureWindow(view.Handle(), &shot))
        return CLR_INVALID;
    RECT outer = {};
    POINT client = {0, 0};
    GetWindowRect(view.Handle(), &outer);
    ClientToScreen(view.Handle(), &client);
    x += client.x - outer.left;
    y += client.y - outer.top;
    const uint8_t* row = shot.ScanLine(y);
    return row ? PixelOf(row, x) : CLR_INVALID;
}

// The lyric folder is on a drive that is out: the index saved at the last run
// names a lyric of s2 there, which no one can open, so s2 has no lyric mark;
// s1's lyric beside it keeps its mark.
TEST_F(ExplorerPage, NoLyricMarkFromTheSavedIndexWhileTheLyricFolderIsMissing) {
    const std::wstring lyrics = folders->root() + L"lyrics";
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"SearchPath", true));
        key.SetStr(L"Lyric", lyrics.c_str());
    }
    const std::wstring texts = lyrics + L'\0' + L"\\s2.lrc" + L'\0';
    std::string index("\x21\x83\xAF\x35\x31\x04\x58\xE3\x25\x32\x52\x74\x32\x90\x59\x13", 16);
    index.append(reinterpret_cast<const char*>(texts.data()), texts.size() * sizeof(wchar_t));
    ZrCreateFolders((folders->root() + L"settings\\cache").c_str(), true);
    WriteBytes(folders->root() +
                   L"settings\\cache\\cache_lyric_{B07798CB-9028-400B-91BB-F22EEB550247}.bin",
               index);
    WriteBytes(music + L"\\s1.lrc", "[00:01.00]lyrics\n");
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    TZrFileView& list = *form->ExplorerList();
    EXPECT_EQ(ListView_GetItemState(list.Handle(), 0, LVIS_STATEIMAGEMASK) >> 12, 2u);
    EXPECT_EQ(ListView_GetItemState(list.Handle(), 1, LVIS_STATEIMAGEMASK) >> 12, 0u);
    form.reset();
}

TEST_F(ExplorerPage, ListLookAndRowIconsReachThePlayListAndEveryExplorerView) {
    std::wstring face = JapaneseFace();
    if (face.empty())
        face = L"Tahoma";
    const COLORREF selectedBack = RGB(0x80, 0x10, 0x10);
    {
        // The look stored before the start.
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"Skin2", true));
        key.SetStr(L"MxFont", face.c_str());
        key.SetInt(L"MxFontSize", 11);
        key.SetInt(L"MxFontColor", RGB(0x20, 0x30, 0x90));
        key.SetInt(L"MxBackColor", RGB(0xF0, 0xF0, 0xC0));
        key.SetInt(L"MxSelColor", RGB(0xFF, 0xFF, 0xFF));
        key.SetInt(L"MxSelBkColor", selectedBack);
    }
    WriteBytes(music + L"\\s1.lrc", "[00:01.00]lyrics\n");
    MainWindowPtr form = StartMainWindow();
    ASSERT_TRUE(form);
    form->ShowExplorerViews(music.c_str());
    ASSERT_TRUE(PumpUntil([&] {
        return form->ExplorerList() && form->ExplorerList()->ItemCount() == 2 &&
               !form->ExplorerList()->IsListing();
    }));
    form->ShowFavoritesWindow();
    form->ShowDetachedExplorer();
    Settle(100);
    auto* detached = static_cast<TFrmMIDIExplore*>(
        TWindow::FromHandle(FindWindowW(L"TFrmMIDIExplore", nullptr)));
    ASSERT_NE(detached, nullptr);
    TWindow* favorites = TWindow::FromHandle(FindWindowW(L"TFrmFav", nullptr));
    ASSERT_NE(favorites, nullptr);
    TWindow* views[] = {form->FindControl(L"view"), form->ExplorerTree(),
                        form->ExplorerList(),       favorites->FindControl(L"FavView"),
                        &detached->Tree(),          &detached->List()};
    const ShownLook stored = {face, 11, RGB(0x20, 0x30, 0x90), RGB(0xF0, 0xF0, 0xC0)};
    for (TWindow* view : views) {
        SCOPED_TRACE(view ? view->Name() : L"?");
        EXPECT_EQ(LookOf(view), stored);
    }
    // The favourites window takes the list look's face and size, its hint
    // panel one line of it high (an "A" and 2 pixels).
    auto favouritesWindowIn = [&](int size) {
        ASSERT_TRUE(favorites->Font());
        EXPECT_EQ(favorites->Font()->Name(), face);
        EXPECT_EQ(favorites->Font()->Size(), size);
        TWindow* hint = favorites->FindControl(L"Panel1");
        ASSERT_NE(hint, nullptr);
        HDC dc = GetDC(hint->Handle());
        HGDIOBJ old = SelectObject(dc, favorites->Font()->Handle());
        SIZE letter = {};
        GetTextExtentPoint32W(dc, L"A", 1, &letter);
        SelectObject(dc, old);
        ReleaseDC(hint->Handle(), dc);
        RECT client = {};
        GetClientRect(hint->Handle(), &client);
        EXPECT_EQ(client.bottom, letter.cy + 2);
    };
    favouritesWindowIn(11);

    // The main window's row icons show a song's lyrics beside it.
    TZrFileView& list = *form->ExplorerList();
    EXPECT_EQ(ListView_GetItemState(list.Handle(), 0, LVIS_STATEIMAGEMASK) >> 12, 2u);
    EXPECT_EQ(ListView_GetItemState(list.Handle(), 1, LVIS_STATEIMAGEMASK) >> 12, 0u);

    // A selected row in the selection's back colour, the others in the list's.
    list.SelectAll(false);
    list.SetSelected(0, true);
    Settle(100);
    const int x = list.ColumnWidth(0) - 4;
    const RECT first = list.RowRect(0), second = list.RowRect(1);
    EXPECT_EQ(PixelAt(list, x, (first.top + first.bottom) / 2), selectedBack);
    EXPECT_EQ(PixelAt(list, x, (second.top + second.bottom) / 2), RGB(0xF0, 0xF0, 0xC0));
    // The tree's selected node too, at the edge of its caption.
    TZrFolderView& tree = *form->ExplorerTree();
    RECT caption = {};
    ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), tree.Selected(), &caption, TRUE));
    EXPECT_EQ(PixelAt(tree, caption.left + 1, caption.top + 1), selectedBack);

    // A look from the settings dialog without a face keeps the play list's
    // font and stores no name (the font shown may stand in for a face that
    // is not installed).
    ZrListLook look;
    look.fontSize = 14;
    look.textColour = RGB(0x10, 0x10, 0x10);
    look.backColour = RGB(0xE0, 0xFF, 0xE0);
    look.selectionColour = RGB(0xFF, 0xFF, 0x00);
    look.selectionBackColour = RGB(0x00, 0x40, 0x00);
    form->SetListLook(look);
    EXPECT_EQ(std::wstring(form->Options().MxFont), L"");
    const ShownLook applied = {face, 14, COLORREF(look.textColour), COLORREF(look.backColour)};
    for (TWindow* view : views) {
        SCOPED_TRACE(view ? view->Name() : L"?");
        EXPECT_EQ(LookOf(view), applied);
    }
    favouritesWindowIn(14);
    Settle(100);
    EXPECT_EQ(PixelAt(list, x, (list.RowRect(0).top + list.RowRect(0).bottom) / 2),
              COLORREF(look.selectionBackColour));
    form.reset();
}

TEST_F(ExplorerPage, DetachedExplorerSharesMenusSettingsAndTheColumnMenu) {
    MainWindowPtr form = StartMainWindow(false);
    ASSERT_TRUE(form);
    form->ShowExplorerViews(music.c_str());
    ASSERT_TRUE(PumpUntil([&] {
        return form->ExplorerList() && form->ExplorerList()->ItemCount() == 2 &&
               !form->ExplorerList()->IsListing();
    }));
    TZrFolderView& tree = *form->ExplorerTree();
    TZrFileView& list = *form->ExplorerList();
    TPopupMenu& popup = form->Menus().pmFolView;
    form->ShowDetachedExplorer();
    Settle(100);
    HWND detached = FindWindowW(L"TFrmMIDIExplore", nullptr);
    ASSERT_NE(detached, nullptr);
    auto* window = static_cast<TFrmMIDIExplore*>(TWindow::FromHandle(detached));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->List().popupMenu, &popup);
    EXPECT_EQ(window->Tree().popupMenu, &popup);
    EXPECT_EQ(list.popupMenu, &popup);

    // The settings menu's column menu hides a column in both lists.
    TMenuItem* settingsMenu = form->FindMenuItem(L"piMxCfg");
    ASSERT_NE(settingsMenu, nullptr);
    settingsMenu->OnPopup(settingsMenu);
    TMenuItem* columns = form->FindMenuItem(L"piMxCol");
    ASSERT_EQ(columns->Count(), 9u);
    columns->Items(2)->Click();
    EXPECT_EQ(list.ColumnWidth(2), 0);
    EXPECT_EQ(window->List().ColumnWidth(2), 0);

    // A settings item reaches both explorers and is stored, and shows checked.
    EXPECT_TRUE(form->FindMenuItem(L"piArcAll")->Checked() ||
                form->FindMenuItem(L"piArcOmt")->Checked());
    form->FindMenuItem(L"piArcLzh")->Click();
    form->FindMenuItem(L"piRtOmit")->Click();
    EXPECT_EQ(list.ArchiveSearch(), 2u);
    EXPECT_EQ(window->List().ArchiveSearch(), 2u);
    ZrExplorerOptions stored;
    form->GetExplorerSettings(&stored);
    EXPECT_EQ(stored.ReadTitle, 2);
    EXPECT_EQ(stored.SearchInArchive, 2);
    settingsMenu->OnPopup(settingsMenu);
    EXPECT_TRUE(form->FindMenuItem(L"piArcLzh")->Checked());
    EXPECT_FALSE(form->FindMenuItem(L"piArcAll")->Checked());

    // What the pop-up acts on: the list's one song.
    list.SetFocus();
    list.SelectAll(false);
    list.SetSelected(0, true);
    const TFrmMIDI::ZrExplorerPopupState state = form->ExplorerPopupState();
    EXPECT_EQ(state.component, TFrmMIDI::ZrExplorerPopupState::List);
    EXPECT_EQ(state.selected, 1);
    EXPECT_TRUE(state.singlePlayable);
    EXPECT_FALSE(state.singlePlayList);
    // The pop-up as it opens: playing alone offered, no favourite for a song.
    popup.OnPopup(&popup);
    EXPECT_TRUE(form->FindMenuItem(L"piSinglePlay")->Visible());
    EXPECT_TRUE(form->FindMenuItem(L"piSinglePlay")->Default());
    EXPECT_TRUE(form->FindMenuItem(L"piAddToList")->Visible());
    EXPECT_FALSE(form->FindMenuItem(L"piAddFav")->Visible());
    EXPECT_EQ(form->ExplorerItemPath(), music + L"\\s1.mpc");

    // Find in the list goes to the next matching row; in the tree to a node.
    EXPECT_TRUE(form->FindInExplorer(L"s2"));
    EXPECT_EQ(list.NextSelected(-1), 1);
    tree.SetFocus();
    EXPECT_TRUE(form->FindInExplorer(L"settings"));
    EXPECT_EQ(tree.GetSelectedPath(), folders->root() + L"settings");

    // The favourites bar follows the view menu's item and its close button.
    TWindow* bar = form->FindControl(L"FavPanel");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Visible());
    form->FindMenuItem(L"miFav")->Click();
    EXPECT_FALSE(bar->Visible());
    form->FindMenuItem(L"miFav")->Click();
    EXPECT_TRUE(bar->Visible());
    static_cast<TSpeedButton*>(form->FindControl(L"sbFavClose"))->Click();
    EXPECT_FALSE(bar->Visible());

    // A volume that arrives rebuilds the tree, keeping its folder.
    // (The rebuilt item may reuse the old item's address, so only the folder
    // it keeps is compared.)
    tree.OpenPath(music.c_str(), false);
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << 7;
    SendMessageW(form->Handle(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, LPARAM(&volume));
    EXPECT_EQ(tree.GetSelectedPath(), music);

    // The detached window is closed with the main window, saving its place.
    form.reset();
    EXPECT_EQ(FindWindowW(L"TFrmMIDIExplore", nullptr), nullptr);
}

// The detached explorer that a user opens from the View menu shows the
// page's folder the first time, the page made by the same choice included
// (it opened at the desktop); later it shows the folder it was closed on,
// wherever the page is.
TEST_F(ExplorerPage, DetachedExplorerOpensOnThePagesFolderThenOnItsOwn) {
    const std::wstring more = music + L"\\more";
    ZrCreateFolders(more.c_str(), true);
    {
        // The page's folder of the last session; the page is not made yet.
        ZrExplorerOptions stored;
        stored.LoadSave(true);
        wcscpy(stored.Path, music.c_str());
        stored.LoadSave(false);
    }
    MainWindowPtr form = StartMainWindow();
    ASSERT_TRUE(form);
    auto openFromMenu = [&]() -> TFrmMIDIExplore* {
        EXPECT_TRUE(ChooseFromMenuBar(form->Handle(), 'V', {{'M'}}));
        Settle(100);
        return dynamic_cast<TFrmMIDIExplore*>(
            TWindow::FromHandle(FindWindowW(L"TFrmMIDIExplore", nullptr)));
    };
    TFrmMIDIExplore* window = openFromMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Tree().GetTargetPath(), music);
    ASSERT_TRUE(PumpUntil([&] { return form->ExplorerTree()->GetTargetPath() == music; }));

    // Moved to another folder and closed, it keeps that folder for itself.
    window->Tree().OpenPath(more.c_str(), false);
    SendMessageW(window->Handle(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return !FindWindowW(L"TFrmMIDIExplore", nullptr); }));
    window = openFromMenu();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Tree().GetTargetPath(), more);
    EXPECT_EQ(form->ExplorerTree()->GetTargetPath(), music);
    form.reset();
}

// A close that comes while a file list pumps messages below it (in the
// list's own loop, as a "/quit" or the close button's does) goes through only
// once that work ended: the page's list filled, the detached explorer's list
// filled (its place is the one a long archive listing takes), the page's
// titles read again after "タイトル: 常に取得". The window hides at once. The
// close deleted the list under the loop; the detached list and the reading of
// titles were not waited for.
TEST_F(ExplorerPage, ACloseWhileAListWorksWaitsForTheWorkToEnd) {
    const std::wstring many = folders->root() + L"many";
    ZrCreateFolders(many.c_str(), true);
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc";
    for (int n = 0; n < 300; ++n)
        CopyFileW(song.c_str(), (many + L"\\song" + std::to_wstring(n) + L".mpc").c_str(), FALSE);
    static TFrmMIDI* closing;
    static TZrFileView* watched;
    static bool closeSent;
    static bool closedWhileWorking;
    struct Case {
        const char* what;
        // Makes the list that will work; the work starts with start().
        std::function<TZrFileView*(TFrmMIDI&)> prepare;
        std::function<void(TFrmMIDI&)> start;
    } cases[] = {
        {"the page's list is filled", [](TFrmMIDI&) { return nullptr; },
         [&](TFrmMIDI& form) { form.ShowExplorerViews(many.c_str()); }},
        {"the detached explorer's list is filled",
         [](TFrmMIDI& form) {
             form.ShowDetachedExplorer();
             return form.DetachedExplorerList();
         },
         [&](TFrmMIDI&) {
             auto* window = dynamic_cast<TFrmMIDIExplore*>(
                 TWindow::FromHandle(FindWindowW(L"TFrmMIDIExplore", nullptr)));
             ASSERT_NE(window, nullptr);
             window->Tree().OpenPath(many.c_str(), false);
         }},
        {"the page's titles are read again",
         [&](TFrmMIDI& form) {
             // Listed with the titles left unread (the first folder listed
             // before the next is opened: a tree still being filled opens none).
             form.ShowExplorerViews(folders->root().c_str());
             PumpUntil([&] {
                 TZrFileView* list = form.ExplorerList();
                 return list && list->ItemCount() > 0 && !list->IsListing();
             });
             form.FindMenuItem(L"piRtOmit")->Click();
             form.ExplorerTree()->OpenPath(many.c_str(), false);
             EXPECT_TRUE(PumpUntil([&] {
                 TZrFileView* list = form.ExplorerList();
                 return list && list->ItemCount() == 300 && !list->IsListing();
             }));
             return form.ExplorerList();
         },
         [](TFrmMIDI& form) { form.FindMenuItem(L"piRtAlw")->Click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowPtr form = StartMainWindow();
        ASSERT_TRUE(form);
        closing = form.get();
        watched = c.prepare(*form);
        closeSent = false;
        closedWhileWorking = false;
        const std::function<bool()> query = form->OnCloseQuery;
        form->OnCloseQuery = [&] {
            TZrFileView* list = watched ? watched : form->ExplorerList();
            const bool working = list && list->IsListing();
            const bool closes = query();
            closedWhileWorking = closedWhileWorking || (closes && working);
            return closes;
        };
        // Looks every few milliseconds, from whichever loop of messages runs.
        const UINT_PTR probe = SetTimer(nullptr, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) {
            TZrFileView* list = watched ? watched : closing->ExplorerList();
            if (!closeSent && list && list->IsListing()) {
                closeSent = true;
                PostMessageW(closing->Handle(), WM_CLOSE, 0, 0);
            }
        });
        c.start(*form);
        // The window hides at once; the close itself comes once the work ended.
        EXPECT_TRUE(PumpUntil([&] { return closeSent && form->ExplorerList() == nullptr; }, 30000));
        EXPECT_FALSE(IsWindowVisible(form->Handle()));
        KillTimer(nullptr, probe);
        EXPECT_TRUE(closeSent) << "the work was done before the probe saw it";
        EXPECT_FALSE(closedWhileWorking);
        EXPECT_EQ(form->ExplorerList(), nullptr);
        EXPECT_EQ(FindWindowW(L"TFrmMIDIExplore", nullptr), nullptr);
        form->OnCloseQuery = query;
        form.reset();
    }
}

// A close that comes while a big folder is listed stops the listing: the
// window goes within seconds, the folder's rows not all listed (the close
// waited for the whole folder to be listed, in a folder of 50,000 songs for
// minutes).
TEST_F(ExplorerPage, ACloseDuringABigListingStopsIt) {
    constexpr int Songs = 1000;
    const std::wstring many = folders->root() + L"many";
    ZrCreateFolders(many.c_str(), true);
    for (int n = 0; n < Songs; ++n)
        WriteBytes(many + L"\\song" + std::to_wstring(n) + L".mpc", "x");
    MainWindowPtr form = StartMainWindow();
    ASSERT_TRUE(form);
    static TFrmMIDI* closing;
    static DWORD sentAt;
    closing = form.get();
    sentAt = 0;
    int rowsAtClose = -1;
    const std::function<bool()> query = form->OnCloseQuery;
    form->OnCloseQuery = [&] {
        // The rows as the close finds them (a close that goes on takes the
        // views down).
        const int rows = form->ExplorerList() ? form->ExplorerList()->ItemCount() : -1;
        const bool closes = query();
        if (closes)
            rowsAtClose = rows;
        return closes;
    };
    // The close comes once some rows are there, from the listing's own loop.
    const UINT_PTR probe = SetTimer(nullptr, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) {
        TZrFileView* list = closing->ExplorerList();
        if (!sentAt && list && list->IsListing() && list->ItemCount() >= 50) {
            sentAt = GetTickCount();
            PostMessageW(closing->Handle(), WM_CLOSE, 0, 0);
        }
    });
    form->ShowExplorerViews(many.c_str());
    EXPECT_TRUE(PumpUntil([&] { return sentAt && form->ExplorerList() == nullptr; }, 60000));
    const DWORD took = GetTickCount() - sentAt;
    KillTimer(nullptr, probe);
    ASSERT_NE(sentAt, 0u) << "the folder was listed before the probe saw it";
    EXPECT_LT(took, 5000u);
    EXPECT_GE(rowsAtClose, 50);
    EXPECT_LT(rowsAtClose, Songs);
    form->OnCloseQuery = query;
    form.reset();
}

// Titles switched on ("常に取得") while a folder is listed with them off
// ("常に省略"): the rows listed before the switch are read once the listing
// ended, none keeps "????????".
TEST_F(ExplorerPage, TitlesSwitchedOnDuringAListingAreReadWhenItEnds) {
    const std::wstring many = folders->root() + L"titles";
    ZrCreateFolders(many.c_str(), true);
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    // Enough rows that the listing outlasts the probe's timer, which comes
    // every 10 ms at the soonest.
    constexpr int Songs = 4000;
    for (int n = 0; n < Songs; ++n) {
        const std::wstring name = many + L"\\song" + std::to_wstring(n) + L".mpc";
        if (n % 400 == 0)
            CopyFileW((fixtures + L"s1.mpc").c_str(), name.c_str(), FALSE);
        else
            WriteBytes(name, "x");
    }
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    form->FindMenuItem(L"piRtOmit")->Click();
    static TFrmMIDI* switching;
    static bool switched;
    switching = form.get();
    switched = false;
    const UINT_PTR probe = SetTimer(nullptr, 0, 5, [](HWND, UINT, UINT_PTR, DWORD) {
        TZrFileView* list = switching->ExplorerList();
        if (!switched && list && list->IsListing() && list->ItemCount() >= 20) {
            switched = true;
            switching->FindMenuItem(L"piRtAlw")->Click();
        }
    });
    form->ExplorerTree()->OpenPath(many.c_str(), false);
    TZrFileView& list = *form->ExplorerList();
    EXPECT_TRUE(PumpUntil([&] { return list.ItemCount() == Songs && !list.IsListing(); }));
    KillTimer(nullptr, probe);
    ASSERT_TRUE(switched) << "the folder was listed before the probe saw it";
    Settle(100);
    int songs = 0;
    for (int i = 0; i < list.ItemCount(); ++i) {
        EXPECT_NE(list.Item(i).title, L"????????") << list.Item(i).name;
        songs += list.Item(i).title == L"First Song" ? 1 : 0;
    }
    // The songs listed before the switch were read again; those after it are
    // read as they are shown.
    EXPECT_GT(songs, 0);
}

// F5 after the open folder was deleted selects its parent, opened as the
// deleted folder was.
TEST_F(ExplorerPage, F5AfterTheOpenFolderWasDeletedOpensItsParent) {
    const std::wstring gone = music + L"\\gone";
    ZrCreateFolders((gone + L"\\inner").c_str(), true);
    ZrCreateFolders((music + L"\\kept").c_str(), true);
    MainWindowPtr form = StartOn(music, 4);
    ASSERT_TRUE(form);
    TZrFolderView& tree = *form->ExplorerTree();
    HTREEITEM node = tree.SelectPath(gone.c_str(), true);
    ASSERT_NE(node, nullptr);
    tree.Expand(node, true);
    ASSERT_TRUE(tree.Expanded(node));
    ASSERT_TRUE(ZrDeleteFolderTree(gone.c_str(), true));
    PostKey(tree, VK_F5);
    EXPECT_TRUE(PumpUntil([&] { return tree.GetSelectedPath() == music; }));
    EXPECT_TRUE(tree.Expanded(tree.Selected()));
    TZrFileView& list = *form->ExplorerList();
    EXPECT_TRUE(PumpUntil([&] { return list.ItemCount() == 3 && !list.IsListing(); }));
}

// A rebuild lists the shown folder again: songs copied into it appear after
// F5 in the list, or after a volume came (a disc put into the drive).
TEST_F(ExplorerPage, ARebuildListsTheShownFolderAgain) {
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ExplorerList());
    TZrFileView& list = *form->ExplorerList();
    TZrFolderView& tree = *form->ExplorerTree();
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES") + L"\\";
    const struct {
        const char* what;
        const wchar_t* song;
        std::function<void()> rebuild;
    } cases[] = {
        {"F5 in the list", L"s3.mpc", [&] { PostKey(list, VK_F5); }},
        {"F5 in the tree", L"long.mpc", [&] { PostKey(tree, VK_F5); }},
        {"a volume came", L"broken.mpc",
         [&] {
             DEV_BROADCAST_VOLUME volume = {};
             volume.dbcv_size = sizeof(volume);
             volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
             volume.dbcv_unitmask = 1u << 4;
             SendMessageW(form->Handle(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, LPARAM(&volume));
         }},
    };
    int rows = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Copy(fixtures + c.song, music + L"\\", c.song);
        c.rebuild();
        ++rows;
        EXPECT_TRUE(PumpUntil([&] { return list.ItemCount() == rows && !list.IsListing(); }))
            << list.ItemCount();
        EXPECT_EQ(tree.GetSelectedPath(), music);
    }
}

// A play list inside an archive is a plain row: Enter adds it to the play
// list and leaves the tree where it is.
TEST_F(ExplorerPage, EnterOnAPlayListInsideAnArchiveAddsTheList) {
    const std::wstring unarc = folders->program() + L"UnArc\\tar\\";
    ZrCreateFolders(unarc.c_str(), true);
    CopyFileW((Env(L"ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix").c_str(),
              (unarc + L"tar.gix").c_str(), FALSE);
    WriteBytes(unarc + L"tar.gix.recipe", "exts=.tar\n");
    const std::wstring box = folders->root() + L"box";
    Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\lists.tar", box + L"\\", L"lists.tar");
    {
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"MediaExplorer", true));
        key.SetInt(L"SearchInArchive", 1);  // the archive's members listed in place
    }
    MainWindowPtr form = StartOn(box, 2);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ExplorerList());
    TZrFileView& list = *form->ExplorerList();
    int row = -1;
    for (int i = 0; i < list.ItemCount(); ++i)
        if (list.Item(i).name == L"lists.tar>list.m3u")
            row = i;
    ASSERT_GE(row, 0);
    EXPECT_FALSE(list.Item(row).enterable);
    list.SetFocus();
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(list, row));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, RowPoint(list, row));
    ASSERT_EQ(list.NextSelected(-1), row);
    // The list's entry plays; where it cannot be found a box says so.
    MessageBoxRecorder boxes(IDOK);
    PressKey(list, VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return form->ListCount() == 1; })) << form->ListCount();
    EXPECT_EQ(form->ExplorerTree()->GetSelectedPath(), box);
    EXPECT_EQ(list.NextSelected(-1), row);
}

// The file list's columns are reordered by dragging a header; the order is
// kept at close and shown again at the next start. The play list's headers
// are dragged the same way.
TEST_F(ExplorerPage, AHeaderDraggedToAnotherPlaceKeepsItsPlaceAcrossAStart) {
    {
        MainWindowPtr form = StartOn(music, 2);
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->ExplorerList());
        TZrFileView& list = *form->ExplorerList();
        DragHeader(list, 2, 0);
        EXPECT_EQ(list.ColumnOrder(), std::vector<int>({2, 0, 1, 3, 4, 5, 6}));
        auto* playList = dynamic_cast<TListView*>(form->FindControl(L"view"));
        ASSERT_NE(playList, nullptr);
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        ASSERT_NE(pages, nullptr);
        pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
        Settle(50);
        DragHeader(*playList, 1, 0);
        EXPECT_EQ(playList->ColumnOrder(), std::vector<int>({1, 0, 2, 3, 4}));
    }
    ZrExplorerOptions stored;
    stored.LoadSave(true);
    EXPECT_EQ(std::wstring(stored.MxColOrder), L"2,0,1,3,4,5,6");
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ExplorerList());
    EXPECT_EQ(form->ExplorerList()->ColumnOrder(), std::vector<int>({2, 0, 1, 3, 4, 5, 6}));
}

// Alt+double-click on a song of the list, or on a folder of the tree, shows
// its properties; a plain double-click plays the song.
TEST_F(ExplorerPage, AltDoubleClickShowsTheProperties) {
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ExplorerList());
    TZrFileView& list = *form->ExplorerList();
    TZrFolderView& tree = *form->ExplorerTree();
    auto* const saved = zrShellExecuteEx;
    zrShellExecuteEx = RecordProperties;
    propertiesShown.clear();
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    list.SetFocus();
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(list, 1));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, RowPoint(list, 1));
    SendMessageW(list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(list, 1));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, RowPoint(list, 1));
    Settle(50);
    EXPECT_EQ(propertiesShown, std::vector<std::wstring>{music + L"\\s2.mpc"});
    EXPECT_NE(form->PlayState(), 1);
    // The tree's folder.
    propertiesShown.clear();
    RECT caption = {};
    ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), tree.Selected(), &caption, TRUE));
    const LPARAM at = MAKELPARAM(caption.left + 4, (caption.top + caption.bottom) / 2);
    tree.SetFocus();
    SendMessageW(tree.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(tree.Handle(), WM_LBUTTONUP, 0, at);
    Settle(50);
    EXPECT_EQ(propertiesShown, std::vector<std::wstring>{music});
    // A favourite's, the tree staying where it is.
    propertiesShown.clear();
    form->ShowFavoritesWindow();
    auto* favWindow = dynamic_cast<TFrmFav*>(TWindow::FromHandle(FindWindowW(L"TFrmFav", nullptr)));
    ASSERT_NE(favWindow, nullptr);
    TZrFavView& favourites = favWindow->List();
    const std::wstring root = folders->root().substr(0, folders->root().size() - 1);
    favourites.AddFavorite(root.c_str(), L"Root", false);
    const int favourite = favourites.Count() - 1;
    Settle(50);
    favourites.SetFocus();
    SendMessageW(favourites.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(favourites, favourite));
    SendMessageW(favourites.Handle(), WM_LBUTTONUP, 0, RowPoint(favourites, favourite));
    SendMessageW(favourites.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON,
                 RowPoint(favourites, favourite));
    SendMessageW(favourites.Handle(), WM_LBUTTONUP, 0, RowPoint(favourites, favourite));
    Settle(50);
    EXPECT_EQ(propertiesShown, std::vector<std::wstring>{root});
    EXPECT_EQ(tree.GetSelectedPath(), music);
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    // Without Alt the song plays.
    propertiesShown.clear();
    list.SetFocus();
    SendMessageW(list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(list, 1));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, RowPoint(list, 1));
    EXPECT_TRUE(PumpUntil([&] { return form->PlayState() == 1; }));
    EXPECT_TRUE(propertiesShown.empty());
    zrShellExecuteEx = saved;
}

// A song double-clicked in the explorer plays alone ("リストに追加しないで
// 再生", the default): it ends and nothing follows. Meanwhile the Play menu
// ticks 単曲再生 as the status bar names it; the list's own mode is left as
// it was, and at the next start all three are the list's again: the tool
// bar's Play plays the song shown and the list follows it. The menu ticked
// 連続再生 while the bar said 単曲再生, and the single play came back with the
// next start.
TEST_F(ExplorerPage, ASongPlayedAloneLeavesTheListsModeAsItWas) {
    const std::wstring second = music + L"\\s2.mpc", first = music + L"\\s1.mpc";
    // The songs are heard in real time, one after the other.
    std::string out;
    for (wchar_t c : folders->program() + L"out\\")
        out += static_cast<char>(c);
    WriteBytes(folders->program() + L"Device\\zrwavout\\zrwavout.gix.recipe",
               "depths=16\nfolder=" + out + "\n");
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form && form->ExplorerList());
    form->ProcessCommandLine((L"/np /a \"" + second + L"\" \"" + first + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    ASSERT_EQ(form->Options().PlayMode, 0);
    // What the user reads: the mode ticked in the Play menu, opened from
    // the menu bar and closed again, and the status bar of the list's page
    // shown by a click on its tab.
    auto ticked = [&form] {
        SetForegroundWindow(form->Handle());
        EXPECT_TRUE(ChooseFromMenuBar(form->Handle(), 'P', {{VK_ESCAPE, VK_ESCAPE}}));
        std::wstring names;
        for (const wchar_t* name : {L"miSgl", L"miSeq", L"miRnd", L"miMed"})
            if (form->FindMenuItem(name)->Checked())
                names += name;
        return names;
    };
    auto barSays = [&form] {
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        auto* listPage = dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList"));
        for (int n = 0; n < pages->PageCount(); ++n) {
            if (pages->Page(n) != listPage || pages->ActivePage() == listPage)
                continue;
            RECT tab = {};
            TabCtrl_GetItemRect(pages->Handle(), n, &tab);
            const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
            PostMessageW(pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
            PostMessageW(pages->Handle(), WM_LBUTTONUP, 0, at);
            Settle(50);
        }
        wchar_t text[64] = {};
        SendMessageW(form->FindControl(L"stBar")->Handle(), SB_GETTEXTW, 3, LPARAM(text));
        return std::wstring(text);
    };
    const std::wstring single = L"\u5358\u66F2\u518D\u751F";      // 単曲再生
    const std::wstring sequential = L"\u9023\u7D9A\u518D\u751F";  // 連続再生
    TZrFileView& list = *form->ExplorerList();
    list.SetFocus();
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, RowPoint(list, 1));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, RowPoint(list, 1));
    SendMessageW(list.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, RowPoint(list, 1));
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, RowPoint(list, 1));
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentItem() == second; }));
    EXPECT_EQ(ticked(), L"miSgl") << "while the song plays alone";
    EXPECT_EQ(barSays(), single);
    ASSERT_TRUE(PumpUntil([&] { return form->PlayState() == 3; }, 10000));
    Settle(300);
    EXPECT_EQ(form->CurrentItem(), second) << "a song played alone ends alone";
    EXPECT_EQ(form->Options().PlayMode, 0);

    // The next start.
    form.reset();
    form = StartMainWindow();
    ASSERT_TRUE(form);
    ASSERT_TRUE(PumpUntil([&] { return form->ListCount() == 2; }));
    EXPECT_EQ(barSays(), sequential) << "at the next start";
    EXPECT_EQ(ticked(), L"miSeq") << "at the next start";
    TSpeedButton* play = form->ToolButton(L"sbPlay");
    ASSERT_NE(play, nullptr);
    PostMessageW(play->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageW(play->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    EXPECT_TRUE(PumpUntil([&] { return form->CurrentItem() == first; }, 10000))
        << "the list's next song after the one shown";
    // A second start's song that does not open leaves the list's mode.
    WriteBytes(music + L"\\broken.mpc", "not a song");
    {
        MessageBoxRecorder boxes(IDYES);
        form->ProcessCommandLine((L"\"" + music + L"\\broken.mpc\"").c_str());
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    EXPECT_EQ(barSays(), sequential) << "after a song that did not open";
    EXPECT_EQ(ticked(), L"miSeq") << "after a song that did not open";
}

// "Remove settings and exit" with the detached explorer open: nothing
// writes the explorer's settings back.
TEST_F(ExplorerPage, TheRemovalExitLeavesNoExplorerSettings) {
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    form->ShowDetachedExplorer();
    ASSERT_NE(FindWindowW(L"TFrmMIDIExplore", nullptr), nullptr);
    auto* const shell = zrShellExecute;
    zrShellExecute = [](HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int) {
        return reinterpret_cast<HINSTANCE>(33);
    };
    {
        MessageBoxRecorder boxes(IDYES);
        SendMessageW(form->Handle(), WM_COMMAND,
                     MAKEWPARAM(form->FindMenuItem(L"miUninst")->Command(), 0), 0);
        EXPECT_EQ(boxes.boxes.size(), 2u) << "the question and the notice";
    }
    EXPECT_EQ(form->closeMode, 2);
    form.reset();
    zrShellExecute = shell;
    EXPECT_EQ(FindWindowW(L"TFrmMIDIExplore", nullptr), nullptr);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER,
                            L"Software\\Tesmer's Soft\\ZrMIDI Player\\MediaExplorer", 0, KEY_READ,
                            &key),
              ERROR_SUCCESS);
    if (key)
        RegCloseKey(key);
}

// A right click on a folder of the tree that is not the selected one
// selects it, and the pop-up's commands act on it: "追加(&A)" adds its songs.
TEST_F(ExplorerPage, ARightClickedFolderIsTheOneThePopUpAdds) {
    const std::wstring more = folders->root() + L"more";
    Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\s3.mpc", more + L"\\", L"s3.mpc");
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ExplorerTree());
    TZrFolderView& tree = *form->ExplorerTree();
    HTREEITEM node = tree.SelectPath(more.c_str(), false);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(tree.Selected(), node);
    TreeView_EnsureVisible(tree.Handle(), node);
    Settle(50);
    RECT caption = {};
    ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), node, &caption, TRUE));
    const LPARAM at = MAKELPARAM(caption.left + 4, (caption.top + caption.bottom) / 2);
    // The menu, once shown, is answered with its "追加(&A)" key; the control
    // follows the button until it comes up again.
    EXPECT_TRUE(ChooseFromMenuOpenedBy(
        [&] {
            tree.SetFocus();
            PostMessageW(tree.Handle(), WM_RBUTTONUP, 0, at);
            SendMessageW(tree.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, at);
        },
        {{WM_CHAR, L'a'}}));
    EXPECT_TRUE(PumpUntil([&] { return form->ListCount() == 1; })) << form->ListCount();
    EXPECT_EQ(tree.GetSelectedPath(), more);
}

// "お気に入りに追加(&D)" chosen from the tree's pop-up menu: the folder
// becomes a favourite and the favourites window comes up with it; chosen
// again for the same folder, the entry is only selected and the window,
// closed meanwhile, stays closed.
TEST_F(ExplorerPage, AFolderAddedToTheFavouritesShowsTheirWindowOnce) {
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ExplorerTree());
    TZrFolderView& tree = *form->ExplorerTree();
    HTREEITEM node = tree.Selected();
    ASSERT_NE(node, nullptr);
    RECT caption = {};
    ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), node, &caption, TRUE));
    const LPARAM at = MAKELPARAM(caption.left + 4, (caption.top + caption.bottom) / 2);
    auto chooseAddFavourite = [&] {
        EXPECT_TRUE(ChooseFromMenuOpenedBy(
            [&] {
                tree.SetFocus();
                PostMessageW(tree.Handle(), WM_RBUTTONUP, 0, at);
                SendMessageW(tree.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, at);
            },
            {{WM_CHAR, L'd'}}));
        Settle(200);
    };
    auto favourites = [] {
        HWND window = nullptr;
        while ((window = FindWindowExW(nullptr, window, L"TFrmFav", nullptr))) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId())
                return window;
        }
        return window;
    };
    auto rows = [&] {
        HWND list = nullptr;
        EnumChildWindows(
            favourites(),
            [](HWND child, LPARAM found) {
                wchar_t name[64] = {};
                GetClassNameW(child, name, 64);
                if (wcscmp(name, WC_LISTVIEWW) != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&list));
        return list ? ListView_GetItemCount(list) : -1;
    };
    chooseAddFavourite();
    ASSERT_NE(favourites(), nullptr);
    EXPECT_TRUE(IsWindowVisible(favourites()));
    EXPECT_EQ(rows(), 1);
    ShowWindow(favourites(), SW_HIDE);
    chooseAddFavourite();
    EXPECT_FALSE(IsWindowVisible(favourites()));
    EXPECT_EQ(rows(), 1);
}

// The explorer's tab chosen by a click opens the folder saved at the last
// close in the tree. Once the user went to another folder by a click in the
// tree and sorted the list by its header, a return to the tab and an option
// chosen from the explorer's menu show the folder and the order the user
// left, not the ones of the last close.
TEST_F(ExplorerPage, TheExplorersTabKeepsTheFolderAndOrderTheUserLeft) {
    const std::wstring more = folders->root() + L"more";
    Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\s1.mpc", more + L"\\", L"a.mpc");
    Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\s3.mpc", more + L"\\", L"b.mpc");
    ZrExplorerOptions saved;
    saved.LoadSave(true);
    wcscpy(saved.Path, music.c_str());
    saved.ReadTitle = 1;
    saved.LoadSave(false);
    MainWindowPtr form = StartMainWindow();
    ASSERT_TRUE(form);
    ASSERT_TRUE(PumpUntil(
        [&] { return form->ExplorerTree() && form->ExplorerTree()->GetSelectedPath() == music; }));
    TZrFolderView& tree = *form->ExplorerTree();
    TZrFileView& list = *form->ExplorerList();
    auto listed = [&](const wchar_t* first) {
        return PumpUntil([&] {
            return tree.GetSelectedPath() == more && !list.IsListing() && list.ItemCount() == 2 &&
                   list.Item(0).name == first;
        });
    };

    // A click on the other folder's caption in the tree.
    HTREEITEM node = tree.SelectPath(more.c_str(), false);
    ASSERT_NE(node, nullptr);
    TreeView_EnsureVisible(tree.Handle(), node);
    Settle(50);
    RECT caption = {};
    ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), node, &caption, TRUE));
    const LPARAM onNode = MAKELPARAM(caption.left + 4, (caption.top + caption.bottom) / 2);
    PostMessageW(tree.Handle(), WM_LBUTTONUP, 0, onNode);
    SendMessageW(tree.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onNode);
    ASSERT_TRUE(listed(L"a.mpc")) << testing::PrintToString(tree.GetSelectedPath());
    // Two clicks on the name's header: descending.
    HWND header = ListView_GetHeader(list.Handle());
    RECT name = {};
    ASSERT_TRUE(Header_GetItemRect(header, 0, &name));
    const LPARAM onName = MAKELPARAM((name.left + name.right) / 2, (name.top + name.bottom) / 2);
    for (int click = 0; click < 2; ++click) {
        PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, onName);
        PostMessageW(header, WM_LBUTTONUP, 0, onName);
        Settle(100);
    }
    ASSERT_TRUE(listed(L"b.mpc"));
    ASSERT_EQ(list.SortDirection(0), -1);

    // "タイトル: 常に取得", the first of the explorer's settings (設定(&C)),
    // chosen from the tree's menu by the keys.
    ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), tree.Selected(), &caption, TRUE));
    const LPARAM onSelected = MAKELPARAM(caption.left + 4, (caption.top + caption.bottom) / 2);
    ASSERT_TRUE(ChooseFromMenuOpenedBy(
        [&] {
            tree.SetFocus();
            PostMessageW(tree.Handle(), WM_RBUTTONUP, 0, onSelected);
            SendMessageW(tree.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, onSelected);
        },
        {{WM_CHAR, L'c'}, {WM_KEYDOWN, VK_RETURN}}));
    Settle(300);
    ZrExplorerOptions now;
    now.LoadSave(true);
    ASSERT_EQ(now.ReadTitle, 0) << "the option was chosen";
    EXPECT_TRUE(listed(L"b.mpc")) << "after the option: "
                                  << testing::PrintToString(tree.GetSelectedPath());
    EXPECT_EQ(list.SortDirection(0), -1);

    HWND pages = form->FindControl(L"PageCtrl")->Handle();
    auto clickTab = [pages](int tab) {
        RECT place = {};
        TabCtrl_GetItemRect(pages, tab, &place);
        const LPARAM at =
            MAKELPARAM((place.left + place.right) / 2, (place.top + place.bottom) / 2);
        PostMessageW(pages, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(pages, WM_LBUTTONUP, 0, at);
        Settle(100);
    };
    clickTab(1);
    ASSERT_EQ(TabCtrl_GetCurSel(pages), 1);
    clickTab(0);
    ASSERT_EQ(TabCtrl_GetCurSel(pages), 0);
    Settle(200);
    EXPECT_TRUE(listed(L"b.mpc")) << "back on the tab: "
                                  << testing::PrintToString(tree.GetSelectedPath());
    EXPECT_EQ(list.SortDirection(0), -1);
}

// The explorer menu's keys, pressed with the focus in a view of the page:
// each acts as its item of the menu on that view's selection.
TEST_F(ExplorerPage, TheExplorerMenusKeysActOnTheViewWithTheFocus) {
    MainWindowPtr form = StartOn(music, 2);
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->ExplorerList());
    TZrFileView& list = *form->ExplorerList();
    TZrFolderView& tree = *form->ExplorerTree();
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring notepad = std::wstring(system) + L"\\notepad.exe";
    form->SetSendToProgram(1, L"Notes", notepad.c_str(), L"\"%1\"", L"\"%1\"");
    auto* const savedProperties = zrShellExecuteEx;
    zrShellExecuteEx = RecordProperties;
    auto* const savedShell = zrShellExecute;
    static std::vector<std::wstring> run;
    zrShellExecute = [](HWND, const wchar_t*, const wchar_t* file, const wchar_t* parameters,
                        const wchar_t*, int) {
        run.push_back(std::wstring(file) + L" " + (parameters ? parameters : L""));
        return reinterpret_cast<HINSTANCE>(42);
    };
    auto favourites = [] {
        HWND window = nullptr;
        while ((window = FindWindowExW(nullptr, window, L"TFrmFav", nullptr))) {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == GetCurrentProcessId() && IsWindowVisible(window))
                return true;
        }
        return false;
    };
    const struct {
        const char* what;
        TWindow* view;
        WORD key;
        bool ctrl;
        bool alt;
        std::function<bool()> acted;
    } rows[] = {
        {"Alt+Enter in the list", &list, VK_RETURN, false, true,
         [&] { return propertiesShown == std::vector<std::wstring>{music + L"\\s1.mpc"}; }},
        {"Alt+T in the list", &list, 'T', false, true,
         [&] {
             return run == std::vector<std::wstring>{notepad + L" \"" + music + L"\\s1.mpc\""};
         }},
        {"Alt+Enter in the tree", &tree, VK_RETURN, false, true,
         [&] { return propertiesShown == std::vector<std::wstring>{music}; }},
        {"Ctrl+D in the tree", &tree, 'D', true, false, favourites},
    };
    for (const auto& row : rows) {
        list.SelectAll(false);
        list.SetSelected(0, true);
        propertiesShown.clear();
        run.clear();
        PostKey(*row.view, row.key, row.ctrl, row.alt);
        EXPECT_TRUE(PumpUntil(row.acted, 3000)) << row.what;
    }
    zrShellExecuteEx = savedProperties;
    zrShellExecute = savedShell;
}

}  // namespace
