// The plug-in settings window over copies of the test decoder (one of them
// with a settings section of every item type, logging what it is given) and
// zrwavout, a song of the first one open in a play controller: the tree by
// kind with its marks, hiding and searching; values typed, picked and
// clicked reaching the plug-in and read back; and the changes that reopen or
// stop the song.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/settings/app_options.h"
#include "gix/host/config_store.h"
#include "playback/media_player.h"
#include "settings/config/cfg_form.h"
#include "settings/config/cfg_lists.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/playback/controller_rig.h"
#include "tests/settings/config/cfg_dlg_driver.h"
#include "tests/settings/config/cfg_dlg_hooks.h"
#include "tests/ui/layout_faults.h"
#include "ui/bitmap.h"

namespace {

// The face of the font a control draws with.
std::wstring FaceOf(HWND control) {
    LOGFONTW font = {};
    GetObjectW(HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof(font), &font);
    return font.lfFaceName;
}

// A control's place in its parent's client area.
RECT PlaceOf(HWND control) {
    return layout_faults::PlaceOf(control);
}

// The main window's side, recorded.
class RecordingHost : public ZrCfgFormHost {
public:
    RecordingHost() { options.Defaults(); }
    // After the application's start.
    void Create() {
        TFormArgs args;
        args.className = L"TFrmPluginHost";
        owner.Create(args);
    }
    TForm* HostForm() override { return &owner; }
    ZrOptions& Settings() override { return options; }
    ZrMediaPlayer* PlayController() override { return controller; }
    ZrFileName PendingSong() override { return pending; }
    void StopPlaybackForPlugins() override { calls.push_back("stop"); }
    void ReopenAfterPluginChange(bool releasePlugins, ZrGix* plugin) override {
        calls.push_back(std::string("reopen") + (releasePlugins ? " unloading" : "") +
                        (plugin ? "" : " (enable states)"));
    }
    void SetDisableX86Twins(bool disable) override { options.DisableRevGixX64 = disable ? 1 : 0; }
    std::wstring CurrentPortA() override { return L""; }
    void SelectMidiTemplate(int, bool) override {}
    void RefreshPlugins() override {}
    void ShowHelp(int context) override { calls.push_back("help " + std::to_string(context)); }
    void SendToFirstProgram(const wchar_t* path) override { sentTo.push_back(path); }
    ZrDocumentLook DocumentViewerLook() override { return documentLook; }

    TForm owner;
    ZrDocumentLook documentLook;
    ZrOptions options;
    ZrMediaPlayer* controller = nullptr;
    ZrFileName pending;
    std::vector<std::string> calls;
    std::vector<std::wstring> sentTo;
};

class PluginSettingsWindow : public UiTest, public CfgDlgDriver {
protected:
    TWindow* DrivenWindow() override { return TCfgForm::Current(); }

    void SetUp() override {
        UiTest::SetUp();
        host.Create();
        log = rig.tree.Root(L"config.log");
        rig.AddDecoder(L"first.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=4000000\n"
                                     "settings=1\nconfiglog=" +
                                         rig.tree.RootNarrow(L"config.log"));
        rig.AddDecoder(L"second.gix", "exts=.oth/.flac\nformat=-64\nrate=8000\nframes=3000");
        rig.AddDecoder(L"third.gix", "exts=.mp3\nformat=-64\nrate=8000\nframes=3000");
        rig.Start();
        controller.SetDeviceRecord(rig.record);
        ASSERT_TRUE(controller.Open(rig.Song(L"a.cnt"), nullptr, false, nullptr));
        ASSERT_TRUE(controller.Play(0, false, -1));
        controller.Pause();
        host.controller = &controller;
    }
    void TearDown() override {
        if (TCfgForm* form = TCfgForm::Current())
            delete form;
        controller.Close(true);
        UiTest::TearDown();
    }

    TCfgForm* Open(const std::wstring& path = L"", const std::wstring& section = L"") {
        TCfgForm* form = TCfgForm::Open(host, path, section);
        Settle(50);
        return form;
    }
    HWND Tree() { return Control(L"TreeView"); }
    static std::wstring First() {
        return ZrDecoderManager->FindForFile(L".cnt")->GetRelativePath();
    }
    TValueEditor& Editor() {
        return *static_cast<TValueEditor*>(DrivenWindow()->FindControl(L"ValLstEditor"));
    }
    std::wstring Caption(HTREEITEM item) { return NodeText(Tree(), item); }
    // The kinds and their plug-ins as "Kind: a b c" lines.
    std::vector<std::wstring> Listed() {
        std::vector<std::wstring> lines;
        for (HTREEITEM kind = TreeView_GetRoot(Tree()); kind;
             kind = TreeView_GetNextSibling(Tree(), kind)) {
            std::wstring line = Caption(kind) + L":";
            for (HTREEITEM item = TreeView_GetChild(Tree(), kind); item;
                 item = TreeView_GetNextSibling(Tree(), item))
                line += L" " + Caption(item);
            lines.push_back(line);
        }
        return lines;
    }
    HTREEITEM Plugin(const std::wstring& caption) {
        for (HTREEITEM kind = TreeView_GetRoot(Tree()); kind;
             kind = TreeView_GetNextSibling(Tree(), kind))
            for (HTREEITEM item = TreeView_GetChild(Tree(), kind); item;
                 item = TreeView_GetNextSibling(Tree(), item))
                if (Caption(item) == caption)
                    return item;
        ADD_FAILURE() << "no plug-in node " << caption.size();
        return nullptr;
    }
    void Search(const wchar_t* text) {
        Type(L"eSch", text);
        SendMessageW(Control(L"eSch"), WM_KEYDOWN, VK_RETURN, 1);
        Settle(10);
    }
    // A click on a node's check box (where the tree says it is), as the user makes it.
    void ClickCheckBox(HTREEITEM item) {
        RECT text = {};
        memcpy(&text, &item, sizeof(item));  // the message's way of naming the node
        SendMessageW(Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
        TVHITTESTINFO hit = {};
        hit.pt.y = (text.top + text.bottom) / 2;
        for (hit.pt.x = text.left; hit.pt.x > 0; --hit.pt.x)
            if (TreeView_HitTest(Tree(), &hit) == item && (hit.flags & TVHT_ONITEMSTATEICON))
                break;
        ASSERT_GT(hit.pt.x, 0) << "no check box";
        // The release waits in the queue: the tree looks for it while the button is down.
        const LPARAM at = MAKELPARAM(hit.pt.x, hit.pt.y);
        PostMessageW(Tree(), WM_LBUTTONUP, 0, at);
        SendMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        Settle(20);
    }
    // The pixels of a client area's part as the control shows it now that
    // are not the window's colour, or of those the dark ones.
    static int Pixels(HWND control, const RECT& area, bool dark) {
        TBitmap shot;
        EXPECT_TRUE(ZrCaptureWindow(control, &shot));
        RECT outer = {};
        POINT client = {0, 0};
        GetWindowRect(control, &outer);
        ClientToScreen(control, &client);
        const COLORREF back = GetSysColor(COLOR_WINDOW);
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            const uint8_t* row = shot.ScanLine(y + client.y - outer.top);
            for (int x = area.left; row && x < area.right; ++x) {
                const COLORREF pixel = PixelOf(row, x + client.x - outer.left);
                const int light = GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel);
                count += dark ? light < 3 * 100 : pixel != back;
            }
        }
        return count;
    }
    // Types into a row's value cell as the user does.
    void TypeValue(const wchar_t* key, const std::wstring& text) {
        TValueEditor& editor = Editor();
        const int row = editor.FindRow(key);
        ASSERT_GE(row, 0) << std::wstring(key).size();
        RECT cell = editor.CellRect(row, 1);
        const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        SendMessageW(editor.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(editor.Handle(), WM_LBUTTONUP, 0, at);
        HWND field = editor.InplaceEditor();
        ASSERT_NE(field, nullptr);
        SendMessageW(field, EM_SETSEL, 0, -1);
        for (wchar_t c : text)
            SendMessageW(field, WM_CHAR, c, 1);
        Settle(10);
    }
    // A command of the reset menu (the tree's context menu), as the menu sends it.
    void ResetCommand(const wchar_t* name) {
        auto* tree = static_cast<TTreeView*>(DrivenWindow()->FindControl(L"TreeView"));
        TMenuItem* item = tree->popupMenu ? tree->popupMenu->Find(name) : nullptr;
        ASSERT_NE(item, nullptr);
        SendMessageW(DrivenWindow()->Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
        Settle(10);
    }
    std::vector<std::string> LogLines() {
        std::vector<std::string> lines = ReadLines(log);
        return lines;
    }
    bool ExpandedNode(HTREEITEM item) {
        return (TreeView_GetItemState(Tree(), item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }
    // Whether the node shows an expand button.
    bool HasButton(HTREEITEM item) {
        TVITEMW data = {};
        data.mask = TVIF_CHILDREN;
        data.hItem = item;
        TreeView_GetItem(Tree(), &data);
        return data.cChildren != 0;
    }
    // A left click on a control at its middle, through the message loop.
    void ClickAt(HWND window) {
        RECT client = {};
        GetClientRect(window, &client);
        const LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(window, WM_LBUTTONUP, 0, at);
        Settle(30);
    }
    THeaderControl& Header() {
        return *static_cast<THeaderControl*>(DrivenWindow()->FindControl(L"HeadCtrl"));
    }
    std::wstring HeaderText() { return Header().SectionText(0); }
    // A click on the header's section, through the message loop.
    void ClickHeader() {
        const RECT section = Header().SectionRect(0);
        const LPARAM at =
            MAKELPARAM((section.left + section.right) / 2, (section.top + section.bottom) / 2);
        PostMessageW(Header().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(Header().Handle(), WM_LBUTTONUP, 0, at);
        Settle(20);
    }
    // A left click at the middle of a node's text, through the message loop.
    void ClickNode(HTREEITEM item) {
        const RECT text = NodeRect(item);
        const LPARAM at = MAKELPARAM((text.left + text.right) / 2, (text.top + text.bottom) / 2);
        PostMessageW(Tree(), WM_LBUTTONUP, 0, at);
        SendMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        Settle(20);
    }
    // The node's text area in the tree's client coordinates.
    RECT NodeRect(HTREEITEM item) {
        RECT text = {};
        memcpy(&text, &item, sizeof(item));  // the message's way of naming the node
        SendMessageW(Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text));
        return text;
    }
    // A drag of a splitter by (dx, dy) from its middle, as the mouse makes it.
    void Drag(const wchar_t* splitter, int dx, int dy) {
        HWND bar = Control(splitter);
        RECT client = {};
        GetClientRect(bar, &client);
        const int x = client.right / 2, y = client.bottom / 2;
        PostMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y + dy));
        PostMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
        Settle(30);
    }

    ControllerRig rig;
    ZrMediaPlayer controller;
    RecordingHost host;
    std::wstring log;
};

TEST_F(PluginSettingsWindow, TheTreeListsPlugInsByKindHidesTwinsSearchesAndMarksTheSong) {
    ZrGix* third = ZrDecoderManager->FindForFile(L".mp3");
    ASSERT_NE(third, nullptr);
    third->hiddenTwin = 1;  // as the manager marks a 32-bit plug-in with a 64-bit twin
    host.options.DisableRevGixX64 = 0;
    Open();
    ASSERT_NE(TCfgForm::Current(), nullptr);
    EXPECT_EQ(Open(), TCfgForm::Current()) << "one window at a time";
    const std::vector<std::wstring> all = {L"Decoder: **first.gix second.gix third.gix", L"Player:",
                                           L"Device: **zrwavout.gix", L"Archive:"};
    EXPECT_EQ(Listed(), all);
    EXPECT_EQ(Text(L"lbdecgix"),
              std::wstring(ZrDecoderManager->FindForFile(L".cnt")->GetRelativePath()) + L" /" +
                  ZrDeviceManager->GetAt(0)->GetRelativePath());

    // The twin goes with the box, and comes back with it.
    Click(L"cbPlatform");
    EXPECT_EQ(Listed()[0], L"Decoder: **first.gix second.gix");
    EXPECT_FALSE(Enabled(L"btnPfEnable"));
    Click(L"cbPlatform");
    EXPECT_EQ(Listed()[0], L"Decoder: **first.gix second.gix third.gix");

    struct Case {
        const wchar_t* search;
        const wchar_t* decoders;
    } cases[] = {
        {L"SECOND", L"Decoder: second.gix"},
        {L".mp3|flac", L"Decoder: second.gix third.gix"},
        {L" thi | .cnt ", L"Decoder: **first.gix third.gix"},
        {L"::active::", L"Decoder: **first.gix"},
        {L"nothing", L"Decoder:"},
    };
    for (const Case& c : cases) {
        Search(c.search);
        EXPECT_EQ(Listed()[0], c.decoders) << std::wstring(c.search).size();
    }
    Click(L"btnSchPly");
    EXPECT_EQ(Text(L"eSch"), L".cnt");
    EXPECT_EQ(Listed()[0], L"Decoder: **first.gix");
    // A song the main window shows without having opened it goes before the
    // controller's: its own extension, or its member's; a CUE sheet's song
    // the extension of the file its track plays, as the sheet names it.
    const std::wstring sheet = rig.tree.Root(L"album.cue");
    {
        const char text[] = "FILE \"first.mp3\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                            "    INDEX 01 00:00:00\r\nFILE \"Tune.FLAC\" WAVE\r\n"
                            "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:00\r\n";
        HANDLE file =
            CreateFileW(sheet.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, text, DWORD(sizeof(text) - 1), &written, nullptr);
        CloseHandle(file);
    }
    const struct {
        std::wstring container;
        const wchar_t* member;
        const wchar_t* search;
        const wchar_t* decoders;
    } pendings[] = {
        {L"C:\\music\\Tune.OTH", nullptr, L".oth", L"Decoder: second.gix"},
        {L"C:\\music\\songs.zip", L"in/x.mp3", L".mp3", L"Decoder: third.gix"},
        {L"D:\\::AudioCD::0003", nullptr, L".cda", nullptr},
        {sheet + L"::0001", nullptr, L".mp3", L"Decoder: third.gix"},
        {sheet + L"::0002", nullptr, L".flac", L"Decoder: second.gix"},
        // No such track, or no sheet to read: the sheet's own extension.
        {sheet + L"::0009", nullptr, L".cue", nullptr},
        {L"C:\\music\\gone.cue::0001", nullptr, L".cue", nullptr},
    };
    for (const auto& p : pendings) {
        host.pending.Set(p.container.c_str(), p.member);
        Click(L"btnSchPly");
        EXPECT_EQ(Text(L"eSch"), p.search) << layout_faults::Narrow(p.container);
        if (p.decoders) {
            EXPECT_EQ(Listed()[0], p.decoders) << std::wstring(p.search).size();
        }
    }
    host.pending = ZrFileName();
    Click(L"btnSchPly");
    EXPECT_EQ(Text(L"eSch"), L".cnt") << "the controller's song once none is pending";
    Click(L"btnSchAll");
    EXPECT_EQ(Listed(), all);

    // The header cycles the order: of use, reversed, by name, reversed.
    std::wstring byUse = L"Decoder:";
    for (int i = 0; i < ZrDecoderManager->GetCount(); ++i) {
        const std::wstring name = ZrDecoderManager->GetAt(i)->GetRelativePath();
        byUse += (name.find(L"first") != std::wstring::npos ? L" **" : L" ") +
                 name.substr(name.rfind(L'\\') + 1);
    }
    EXPECT_EQ(Listed()[0], byUse);
    EXPECT_EQ(HeaderText(), L"▲使用優先度順");
    struct Order {
        const wchar_t* header;
        const wchar_t* decoders;
    } orders[] = {
        {L"▼使用優先度順", nullptr},
        {L"▲名前順", L"Decoder: **first.gix second.gix third.gix"},
        {L"▼名前順", L"Decoder: third.gix second.gix **first.gix"},
        {L"▲使用優先度順", byUse.c_str()},
    };
    for (const Order& o : orders) {
        ClickHeader();
        EXPECT_EQ(HeaderText(), o.header);
        if (o.decoders)
            EXPECT_EQ(Listed()[0], o.decoders);
        else
            EXPECT_NE(Listed()[0], byUse);
    }
}

// A plug-in that loaded during this run is not shown as one that failed once
// an applied change asked for it to be loaded again and it went as idle.
TEST_F(PluginSettingsWindow, APlugInThatLoadedThisRunIsNotShownAsFailedAfterAReloadRequest) {
    ZrGix* second = ZrDecoderManager->FindForFile(L".oth");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->Load());
    EXPECT_EQ(second->ApplyConfig(L"Test", L"Reload", 1, 0, nullptr), 3);
    second->Unload();
    ASSERT_EQ(second->LoadSuccess, -1);
    ASSERT_FALSE(second->IsLoaded());
    Open();
    EXPECT_EQ(Listed()[0], L"Decoder: **first.gix second.gix third.gix");
}

// A plug-in that is not loaded is shown as failed with what the plug-in
// cache kept of it (its description, copyright and extensions) and without
// what only a load tells; one that loaded earlier in this run and failed
// since tells its failed load in its version.
TEST_F(PluginSettingsWindow, APlugInThatFailedToLoadShowsWhatIsKnownOfIt) {
    ZrGix* second = ZrDecoderManager->FindForFile(L".oth");
    ASSERT_NE(second, nullptr);
    const std::wstring path = second->GetRelativePath();
    // The decoders of a next start, read from the cache of this one.
    struct NextStart {
        ZrDecGixManager* before = ZrDecoderManager;
        ZrDecGixManager decoders;
        ~NextStart() {
            delete TCfgForm::Current();
            ZrDecoderManager = before;
        }
    };
    std::unique_ptr<NextStart> next;
    const struct {
        const char* what;
        std::function<void()> make;
        const wchar_t* node;
        const wchar_t* description;
        const wchar_t* copyright;
        const wchar_t* extensions;
        const wchar_t* version;
    } cases[] = {
        {"the cache says it failed, its file unchanged",
         [&] {
             // A plug-in without settings of its own (the window does not
             // load it to list them), in the cache of a start at which it
             // failed: the next start does not read the library again.
             second->Unload();
             WriteBytes(std::wstring(second->GetFullPath()) + L".recipe",
                        "exts=.oth/.flac\nconfig=0\n");
             ASSERT_TRUE(second->Load());
             second->Unload();
             const std::wstring cache = rig.tree.Root(L"decoder-cache.ini");
             second->LoadSuccess = 0;
             ASSERT_TRUE(ZrDecoderManager->SaveCache(cache.c_str()));
             second->LoadSuccess = 1;
             next = std::make_unique<NextStart>();
             ASSERT_TRUE(next->decoders.Load(cache.c_str(), nullptr, nullptr));
             ZrGix* failed = next->decoders.FindByPath(path.c_str());
             ASSERT_NE(failed, nullptr);
             ASSERT_EQ(failed->LoadSuccess, 0);
             ASSERT_FALSE(failed->WasLoadedOnce());
             ZrDecoderManager = &next->decoders;
         },
         L"!!second.gix", L"Test decoder", L"Orvanplay tests", L".oth/.flac", L""},
        {"its library refused after a load this run",
         [&] {
             next.reset();
             second->Unload();
             WriteBytes(std::wstring(second->GetFullPath()) + L".recipe",
                        "exts=.oth/.flac\ninterface=150\n");
             ASSERT_FALSE(second->Load());
         },
         L"second.gix", L"", L"", L"", L"4294967295"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        ASSERT_FALSE(HasFatalFailure());
        Open();
        ClickNode(Plugin(c.node));
        TValueEditor& editor = Editor();
        const struct {
            const wchar_t* key;
            std::wstring value;
        } rows[] = {
            {L"Path", path},
            {L"Type", L"Failed to load Plug-in"},
            {L"Description", c.description},
            {L"Copyright", c.copyright},
            {L"SupportExts", c.extensions},
            {L"ModuleVersion", L""},
            {L"Version", c.version},
            {L"Reentrant", L""},
            {L"GUID", L""},
            {L"TagInfo", L""},
            {L"Config", L""},
            {L"Platform", L""},
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.key, row.key + wcslen(row.key)));
            const int at = editor.FindRow(row.key);
            ASSERT_GE(at, 0);
            EXPECT_EQ(editor.Value(at), row.value);
        }
        Screenshot((L"plugin_not_loaded_" + std::to_wstring(&c - cases + 1) + L".png").c_str());
        delete TCfgForm::Current();
    }
}

TEST_F(PluginSettingsWindow, APlugInOpensAtItsFirstSectionAndTheInUseLabelsWalkThePlugIns) {
    // Opened at a plug-in: its sections listed, the first one shown.
    Open(First());
    HTREEITEM first = Plugin(L"**first.gix");
    HTREEITEM device = Plugin(L"**zrwavout.gix");
    EXPECT_TRUE(ExpandedNode(first));
    EXPECT_EQ(TreeView_GetParent(Tree(), TreeView_GetSelection(Tree())), first);
    EXPECT_EQ(Caption(TreeView_GetSelection(Tree())), L"%ORVANPLAY%");
    EXPECT_GE(Editor().FindRow(L"AlwaysViaExe"), 0);
    // Only a plug-in whose information says it has settings can be opened.
    EXPECT_TRUE(HasButton(first));
    EXPECT_FALSE(HasButton(device));

    // Each click on either label moves to the next plug-in in use, under a hand.
    struct Case {
        const wchar_t* label;
        HTREEITEM selected;
    } cases[] = {{L"lbcurgix", device}, {L"lbdecgix", first}, {L"lbdecgix", device}};
    for (const Case& c : cases) {
        ClickAt(Control(c.label));
        EXPECT_EQ(TreeView_GetSelection(Tree()), c.selected) << std::wstring(c.label).size();
        EXPECT_EQ(GetFocus(), Tree());
    }
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    SendMessageW(Control(L"lbcurgix"), WM_SETCURSOR, WPARAM(Control(L"lbcurgix")),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));

    // A plug-in chosen in an open window is shown itself, its sections listed.
    TreeView_Expand(Tree(), first, TVE_COLLAPSE);
    Open(First());
    EXPECT_EQ(TreeView_GetSelection(Tree()), first);
    EXPECT_TRUE(ExpandedNode(first));
    EXPECT_EQ(Editor().Value(Editor().FindRow(L"Path")), First());

    // The "..." of its path hands the plug-in's folder to the first send-to program.
    const RECT path = Editor().CellRect(Editor().FindRow(L"Path"), 1);
    const LPARAM at = MAKELPARAM(path.left + 5, (path.top + path.bottom) / 2);
    PostMessageW(Editor().Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(Editor().Handle(), WM_LBUTTONUP, 0, at);
    Settle(30);
    HWND more = FindWindowExW(Editor().Handle(), nullptr, L"Button", L"...");
    ASSERT_NE(more, nullptr);
    PostClick(more);
    Settle(30);
    const std::wstring full = ZrDecoderManager->FindForFile(L".cnt")->GetFullPath();
    EXPECT_EQ(host.sentTo, std::vector<std::wstring>{full.substr(0, full.rfind(L'\\') + 1)});
}

// The window holds its own reference on each plug-in it names in use: the
// song closed, the plug-in's file deleted and the plug-ins rescanned, the
// record the manager dropped is still the window's, and the in-use labels
// walk it without reading freed memory.
TEST_F(PluginSettingsWindow, APlugInInUseOutlivesARescanThatDropsIt) {
    ZrGix* first = ZrDecoderManager->FindForFile(L".cnt");
    const std::wstring path = first->GetRelativePath();
    const std::wstring file = first->GetFullPath();
    Open();
    controller.Close(true);
    ZrDecoderManager->UnloadIdle(0);
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    ZrDecoderManager->Rescan(nullptr, nullptr);
    ASSERT_EQ(ZrDecoderManager->FindForFile(L".cnt"), nullptr);
    TCfgForm::Current()->FillTree();
    // The manager and the tree let it go: the window's in-use list alone
    // keeps it.
    first->AddRef();
    EXPECT_EQ(first->Release(), 1u) << "the window holds a reference";
    EXPECT_EQ(std::wstring(first->GetRelativePath()), path);
    for (const wchar_t* label : {L"lbcurgix", L"lbdecgix"})
        ClickAt(Control(label));
    EXPECT_NE(TCfgForm::Current(), nullptr);
    TCfgForm::Current()->SetActivePlugins(nullptr);
    EXPECT_EQ(Text(L"lbdecgix"), L"");
}

TEST_F(PluginSettingsWindow, EveryItemTypeReachesThePlugInAndReadsBack) {
    Open(First(), L"Playback");
    TValueEditor& editor = Editor();
    ASSERT_EQ(editor.RowCount(), 11);
    EXPECT_FALSE(Enabled(L"btnApply"));
    EXPECT_EQ(editor.Value(editor.FindRow(L"Gain")), L"100");

    // The check box at the end of the key cell.
    const int loop = editor.FindRow(L"Loop");
    RECT key = editor.CellRect(loop, 0);
    const LPARAM box = MAKELPARAM(key.right - 6, (key.top + key.bottom) / 2);
    // Inside the box's frame: the tick alone.
    const int middle = (key.top + key.bottom) / 2;
    const int side = key.bottom - key.top;
    const RECT tick = {key.right - side / 2 - 3, middle - 3, key.right - side / 2 + 4, middle + 4};
    EXPECT_EQ(Pixels(editor.Handle(), tick, false), 0) << "clear";
    SendMessageW(editor.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, box);
    SendMessageW(editor.Handle(), WM_LBUTTONUP, 0, box);
    EXPECT_GT(Pixels(editor.Handle(), tick, false), 3) << "ticked";
    EXPECT_TRUE(Enabled(L"btnApply"));
    TypeValue(L"Gain", L"大");
    TypeValue(L"Mix", L"5");
    TypeValue(L"Title", L"0123456789abc");
    TypeValue(L"Mode", L"slow");
    TypeValue(L"Bank", L"C:\\banks\\x.sf2");
    TypeValue(L"Cache", L"C:\\cache\\");
    TypeValue(L"Exts", L"MP3/.mp3/ogg/../a*b");
    TypeValue(L"Odd", L"y");
    editor.SelectCell(editor.FindRow(L"Mix"), 0);
    EXPECT_EQ(Text(L"Memo"), L"Section=Playback\r\nKey=Mix\r\nType=float\r\nDefault=0.5\r\n"
                             L"Min=0\r\nMax=1\r\n\r\nA test item");
    Screenshot(L"plugin_settings_window.png");
    Click(L"btnApply");

    const std::vector<std::string> applied = {
        "apply\tPlayback\tLoop\t1\t1\t1",
        "apply\tPlayback\tGain\t150\t150\t150",
        "apply\tPlayback\tMix\t1\t1\t1",
        "apply\tPlayback\tTitle\t0\t0\t012345678",
        "apply\tPlayback\tMode\t0\t0\tslow",
        "apply\tPlayback\tBank\t0\t0\tC:\\banks\\x.sf2",
        "apply\tPlayback\tCache\t0\t0\tC:\\cache\\",
        "apply\tPlayback\tExts\t0\t0\t.mp3/.ogg",
        "apply\tPlayback\tOdd\t0\t0\ty",
        "apply\tPlayback\t\t0\t0\t",
    };
    EXPECT_EQ(LogLines(), applied);
    EXPECT_FALSE(Enabled(L"btnApply"));
    EXPECT_EQ(host.calls, std::vector<std::string>{}) << "the plug-in asked for nothing more";

    // Applying again without changes tells the plug-in nothing.
    TypeValue(L"Gain", L"150");
    Click(L"btnApply");
    EXPECT_EQ(LogLines().size(), applied.size());

    // The action runs at once; the values come back from the store in a new window.
    const int clear = editor.FindRow(L"Clear");
    RECT cell = editor.CellRect(clear, 1);
    SendMessageW(editor.Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
                 MAKELPARAM(cell.left + 5, (cell.top + cell.bottom) / 2));
    Settle(120);
    HWND action = FindWindowExW(editor.Handle(), nullptr, L"Button", L"...");
    ASSERT_NE(action, nullptr);
    SendMessageW(action, BM_CLICK, 0, 0);
    Settle(10);
    ASSERT_EQ(LogLines().size(), applied.size() + 1);
    EXPECT_EQ(LogLines().back(), "apply\tPlayback\tClear\t0\t0\t");
    Click(L"btnCancel");
    ASSERT_TRUE(PumpUntil([] { return TCfgForm::Current() == nullptr; }));
    Open(First(), L"Playback");
    TValueEditor& again = Editor();
    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } stored[] = {{L"Loop", L"1"},
                  {L"Gain", L"150"},
                  {L"Mix", L"1"},
                  {L"Title", L"012345678"},
                  {L"Mode", L"slow"},
                  {L"Bank", L"C:\\banks\\x.sf2"},
                  {L"Cache", L"C:\\cache\\"},
                  {L"Exts", L".mp3/.ogg"},
                  {L"Odd", L"y"}};
    for (const auto& s : stored)
        EXPECT_EQ(again.Value(again.FindRow(s.key)), s.value) << std::wstring(s.key).size();
    // Enter in the field applies at once; the field keeps the focus, its
    // text chosen for the next value typed.
    const size_t before = LogLines().size();
    Settle(120);
    TypeValue(L"Gain", L"50");
    HWND field = again.InplaceEditor();
    ASSERT_EQ(GetFocus(), field);
    PostMessageW(field, WM_KEYDOWN, VK_RETURN, 1);
    Settle(30);
    ASSERT_EQ(LogLines().size(), before + 2);
    EXPECT_EQ(LogLines()[before], "apply\tPlayback\tGain\t50\t50\t50");
    EXPECT_FALSE(Enabled(L"btnApply"));
    ASSERT_NE(again.InplaceEditor(), nullptr);
    EXPECT_EQ(GetFocus(), again.InplaceEditor());
    DWORD from = 1, to = 0;
    SendMessageW(again.InplaceEditor(), EM_GETSEL, WPARAM(&from), LPARAM(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, DWORD(GetWindowTextLengthW(again.InplaceEditor())));
    EXPECT_GT(to, 0u);
}

// The file picker a file item's "..." opens, recorded: the whole filter
// list it is given (up to the empty name that ends it) and its start.
struct FilePickRecord {
    static bool Pick(HWND, const wchar_t* filter, const wchar_t*, const wchar_t*,
                     const std::wstring& begin, std::wstring* chosen) {
        filters.clear();
        for (const wchar_t* at = filter; *at; at += wcslen(at) + 1)
            filters.push_back(at);
        start = begin;
        *chosen = L"C:\\banks\\picked.sf2";
        return true;
    }
    static inline std::vector<std::wstring> filters;
    static inline std::wstring start;
};

// "..." picked from a file item's list opens the file picker with the
// item's filter as pairs of name and pattern (one file type each in the
// dialog's type box), every file for an item that gives none; the file
// chosen becomes the row's value.
TEST_F(PluginSettingsWindow, AFileItemsPickerGetsTheFilterAsPairs) {
    const struct {
        const wchar_t* key;
        std::vector<std::wstring> filters;
    } cases[] = {
        {L"Bank", {L"Sound banks", L"*.sf2", L"All files", L"*.*"}},
        {L"Patch", {L"すべてのファイル(*.*)", L"*.*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key, c.key + wcslen(c.key)));
        const auto saved = zrCfgPickFile;
        zrCfgPickFile = FilePickRecord::Pick;
        FilePickRecord::filters = {L"none"};
        Open(First(), L"Playback");
        TValueEditor& editor = Editor();
        const int row = editor.FindRow(c.key);
        ASSERT_GE(row, 0);
        const RECT cell = editor.CellRect(row, 1);
        const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        SendMessageW(editor.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(editor.Handle(), WM_LBUTTONUP, 0, at);
        HWND field = editor.InplaceEditor();
        ASSERT_NE(field, nullptr);
        HWND combo = GetParent(field);
        SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        Settle(10);
        // The list holds "..." and "<Open folder>": Down picks the first.
        PostMessageW(field, WM_KEYDOWN, VK_DOWN, 1);
        Settle(30);
        zrCfgPickFile = saved;
        EXPECT_EQ(FilePickRecord::filters, c.filters);
        EXPECT_EQ(editor.Value(row), L"C:\\banks\\picked.sf2");
        EXPECT_TRUE(Enabled(L"btnApply"));
        // Closed unapplied, as the fixture closes it.
        delete TCfgForm::Current();
        Settle(10);
    }
}

// F1 asks the application for the window's help page (108) wherever the
// focus is.
TEST_F(PluginSettingsWindow, F1OpensTheWindowsHelp) {
    std::vector<int64_t> asked;
    const auto savedHelp = Application.OnHelp;
    Application.OnHelp = [&asked](WORD command, int64_t context) {
        if (command == HELP_CONTEXT)
            asked.push_back(context);
        return true;
    };
    Open(First(), L"Playback");
    const struct {
        const char* name;
        std::function<HWND()> focus;
    } places[] = {
        {"tree", [this] { return Tree(); }},
        {"search box", [this] { return Control(L"eSch"); }},
        {"value editor", [this] { return Editor().Handle(); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        asked.clear();
        HWND target = place.focus();
        SetFocus(target);
        ASSERT_EQ(GetFocus(), target);
        PostMessageW(target, WM_KEYDOWN, VK_F1, 1);
        PostMessageW(target, WM_KEYUP, VK_F1, 0xC0000001);
        Settle(20);
        EXPECT_EQ(asked, std::vector<int64_t>{108});
    }
    Application.OnHelp = savedHelp;
}

// Escape, pressed where the focus is, closes the window as its cancel button
// does; in a cell being edited it takes back the cell's text and the window
// stays.
TEST_F(PluginSettingsWindow, EscapeClosesTheWindowUnlessACellIsEdited) {
    auto escape = [](HWND target) {
        PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 1);
        PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0000001);
        Settle(30);
    };
    Open(First(), L"Playback");
    const int gain = Editor().FindRow(L"Gain");
    ASSERT_GE(gain, 0);
    const std::wstring stored = Editor().Value(gain);
    TypeValue(L"Gain", L"50");
    HWND field = Editor().InplaceEditor();
    ASSERT_EQ(GetFocus(), field);
    escape(field);
    ASSERT_NE(TCfgForm::Current(), nullptr) << "Escape in a cell closed the window";
    EXPECT_EQ(Editor().Value(gain), stored);

    const struct {
        const char* name;
        std::function<HWND()> focus;
    } places[] = {
        {"tree", [this] { return Tree(); }},
        {"search box", [this] { return Control(L"eSch"); }},
        {"cancel button", [this] { return Control(L"btnCancel"); }},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        if (!TCfgForm::Current())
            Open(First(), L"Playback");
        HWND target = place.focus();
        SetFocus(target);
        ASSERT_EQ(GetFocus(), target);
        escape(target);
        EXPECT_TRUE(PumpUntil([] { return TCfgForm::Current() == nullptr; }, 3000));
    }
}

TEST_F(PluginSettingsWindow, ChangesToTheSongsPlugInsReopenOrStopIt) {
    Open(First(), L"Engine");
    ASSERT_EQ(Editor().RowCount(), 1);
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
        std::vector<std::string> calls;
    } cases[] = {
        {L"%ORVANPLAY%", L"Volume", L"150", {}},
        {L"%ORVANPLAY%", L"SampleRate", L"48000", {"reopen"}},
        {L"Engine", L"Quality", L"2", {"reopen unloading"}},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        ASSERT_TRUE(TCfgForm::Current()->SelectPlugin(First(), c.section));
        Settle(10);
        TypeValue(c.key, c.value);
        Click(L"btnApply");
        EXPECT_EQ(host.calls, c.calls) << std::wstring(c.key).size();
    }
    EXPECT_EQ(LogLines().back(), "apply\tEngine\t\t0\t0\t");
    // Host settings away from their defaults show the plug-in and its host section in bold.
    auto bold = [this](HTREEITEM item) {
        return (TreeView_GetItemState(Tree(), item, TVIS_BOLD) & TVIS_BOLD) != 0;
    };
    HTREEITEM changed = Plugin(L"**first.gix");
    EXPECT_TRUE(bold(changed));
    EXPECT_TRUE(bold(TreeView_GetChild(Tree(), changed)));
    EXPECT_FALSE(bold(TreeView_GetNextSibling(Tree(), TreeView_GetChild(Tree(), changed))));
    EXPECT_FALSE(bold(Plugin(L"second.gix")));

    // Toggled and cancelled: nothing changes.
    host.calls.clear();
    HTREEITEM device = Plugin(L"**zrwavout.gix");
    ClickCheckBox(device);
    EXPECT_EQ(TreeView_GetCheckState(Tree(), device), 0u);
    EXPECT_TRUE(Enabled(L"btnApply"));
    Click(L"btnCancel");
    ASSERT_TRUE(PumpUntil([] { return TCfgForm::Current() == nullptr; }));
    EXPECT_EQ(ZrDeviceManager->GetAt(0)->Enabled, 1);

    // The song's output plug-in disabled by Apply stops it.
    Open();
    device = Plugin(L"**zrwavout.gix");
    ClickCheckBox(device);
    Click(L"btnApply");
    EXPECT_EQ(ZrDeviceManager->GetAt(0)->Enabled, 0);
    EXPECT_EQ(host.calls, std::vector<std::string>{"stop"});
    ZrDeviceManager->GetAt(0)->Enabled = 1;
}

TEST_F(PluginSettingsWindow, LeavingAChangedSectionAsksWhetherToApplyIt) {
    Open(First(), L"Playback");
    HTREEITEM playback = TreeView_GetSelection(Tree());
    HTREEITEM engine = TreeView_GetNextSibling(Tree(), playback);
    ASSERT_EQ(Caption(engine), L"Engine");

    // Undo takes the typed value back without asking or applying.
    TypeValue(L"Gain", L"50");
    Click(L"btnUndo");
    EXPECT_EQ(Editor().Value(Editor().FindRow(L"Gain")), L"100");

    struct Case {
        int answer;
        bool moved;
        bool applied;
    } cases[] = {{IDCANCEL, false, false}, {IDNO, true, false}, {IDYES, true, true}};
    for (const Case& c : cases) {
        SendMessageW(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(playback));
        Settle(10);
        TypeValue(L"Gain", c.answer == IDYES ? L"150" : L"50");
        MessageBoxRecorder boxes(c.answer);
        SendMessageW(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(engine));
        Settle(10);
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.answer;
        EXPECT_NE(boxes.boxes[0].text.find(L"セクション: 再生"), std::wstring::npos);
        EXPECT_EQ(TreeView_GetSelection(Tree()) == engine, c.moved) << c.answer;
        EXPECT_EQ(LogLines().size(), c.applied ? 2u : 0u) << c.answer;
    }
}

// A change that gives the plug-in another item ("Quality" 3 lists "Detail")
// shows at once when applied by the button, and once the plug-in is opened
// again when applied by Yes while moving to another plug-in (here taking
// the item away again).
TEST_F(PluginSettingsWindow, SectionsChangedByAnApplyAreListedAgain) {
    Open(First(), L"Engine");
    ASSERT_EQ(Editor().RowCount(), 1);
    TypeValue(L"Quality", L"3");
    Click(L"btnApply");
    EXPECT_EQ(Caption(TreeView_GetSelection(Tree())), L"Engine");
    EXPECT_EQ(Editor().RowCount(), 2);
    EXPECT_GE(Editor().FindRow(L"Detail"), 0);

    TypeValue(L"Quality", L"2");
    {
        MessageBoxRecorder boxes(IDYES);
        ClickNode(Plugin(L"second.gix"));
        ASSERT_EQ(boxes.boxes.size(), 1u);
    }
    EXPECT_EQ(LogLines().back(), "apply\tEngine\t\t0\t0\t");
    EXPECT_EQ(Caption(TreeView_GetSelection(Tree())), L"second.gix");
    HTREEITEM first = Plugin(L"**first.gix");
    ClickNode(first);
    HTREEITEM engine = nullptr;
    for (HTREEITEM item = TreeView_GetChild(Tree(), first); item;
         item = TreeView_GetNextSibling(Tree(), item))
        if (Caption(item) == L"Engine")
            engine = item;
    ASSERT_NE(engine, nullptr);
    ClickNode(engine);
    EXPECT_EQ(Editor().RowCount(), 1);
    EXPECT_EQ(Editor().FindRow(L"Detail"), -1);
}

TEST_F(PluginSettingsWindow, ResetsGoBackToTheDefaults) {
    Open(First(), L"Playback");
    TypeValue(L"Gain", L"150");
    Click(L"btnApply");
    const size_t applied = LogLines().size();

    // The section's rows take their defaults; nothing is applied yet.
    ResetCommand(L"miResetSection");
    EXPECT_EQ(Editor().Value(Editor().FindRow(L"Gain")), L"100");
    EXPECT_TRUE(Enabled(L"btnApply"));
    EXPECT_EQ(LogLines().size(), applied);

    // The whole plug-in, after the question: every section's defaults reach
    // it, and the section that asks for a reopen has it.
    {
        MessageBoxRecorder boxes(IDYES);
        ResetCommand(L"miResetGix");
        ASSERT_EQ(boxes.boxes.size(), 1u);
    }
    const std::vector<std::string> lines = LogLines();
    const std::vector<std::string> reset(lines.begin() + applied, lines.end());
    EXPECT_NE(std::find(reset.begin(), reset.end(), "apply\tPlayback\tGain\t100\t100\t100"),
              reset.end());
    EXPECT_NE(std::find(reset.begin(), reset.end(), "apply\tEngine\tQuality\t1\t1\t1"),
              reset.end());
    EXPECT_EQ(host.calls, std::vector<std::string>{"reopen unloading"});
    EXPECT_EQ(Editor().Value(Editor().FindRow(L"Gain")), L"100");
}

TEST_F(PluginSettingsWindow, ARightClickedPlugInIsTheOneItsMenuResets) {
    Open(First(), L"Playback");
    ZrGix* second = ZrDecoderManager->FindForFile(L".oth");
    ASSERT_NE(second, nullptr);
    second->ApplyConfig(ZrGixHostSection, L"Volume", 150, 150.0, L"150");
    ASSERT_FALSE(second->IsAtDefaults());
    HTREEITEM other = Plugin(L"second.gix");
    RECT row = {};
    memcpy(&row, &other, sizeof(other));  // the message's way of naming the node
    SendMessageW(Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&row));
    const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);

    // A right click on the other plug-in, then "Reset gix" from its menu by
    // keys: the release ends the tree's wait for a drag, the keys wait for
    // the menu's own loop (its first item, for sections, is skipped over).
    MessageBoxRecorder boxes(IDYES);
    PostMessageW(Tree(), WM_RBUTTONUP, 0, at);
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN})
        PostMessageW(Tree(), WM_KEYDOWN, key, 0);
    SendMessageW(Tree(), WM_RBUTTONDOWN, MK_RBUTTON, at);
    Settle(50);
    EXPECT_EQ(TreeView_GetSelection(Tree()), other);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(second->GetRelativePath()), std::wstring::npos);
    EXPECT_TRUE(second->IsAtDefaults());
    EXPECT_EQ(LogLines(), std::vector<std::string>{}) << "the first plug-in keeps its settings";
}

TEST_F(PluginSettingsWindow, LookAndPlaceComeFromTheSettings) {
    int rowHeights[2] = {};
    const int sizes[2] = {9, 18};
    for (int i = 0; i < 2; ++i) {
        host.options.MxFontSize = sizes[i];
        Open();
        rowHeights[i] = Editor().RowHeight();
        Click(L"btnCancel");
        ASSERT_TRUE(PumpUntil([] { return TCfgForm::Current() == nullptr; }));
    }
    EXPECT_GT(rowHeights[1], rowHeights[0]) << "rows fit the list font";

    // Where the window was left is where the next one opens.
    Open();
    TCfgForm::Current()->SetBounds(40, 50, 700, 520);
    Click(L"btnCancel");
    ASSERT_TRUE(PumpUntil([] { return TCfgForm::Current() == nullptr; }));
    EXPECT_EQ(host.options.GixCfgLeft, 40);
    EXPECT_EQ(host.options.GixCfgTop, 50);
    EXPECT_EQ(host.options.GixCfgWidth, 700);
    EXPECT_EQ(host.options.GixCfgHeight, 520);
    Open();
    const RECT place = TCfgForm::Current()->BoundsRect();
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.right - place.left, 700);
    // A place beyond the screen's edges (a monitor taken away) comes back
    // within reach.
    const struct {
        int left;
        int top;
    } away[] = {{GetSystemMetrics(SM_CXSCREEN) + 300, 50}, {40, -2000}};
    for (const auto& a : away) {
        Click(L"btnCancel");
        ASSERT_TRUE(PumpUntil([] { return TCfgForm::Current() == nullptr; }));
        host.options.GixCfgLeft = a.left;
        host.options.GixCfgTop = a.top;
        Open();
        RECT shown = TCfgForm::Current()->BoundsRect();
        RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        RECT seen = {};
        IntersectRect(&seen, &shown, &screen);
        EXPECT_GE(seen.right - seen.left, 200) << a.left << "," << a.top;
        EXPECT_GE(seen.bottom - seen.top, 200) << a.left << "," << a.top;
        EXPECT_GE(shown.top, 0) << "its caption can be taken";
    }

    // The splitters give the tree and the editor the sizes the next window takes.
    const int treeWidth = DrivenWindow()->FindControl(L"LeftPanel")->Width();
    const int editorHeight = Editor().Height();
    Drag(L"TreeSplitter", 40, 0);
    Drag(L"MemoSplitter", 0, -60);
    EXPECT_EQ(DrivenWindow()->FindControl(L"LeftPanel")->Width(), treeWidth + 40);
    EXPECT_EQ(Editor().Height(), editorHeight - 60);
    Click(L"btnCancel");
    ASSERT_TRUE(PumpUntil([] { return TCfgForm::Current() == nullptr; }));
    EXPECT_EQ(host.options.GixCfgTreeWidth, treeWidth + 40);
    EXPECT_EQ(host.options.GixCfgListHeight, editorHeight - 60);
    Open();
    EXPECT_EQ(DrivenWindow()->FindControl(L"LeftPanel")->Width(), treeWidth + 40);
    EXPECT_EQ(Editor().Height(), editorHeight - 60);
}

TEST_F(PluginSettingsWindow, TheBottomRowTakesTheListFaceWithRoomForEveryCaption) {
    Open();
    // Every Japanese face installed, one after the other, as the list look
    // changes; then a wider window.
    for (const std::wstring& face : ZrFontFamilies(SHIFTJIS_CHARSET)) {
        TCfgForm::Current()->SetFont(face, 9);
        Settle(10);
        EXPECT_EQ(FaceOf(Control(L"cbPlatform")), face);
        EXPECT_EQ(FaceOf(Control(L"btnEnableAll")), face);
        EXPECT_EQ(LayoutFaults(Control(L"BottomPanel")), std::vector<std::string>{})
            << layout_faults::Narrow(face);
        // Each after the one before, the box after its label and the enable
        // buttons and the in-use names 4 pixels apart.
        const struct {
            const wchar_t* before;
            const wchar_t* after;
        } pairs[] = {{L"Label2", L"cbPlatform"},
                     {L"cbPlatform", L"btnPfEnable"},
                     {L"btnPfEnable", L"btnPfDisable"},
                     {L"btnPfDisable", L"btnEnableAll"},
                     {L"lbcurgix", L"lbdecgix"}};
        for (const auto& pair : pairs)
            EXPECT_EQ(PlaceOf(Control(pair.after)).left - PlaceOf(Control(pair.before)).right, 4)
                << layout_faults::Narrow(std::wstring(pair.after) + L" in " + face);
        EXPECT_GT(PlaceOf(Control(L"lbcurgix")).left, PlaceOf(Control(L"btnEnableAll")).right);
    }
    // The names of the plug-ins in use take the room a wider window gives.
    const int names = PlaceOf(Control(L"lbdecgix")).right;
    const RECT place = TCfgForm::Current()->BoundsRect();
    TCfgForm::Current()->SetBounds(place.left, place.top, place.right - place.left + 120,
                                   place.bottom - place.top);
    Settle(10);
    EXPECT_EQ(PlaceOf(Control(L"lbdecgix")).right, names + 120);
}

TEST_F(PluginSettingsWindow, AKindShowsItsSummaryWhenChosenAndWhenTheTreeTakesTheFocus) {
    Open(First());
    HTREEITEM players = TreeView_GetNextSibling(Tree(), TreeView_GetRoot(Tree()));
    ASSERT_EQ(Caption(players), L"Player");
    const std::wstring summary = L"0 個の Player プラグインが見つかりました。";
    ClickNode(players);
    EXPECT_EQ(Text(L"Memo").substr(0, summary.size()), summary);

    // The memo showed something else while the focus was away; back in the
    // tree (a click on its empty part), the kind's summary comes back.
    SendMessageW(Control(L"Memo"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    ClickAt(Control(L"eSch"));
    ASSERT_EQ(GetFocus(), Control(L"eSch"));
    RECT client = {};
    GetClientRect(Tree(), &client);
    const LPARAM empty = MAKELPARAM(client.right / 2, client.bottom - 4);
    PostMessageW(Tree(), WM_LBUTTONUP, 0, empty);
    SendMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, empty);
    Settle(20);
    EXPECT_EQ(GetFocus(), Tree());
    EXPECT_EQ(TreeView_GetSelection(Tree()), players);
    EXPECT_EQ(Text(L"Memo").substr(0, summary.size()), summary);

    // A plug-in chosen shows its own documents, not a summary.
    ClickNode(Plugin(L"second.gix"));
    EXPECT_EQ(Text(L"Memo").find(L"個の"), std::wstring::npos);
}

TEST_F(PluginSettingsWindow, ASectionShowsItsFirstRowsEditorWhileTheTreeKeepsTheFocus) {
    // Opened at a section: once the window is up, its first row's value is
    // edited in place, the focus staying where it was.
    Open(First(), L"Playback");
    TValueEditor& editor = Editor();
    auto primed = [&] {
        HWND field = editor.InplaceEditor();
        return field && IsWindowVisible(field) && editor.CurrentRow() == 0;
    };
    EXPECT_TRUE(primed());
    EXPECT_NE(GetFocus(), editor.InplaceEditor());

    // Another section chosen by a click in the tree: the same.
    HTREEITEM engine = TreeView_GetNextSibling(Tree(), TreeView_GetSelection(Tree()));
    ASSERT_EQ(Caption(engine), L"Engine");
    ClickNode(engine);
    EXPECT_EQ(GetFocus(), Tree());
    EXPECT_TRUE(primed());
    RECT field = {};
    GetWindowRect(editor.InplaceEditor(), &field);
    MapWindowPoints(nullptr, editor.Handle(), reinterpret_cast<POINT*>(&field), 2);
    EXPECT_LT(field.top, editor.CellRect(0, 1).bottom) << "in the first row";

    // The primed row takes what the user types once the focus comes to it.
    TypeValue(L"Quality", L"2");
    EXPECT_EQ(editor.Value(editor.FindRow(L"Quality")), L"2");
    EXPECT_TRUE(Enabled(L"btnApply"));
}

// The tree's plug-in nodes as the window draws them: the enable box before
// the text (ticked, clear), the glyph of a plug-in with settings (none
// without), the selected row lit across the tree.
TEST_F(PluginSettingsWindow, PlugInNodesShowTheirGlyphBoxAndSelection) {
    Open(First());
    HTREEITEM first = Plugin(L"**first.gix");
    HTREEITEM second = Plugin(L"second.gix");
    HTREEITEM device = Plugin(L"**zrwavout.gix");
    ClickCheckBox(second);  // cleared
    const int indent = int(TreeView_GetIndent(Tree()));
    // The pixels of a part of the tree as it shows now that are not the
    // window's colour, and of those the dark ones.
    auto pixels = [&](const RECT& area, bool dark) { return Pixels(Tree(), area, dark); };
    auto ink = [&](const RECT& area) { return pixels(area, true); };
    auto box = [&](HTREEITEM item) {
        RECT text = NodeRect(item);
        // Inside the frame: the tick alone.
        const int middle = (text.top + text.bottom) / 2;
        return RECT{text.left - 12, middle - 3, text.left - 5, middle + 4};
    };
    auto glyph = [&](HTREEITEM item) {
        // Inside the row's frame, where a theme frames it.
        RECT text = NodeRect(item);
        return RECT{text.left - 16 - indent, text.top + 2, text.left - 16, text.bottom - 2};
    };

    EXPECT_GT(ink(box(first)), 3) << "ticked";
    EXPECT_EQ(ink(box(second)), 0) << "clear";
    EXPECT_GT(ink(box(device)), 3) << "ticked";
    EXPECT_GT(pixels(glyph(first), false), 0) << "settings: a glyph";
    EXPECT_EQ(pixels(glyph(device), false), 0) << "no settings, no glyph";
    EXPECT_GT(ink(NodeRect(second)), 10) << "its text";

    // Chosen with a click, a row is lit to the tree's right edge, the row
    // it leaves no longer (neither plug-in is in use, which lights a row too).
    HTREEITEM third = Plugin(L"third.gix");
    RECT client = {};
    GetClientRect(Tree(), &client);
    auto rowEnd = [&](HTREEITEM item) {
        const RECT text = NodeRect(item);
        return RECT{text.right + 4, text.top, client.right, text.bottom};
    };
    ClickNode(third);
    EXPECT_GT(pixels(rowEnd(third), false), 0);
    EXPECT_EQ(pixels(rowEnd(second), false), 0);
    ClickNode(second);
    EXPECT_EQ(pixels(rowEnd(third), false), 0);
    EXPECT_GT(pixels(rowEnd(second), false), 0);

    // Closed, the plug-in's glyph changes.
    const RECT shown = glyph(first);
    const std::pair<int, int> open = {pixels(shown, true), pixels(shown, false)};
    TreeView_Expand(Tree(), first, TVE_COLLAPSE);
    Settle(10);
    const std::pair<int, int> closed = {pixels(shown, true), pixels(shown, false)};
    EXPECT_GT(closed.second, 0);
    EXPECT_NE(closed, open) << "the same glyph open and closed";
    Screenshot(L"plugin_settings_tree.png");
}

}  // namespace
