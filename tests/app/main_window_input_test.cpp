// The main window answering the user's own input, a row per mouse or key
// action, each sent through the message loop where the user gives it:
// double clicks and Enter on the play list's rows, clicks on the position
// bar's trough, arrows and thumb, and the previous and next commands as the
// list changes. Each row checks what the user then sees: the song playing,
// its position and the time shown, the commands offered.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/frm_midi.h"
#include "app/play_list_view.h"
#include "base/shell/message_box.h"
#include "tests/app/main_form_support.h"
#include "tests/app/main_window_owner.h"
#include "tests/app/open_guard_hooks.h"
#include "tests/app/send_to_hooks.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "settings/explorer/frm_midi_explore.h"
#include "ui/page_control.h"
#include "ui/screenshot.h"
#include "ui/speed_button.h"
#include "ui/status_bar.h"

namespace {

std::vector<std::wstring> propertiesShown;
std::vector<std::wstring> programsRun;
HINSTANCE RecordProgram(HWND, const wchar_t*, const wchar_t* file, const wchar_t* parameters,
                        const wchar_t*, int) {
    programsRun.push_back(std::wstring(file ? file : L"") + L" " + (parameters ? parameters : L""));
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
}
BOOL RecordProperties(SHELLEXECUTEINFOW* info) {
    propertiesShown.push_back(info->lpFile ? info->lpFile : L"");
    return TRUE;
}

int WINAPI SayYes(HWND, const wchar_t*, const wchar_t*, UINT) {
    return IDYES;
}

DWORD guardNow = 0;
DWORD GuardClock() {
    return guardNow;
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Keys and clicks as the user gives them: posted to the window under the
// mouse or with the focus, with the modifiers held meanwhile.
struct Input {
    static void Hold(bool ctrl, bool alt, bool shift) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        keys[VK_MENU] = alt ? 0x80 : 0;
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    static void Release() { Hold(false, false, false); }
    static void Key(HWND to, WORD key, bool ctrl = false, bool alt = false, bool shift = false) {
        Hold(ctrl, alt, shift);
        PostMessageW(to, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, alt ? (1 << 29) : 0);
        Application.ProcessMessages();
        Release();
    }
    static void Click(HWND to, POINT at) {
        PostMessageW(to, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageW(to, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Application.ProcessMessages();
    }
    static void DoubleClick(HWND to, POINT at, bool alt = false) {
        Hold(false, alt, false);
        const LPARAM where = MAKELPARAM(at.x, at.y);
        PostMessageW(to, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageW(to, WM_LBUTTONUP, 0, where);
        PostMessageW(to, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
        PostMessageW(to, WM_LBUTTONUP, 0, where);
        Application.ProcessMessages();
        Release();
    }
    // The left button down at from, moved to each point, let go at the last.
    static void Drag(HWND to, POINT from, const std::vector<POINT>& path) {
        PostMessageW(to, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        for (const POINT& at : path)
            PostMessageW(to, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageW(to, WM_LBUTTONUP, 0, MAKELPARAM(path.back().x, path.back().y));
        Application.ProcessMessages();
    }
};

// The mouse as the user moves it, from a thread of its own: the pointer
// brought to each point of the screen in turn, the left button pressed at
// the first and let go at the last, a pause after each step. This thread
// pumps meanwhile: a press on a scroll bar's thumb holds it in the system's
// loop until the button goes up.
void MouseDragFromOutside(const std::vector<POINT>& points, DWORD pauseMs) {
    std::atomic<bool> done{false};
    std::thread mouse([&] {
        auto send = [&](POINT at, DWORD flags) {
            INPUT input = {};
            input.type = INPUT_MOUSE;
            input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
            input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
            input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            SendInput(1, &input, sizeof(input));
            Sleep(pauseMs);
        };
        send(points.front(), 0);
        send(points.front(), MOUSEEVENTF_LEFTDOWN);
        for (size_t n = 1; n < points.size(); ++n)
            send(points[n], 0);
        send(points.back(), MOUSEEVENTF_LEFTUP);
        done = true;
    });
    PumpUntil([&] { return done.load(); }, 20000);
    mouse.join();
    Settle(100);
}

class MainWindowInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Application.Initialize();
        ZrAppInit();
        menuFace = new JapaneseMenuFace();
        savedBoxes = ZrMessageBoxes;
    }
    static void TearDownTestSuite() {
        ZrMessageBoxes = savedBoxes;
        delete menuFace;
        ZrAppDone();
    }
    // Each test starts as a first start does: no settings, fresh folders
    // and songs, the main window made afresh. What one test left (a row or
    // an explorer item selected, a list file named) is no other's start.
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
        RearmLibraryBindings();  // the window of an earlier test released them
        folders = new HostFolders();
        const std::wstring program = folders->program();
        Copy(Env(L"ORVAN_ZRMPC"), program + L"Plugins\\zrmpc\\", L"zrmpc.gix");
        Copy(Env(L"ORVAN_ZRWAVOUT"), program + L"Device\\zrwavout\\", L"zrwavout.gix");
        std::string out;
        for (wchar_t c : program + L"out\\")
            out += static_cast<char>(c);
        ZrCreateFolders((program + L"out\\").c_str(), true);
        WriteBytes(program + L"Device\\zrwavout\\zrwavout.gix.recipe",
                   "depths=16\nfolder=" + out + "\n");
        // Three songs of 2:30 each, and a folder beside them that the
        // explorer's find looks for.
        for (const wchar_t* name : {L"one.mpc", L"two.mpc", L"three.mpc"})
            Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", Songs(), name);
        ZrCreateFolders((Songs() + L"found here").c_str(), true);
        ZrMessageBoxes.show = SayYes;
        form = new TFrmMIDI();
        form->ShowMain();
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000);
        savedShellEx = zrShellExecuteEx;
        zrShellExecuteEx = RecordProperties;
        savedShell = zrShellExecute;
        zrShellExecute = RecordProgram;
        propertiesShown.clear();
        programsRun.clear();
    }
    void TearDown() override {
        zrShellExecuteEx = savedShellEx;
        zrShellExecute = savedShell;
        zrOpenGuardTicks = GetTickCount;
        Input::Release();
        if (form) {
            form->ProcessCommandLine(L"/stop");
            form->PrepareClose();
            delete form;
            form = nullptr;
        }
        delete folders;
        folders = nullptr;
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\ZrMIDI Player");
    }

    static std::wstring Songs() { return folders->root() + L"songs\\"; }
    static std::wstring Song(const wchar_t* name) { return Songs() + name; }
    // The three songs in the list, none playing; the list's page shown.
    static void ListThreeSongs() {
        form->ProcessCommandLine((L"/stop /clear /np \"" + Song(L"one.mpc") + L"\" \"" +
                                  Song(L"two.mpc") + L"\" \"" + Song(L"three.mpc") + L"\"")
                                     .c_str());
        ASSERT_EQ(form->ListCount(), 3);
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        ASSERT_NE(pages, nullptr);
        pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
        Application.ProcessMessages();
    }
    static TZrPlayListView* List() {
        return dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    }
    // The middle of a row's title, where the user points at it.
    static POINT RowPoint(int row) {
        RECT label = {};
        label.left = LVIR_LABEL;
        SendMessageW(List()->Handle(), LVM_GETITEMRECT, row, LPARAM(&label));
        return {label.left + 6, (label.top + label.bottom) / 2};
    }
    static bool Plays(const wchar_t* name) {
        return form->CurrentItem() == Song(name) && form->PlayState() == 1;
    }
    static std::wstring TimeShown() {
        TWindow* label = form->FindControl(L"lbCurPos");
        return label ? label->Text() : L"";
    }
    static TWindow* Bar() { return form->FindControl(L"ScrollBar"); }
    // The bar's point of position (0..1000) on its trough, as the bar maps
    // a click there.
    static POINT BarPoint(int position) {
        RECT client = {};
        GetClientRect(Bar()->Handle(), &client);
        const int arrow = GetSystemMetrics(SM_CXHSCROLL);
        return {arrow + MulDiv(position, client.right - 2 * arrow, 1000), client.bottom / 2};
    }
    static int BarPosition() { return GetScrollPos(Bar()->Handle(), SB_CTL); }
    static POINT ThumbPoint() {
        SCROLLBARINFO info = {};
        info.cbSize = sizeof(info);
        GetScrollBarInfo(Bar()->Handle(), OBJID_CLIENT, &info);
        RECT client = {};
        GetClientRect(Bar()->Handle(), &client);
        return {(info.xyThumbTop + info.xyThumbBottom) / 2, client.bottom / 2};
    }
    static int32_t TargetOf(int barPosition) {
        return static_cast<int32_t>(form->PlayLength() * barPosition / 1000);
    }

    static inline TFrmMIDI* form = nullptr;
    static inline HostFolders* folders = nullptr;
    static inline JapaneseMenuFace* menuFace = nullptr;
    static inline ZrMessageBoxApi savedBoxes = {};
    BOOL (*savedShellEx)(SHELLEXECUTEINFOW*) = nullptr;
    HINSTANCE(*savedShell)
    (HWND, const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int) = nullptr;

    // The play list's menu opened from the keyboard (the menu key) with the
    // focus on the list, and its item chosen by the access keys given, as
    // the user types them while the menu is up.
    static void ChooseFromListMenu(const std::wstring& accessKeys) {
        HWND list = List()->Handle();
        SetFocus(list);
        menuKeys = accessKeys;
        menuShown = false;
        SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            HWND menu = FindWindowW(L"#32768", nullptr);
            menuShown = menu && IsWindowVisible(menu);
            if (!menuShown)
                return;
            for (wchar_t key : menuKeys)
                PostMessageW(menu, WM_KEYDOWN, key, 0);
        });
        // The menu key as the system hands it to the main window for the
        // list with the focus.
        PostMessageW(form->Handle(), WM_CONTEXTMENU, WPARAM(list), -1);
        Application.ProcessMessages();
        EXPECT_TRUE(menuShown) << "the list's menu came up";
    }
    static inline std::wstring menuKeys;
    static inline bool menuShown = false;
};

// The play list's mouse and keys: a double click or Enter plays the row
// selected, with Alt its properties show and the song plays on; a request
// within 100 ms of an open is the rest of the click that opened a song.
TEST_F(MainWindowInput, PlayListRowsPlayByDoubleClickAndEnter) {
    ListThreeSongs();
    HWND list = List()->Handle();
    const struct {
        const char* what;
        std::function<void()> act;
        const wchar_t* playing;           // the song playing afterwards
        std::vector<std::wstring> shown;  // the properties shown
    } rows[] = {
        {"double click on the second row",
         [&] { Input::DoubleClick(list, RowPoint(1)); },
         L"two.mpc",
         {}},
        {"Enter on the third row",
         [&] {
             Input::Click(list, RowPoint(2));
             SetFocus(list);
             Input::Key(list, VK_RETURN);
         },
         L"three.mpc",
         {}},
        {"Alt+double click on the first row",
         [&] { Input::DoubleClick(list, RowPoint(0), true); },
         L"three.mpc",
         {Song(L"one.mpc")}},
        {"Alt+Enter on the second row",
         [&] {
             Input::Click(list, RowPoint(1));
             SetFocus(list);
             Input::Key(list, VK_RETURN, false, true);
         },
         L"three.mpc",
         {Song(L"two.mpc")}},
        {"double click on the first row",
         [&] { Input::DoubleClick(list, RowPoint(0)); },
         L"one.mpc",
         {}},
    };
    for (const auto& row : rows) {
        propertiesShown.clear();
        row.act();
        EXPECT_TRUE(PumpUntil([&] { return Plays(row.playing); }, 10000))
            << row.what << ": " << Narrow(form->CurrentItem());
        EXPECT_EQ(propertiesShown, row.shown) << row.what;
        Settle(100);
    }

    // The guard's clock stands still: a double click 99 ms after the open
    // is taken for the rest of the one that opened the song; at 100 ms it
    // plays.
    guardNow = 500000;
    zrOpenGuardTicks = GuardClock;
    Input::DoubleClick(list, RowPoint(2));
    ASSERT_TRUE(PumpUntil([] { return Plays(L"three.mpc"); }, 10000));
    guardNow += 99;
    Input::DoubleClick(list, RowPoint(1));
    Settle(300);
    EXPECT_TRUE(Plays(L"three.mpc")) << "99 ms after the open";
    guardNow += 1;
    Input::DoubleClick(list, RowPoint(1));
    EXPECT_TRUE(PumpUntil([] { return Plays(L"two.mpc"); }, 10000)) << "100 ms after the open";
}

// After Ctrl+A over a list of more rows than are cleared one by one, a
// double click on one of them plays that row, and it alone stays chosen
// (the selection is cleared as a whole at the first click's release).
TEST_F(MainWindowInput, ADoubleClickAfterCtrlAOverABigListPlaysTheRowClicked) {
    constexpr int Entries = 1200;
    const std::wstring listFile = Songs() + L"big.m3u8";
    // The three songs, then entries of songs not there (an entry is listed
    // once however often a list names it).
    std::string text = "\xEF\xBB\xBFone.mpc\r\ntwo.mpc\r\nthree.mpc\r\n";
    for (int n = 3; n < Entries; ++n)
        text += "gone " + std::to_string(n) + ".mpc\r\n";
    WriteBytes(listFile, text);
    form->ProcessCommandLine((L"/stop /clear /np \"" + listFile + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), Entries);
    auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    ASSERT_NE(pages, nullptr);
    pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
    Application.ProcessMessages();
    HWND list = List()->Handle();
    SetFocus(list);
    Input::Key(list, 'A', true);
    ASSERT_EQ(List()->SelCount(), Entries);

    Input::DoubleClick(list, RowPoint(1));
    EXPECT_TRUE(PumpUntil([] { return Plays(L"two.mpc"); }, 10000)) << Narrow(form->CurrentItem());
    EXPECT_EQ(List()->Selection(), std::vector<int>{1});
    EXPECT_EQ(List()->ItemFocused(), 1);
}

// What the caption said while the song opened, and the modal counter then
// (command lines and DDE wait while it is up).
struct CaptionSeen {
    std::wstring text;
    int modalLevel;
};
std::vector<CaptionSeen> captionsSeen;
HWND watchedWindow = nullptr;
LRESULT CALLBACK WatchCaption(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->hwnd == watchedWindow && sent->message == WM_SETTEXT &&
        sent->lParam)
        captionsSeen.push_back(
            {reinterpret_cast<const wchar_t*>(sent->lParam), Application.ModalLevel()});
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A song opened from the list says "Loading..." in the caption while it
// opens, with the modal counter up, and then its title.
TEST_F(MainWindowInput, ASongOpeningShowsLoadingInTheCaption) {
    ListThreeSongs();
    captionsSeen.clear();
    watchedWindow = form->Handle();
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, WatchCaption, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    Input::DoubleClick(List()->Handle(), RowPoint(1));
    const bool played = PumpUntil([] { return Plays(L"two.mpc"); }, 10000);
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(played);
    bool loading = false;
    for (const CaptionSeen& seen : captionsSeen) {
        if (seen.text == L"Loading...") {
            loading = true;
            EXPECT_GT(seen.modalLevel, 0);
        }
    }
    EXPECT_TRUE(loading);
    wchar_t caption[256] = {};
    GetWindowTextW(form->Handle(), caption, 256);
    EXPECT_STRNE(caption, L"Loading...");
}

// The position bar: a click in the trough jumps to the point clicked, an
// arrow moves by 1 %, the thumb dragged plays from where it is let go, and
// dragged away and back it plays on; after each the time shown goes on.
// A click at the trough's end lets the song end and the list move on.
TEST_F(MainWindowInput, PositionBarSeeksWhereTheUserClicksAndPlaysOn) {
    ListThreeSongs();
    Input::DoubleClick(List()->Handle(), RowPoint(0));
    ASSERT_TRUE(PumpUntil([] { return Plays(L"one.mpc") && form->PlayPosition() > 500; }, 10000));
    HWND bar = Bar()->Handle();
    RECT client = {};
    GetClientRect(bar, &client);
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const struct {
        const char* what;
        std::function<void()> act;
        // The bar position the song then plays from; -1: on from where it was.
        std::function<int()> target;
    } rows[] = {
        {"click in the trough at three quarters", [&] { Input::Click(bar, BarPoint(750)); },
         [] { return 750; }},
        {"click on the left arrow",
         [&] {
             Input::Click(bar, {arrow / 2, client.bottom / 2});
         },
         [] { return BarPosition() - 10; }},
        {"click on the right arrow",
         [&] {
             Input::Click(bar, {client.right - arrow / 2, client.bottom / 2});
         },
         [] { return BarPosition() + 10; }},
        {"click in the trough at a quarter", [&] { Input::Click(bar, BarPoint(250)); },
         [] { return 250; }},
        {"thumb dragged to the middle",
         [&] {
             const POINT from = ThumbPoint();
             const POINT middle = BarPoint(500);
             Input::Drag(bar, from, {{(from.x + middle.x) / 2, from.y}, middle});
         },
         [] { return 500; }},
        {"thumb dragged away and back",
         [&] {
             const POINT from = ThumbPoint();
             Input::Drag(bar, from, {{from.x + 40, from.y}, from});
         },
         [] { return -1; }},
        {"click in the trough while paused",
         [&] {
             Input::Key(form->Handle(), 'H', true);
             ASSERT_EQ(form->PlayState(), 2);
             Input::Click(bar, BarPoint(600));
         },
         [] { return 600; }},
    };
    for (const auto& row : rows) {
        const uint32_t before = form->PlayPosition();
        // An arrow steps from where the bar stands.
        const int position = row.target();
        row.act();
        ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 5000)) << row.what;
        const uint32_t now = form->PlayPosition();
        if (position >= 0) {
            const int32_t target = TargetOf(position);
            EXPECT_GE(static_cast<int32_t>(now), target - 500) << row.what;
            EXPECT_LT(static_cast<int32_t>(now), target + 10000) << row.what;
        } else {
            EXPECT_GE(now + 400, before) << row.what << ": played on, not from the thumb";
            EXPECT_LT(now, before + 10000) << row.what;
        }
        // The time shown goes on with the song.
        const std::wstring shown = TimeShown();
        EXPECT_TRUE(PumpUntil([&] { return TimeShown() != shown; }, 5000))
            << row.what << ": " << Narrow(shown);
    }

    // At the trough's far end the song plays its last moments, ends, and
    // the next one plays.
    Input::Click(bar, {client.right - arrow - 1, client.bottom / 2});
    EXPECT_TRUE(PumpUntil([] { return Plays(L"two.mpc"); }, 15000)) << Narrow(form->CurrentItem());
}

// The position bar's thumb dragged with the mouse as the user drags it:
// pressed in its middle, at either edge or just beside it, moved right or
// left in steps (or held still a while first, as the play monitor goes on),
// and let go: the song plays from where it was let go and the thumb stays
// there. The thumb, narrow on a long song, moves on from under a pointer
// aimed at its left edge: the press was taken for one in the trough, the
// song jumped back to it and the drag did nothing.
TEST_F(MainWindowInput, TheThumbDraggedWithTheMousePlaysFromWhereItIsLetGo) {
    ListThreeSongs();
    Input::DoubleClick(List()->Handle(), RowPoint(0));
    ASSERT_TRUE(PumpUntil([] { return Plays(L"one.mpc") && form->PlayPosition() > 500; }, 10000));
    SetForegroundWindow(form->Handle());
    HWND bar = Bar()->Handle();
    auto thumb = [bar] {
        SCROLLBARINFO info = {};
        info.cbSize = sizeof(info);
        GetScrollBarInfo(bar, OBJID_CLIENT, &info);
        RECT client = {};
        GetClientRect(bar, &client);
        POINT left = {info.xyThumbTop, client.bottom / 2};
        POINT right = {info.xyThumbBottom - 1, client.bottom / 2};
        ClientToScreen(bar, &left);
        ClientToScreen(bar, &right);
        return std::make_pair(left, right);
    };
    auto onScreen = [bar](POINT at) {
        ClientToScreen(bar, &at);
        return at;
    };
    const struct {
        const char* what;
        int start;  // the bar position the song is put at first
        int edge;   // where the thumb is pressed: its left edge, middle or right edge
                    // (-1, 0, 1), or 2 pixels beside it (-2, 2)
        int target;
        DWORD holdMs;  // the thumb held still before it moves
    } rows[] = {
        {"middle, to the right", 200, 0, 750, 0},
        {"middle, to the left", 600, 0, 250, 0},
        {"left edge, to the right", 200, -1, 750, 0},
        {"right edge, to the right", 200, 1, 750, 0},
        {"left edge, to the left", 600, -1, 250, 0},
        {"right edge, to the left", 600, 1, 250, 0},
        {"beside the left edge, to the right", 200, -2, 750, 0},
        {"beside the right edge, to the left", 600, 2, 250, 0},
        {"held still, then to the right", 200, 0, 750, 400},
    };
    for (const auto& row : rows) {
        const int seconds = TargetOf(row.start) / 1000;
        wchar_t seek[32];
        swprintf(seek, 32, L"/seek:%d:%02d", seconds / 60, seconds % 60);
        form->ProcessCommandLine(seek);
        ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 5000)) << row.what;
        Settle(300);
        const auto [left, right] = thumb();
        POINT from = {(left.x + right.x) / 2, left.y};
        if (row.edge < 0)
            from.x = left.x + (row.edge + 1) * 2;
        else if (row.edge > 0)
            from.x = right.x + (row.edge - 1) * 2;
        const POINT to = onScreen(BarPoint(row.target));
        std::vector<POINT> path = {from};
        if (row.holdMs)
            path.push_back(from);
        for (int step = 1; step <= 5; ++step)
            path.push_back({from.x + (to.x - from.x) * step / 5, from.y});
        MouseDragFromOutside(path, row.holdMs ? row.holdMs : 60);
        EXPECT_NEAR(BarPosition(), row.target, 25) << row.what << ": the thumb where it was let go";
        ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 5000)) << row.what;
        const int32_t target = TargetOf(row.target);
        const int32_t now = static_cast<int32_t>(form->PlayPosition());
        EXPECT_GE(now, target - 4000) << row.what << ": plays from " << now;
        EXPECT_LT(now, target + 6000) << row.what << ": plays from " << now;
    }
}

// The play list's menu items that act on the selected rows, reached from
// the keyboard (the menu key, then the items' access keys), each on the
// second row.
TEST_F(MainWindowInput, PlayListMenuItemsActOnTheSelectedRow) {
    const struct {
        const char* what;
        const wchar_t* keys;
        std::function<bool()> done;
    } rows[] = {
        {"Send to > properties", L"TR",
         [] { return propertiesShown == std::vector<std::wstring>{Song(L"two.mpc")}; }},
        {"Send to > program 1", L"TF",
         [] {
             return programsRun.size() == 1 &&
                    programsRun[0].find(Song(L"two.mpc")) != std::wstring::npos;
         }},
        {"Send to > media explorer", L"TM",
         [] {
             return form->ExplorerTree() &&
                    form->ExplorerTree()->GetSelectedPath() + L"\\" == Songs();
         }},
        {"Remove > selection", L"DD",
         [] {
             if (form->ListCount() != 2)
                 return false;
             for (int row = 0; row < 2; ++row) {
                 wchar_t path[MAX_PATH] = {};
                 ListView_GetItemText(List()->Handle(), row, 4, path, MAX_PATH);
                 if (std::wstring(path).find(L"two.mpc") != std::wstring::npos)
                     return false;
             }
             return true;
         }},
    };
    for (const auto& row : rows) {
        ListThreeSongs();
        Input::Click(List()->Handle(), RowPoint(1));
        propertiesShown.clear();
        programsRun.clear();
        ChooseFromListMenu(row.keys);
        EXPECT_TRUE(PumpUntil(row.done, 5000)) << row.what;
    }
}

// Find on the explorer page: the text of the find box searched (Enter in
// the box) in the view the user worked in last, the file list or the tree.
TEST_F(MainWindowInput, FindOnTheExplorerPageSearchesTheViewInUse) {
    const std::wstring folder = Songs() + L"found here";
    form->ProcessCommandLine((L"/mx:\"" + Songs() + L"\"").c_str());
    ASSERT_TRUE(PumpUntil(
        [] {
            // The songs' folder listed, not the one the explorer opened on.
            TZrFileView* list = form->ExplorerList();
            if (!form->ExplorerTree() || form->ExplorerTree()->IsBusy() || list->IsListing() ||
                list->ItemCount() != 4)
                return false;
            for (int row = 0; row < list->ItemCount(); ++row)
                if (list->Item(row).name == L"three.mpc")
                    return true;
            return false;
        },
        10000));
    TMenuItem* findBar = form->FindMenuItem(L"miFind");
    if (!form->Options().FindVisible)
        SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(findBar->Command(), 0), 0);
    TWindow* box = form->FindControl(L"edFind");
    ASSERT_NE(box, nullptr);
    TWindow* list = form->ExplorerList();
    TWindow* tree = form->ExplorerTree();
    auto selectedName = [&] {
        const int row = ListView_GetNextItem(list->Handle(), -1, LVNI_SELECTED);
        wchar_t name[MAX_PATH] = {};
        ListView_GetItemText(list->Handle(), row, 0, name, MAX_PATH);
        return std::wstring(name);
    };
    const struct {
        const char* what;
        TWindow* view;  // the view the user was in
        const wchar_t* text;
        std::function<bool()> found;
    } rows[] = {
        {"file list", list, L"three",
         [&] { return selectedName().find(L"three") != std::wstring::npos; }},
        {"folder tree", tree, L"found",
         [&] { return form->ExplorerTree()->GetSelectedPath() == folder; }},
    };
    for (const auto& row : rows) {
        row.view->SetFocus();
        Application.ProcessMessages();
        box->SetText(row.text);
        box->SetFocus();
        Input::Key(box->Handle(), VK_RETURN);
        EXPECT_TRUE(PumpUntil(row.found, 5000)) << row.what;
        EXPECT_EQ(GetFocus(), row.view->Handle()) << row.what << ": the view that found it";
    }
}

// Closing the list forgets its file: Ctrl+N, and a new addition from the
// explorer (Ctrl+Shift+Enter), both after Yes; the status bar names the
// list no more, and the play mode shown follows the menu.
TEST_F(MainWindowInput, ClosingTheListForgetsItsFile) {
    const std::wstring listFile = Songs() + L"mine.m3u8";
    WriteBytes(listFile, "\xEF\xBB\xBFone.mpc\r\ntwo.mpc\r\n");
    auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
    ASSERT_NE(status, nullptr);
    const std::wstring untitled = L"(\u7121\u984C)";  // (無題)
    const struct {
        const char* what;
        std::function<void()> close;
        int left;  // entries afterwards
    } rows[] = {
        {"Ctrl+N", [] { Input::Key(List()->Handle(), 'N', true); }, 0},
        {"a new addition from the explorer",
         [&] {
             form->ProcessCommandLine((L"/mx:\"" + Songs() + L"\"").c_str());
             ASSERT_TRUE(PumpUntil(
                 [] {
                     return form->ExplorerTree() && !form->ExplorerTree()->IsBusy() &&
                            form->ExplorerList()->ItemCount() >= 3;
                 },
                 10000));
             HWND files = form->ExplorerList()->Handle();
             auto rowOfThree = [] {
                 TZrFileView* view = form->ExplorerList();
                 for (int n = 0; n < view->ItemCount(); ++n) {
                     const ZrFileName path = view->GetPath(n);
                     if (path.full && Song(L"three.mpc") == path.full)
                         return n;
                 }
                 return -1;
             };
             ASSERT_TRUE(PumpUntil([&] { return rowOfThree() >= 0; }, 10000));
             const int row = rowOfThree();
             ASSERT_GE(row, 0);
             RECT place = {};
             place.left = LVIR_LABEL;
             SendMessageW(files, LVM_GETITEMRECT, row, LPARAM(&place));
             Input::Click(files, {place.left + 6, (place.top + place.bottom) / 2});
             SetFocus(files);
             Input::Key(files, VK_RETURN, true, false, true);
         },
         1},
    };
    for (const auto& row : rows) {
        form->ProcessCommandLine((L"/stop /clear /np \"" + listFile + L"\"").c_str());
        ASSERT_EQ(form->ListFileName(), listFile) << row.what;
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
        form->UpdatePlaylistStatus(true);
        ASSERT_EQ(status->PanelText(0), listFile) << row.what;
        row.close();
        EXPECT_TRUE(PumpUntil([&] { return form->ListCount() == row.left; }, 10000)) << row.what;
        EXPECT_EQ(form->ListFileName(), L"") << row.what;
        // Back on the list's page by its tab, as the user goes there.
        RECT tab = {};
        TabCtrl_GetItemRect(pages->Handle(), 1, &tab);
        Input::Click(pages->Handle(), {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
        ASSERT_EQ(pages->ActivePage(), form->FindControl(L"tsPlayList")) << row.what;
        EXPECT_EQ(status->PanelText(0), untitled) << row.what;
    }

    // The play mode shown in the status bar follows the list's menu.
    ListThreeSongs();
    form->UpdatePlaylistStatus(true);
    ChooseFromListMenu(L"M");  // メドレー再生(&M)
    EXPECT_EQ(status->PanelText(3), L"\u30E1\u30C9\u30EC\u30FC\u518D\u751F");
    ChooseFromListMenu(L"Q");  // 連続再生(&Q)
    EXPECT_EQ(status->PanelText(3), L"\u9023\u7D9A\u518D\u751F");
}

// Previous and next are offered while the list has entries, whatever gave
// them: a command line (as DDE and a second start give it), dropped files,
// the explorer; empty, the list offers neither.
TEST_F(MainWindowInput, PreviousAndNextFollowTheList) {
    auto offered = [] {
        TMenuItem* next = form->FindMenuItem(L"miNext");
        TMenuItem* previous = form->FindMenuItem(L"miPrev");
        TWindow* nextButton = form->FindControl(L"sbNext");
        TWindow* previousButton = form->FindControl(L"sbPrev");
        const bool all = next->Enabled() && previous->Enabled() && nextButton->Enabled() &&
                         previousButton->Enabled();
        const bool none = !next->Enabled() && !previous->Enabled() && !nextButton->Enabled() &&
                          !previousButton->Enabled();
        EXPECT_TRUE(all || none) << "the commands and the buttons agree";
        return all;
    };
    const struct {
        const char* what;
        std::function<void()> fill;
    } rows[] = {
        {"command line",
         [] {
             form->ProcessCommandLine(
                 (L"\"" + Song(L"one.mpc") + L"\" \"" + Song(L"two.mpc") + L"\"").c_str());
         }},
        {"dropped files",
         [] {
             PostMessageW(form->Handle(), WM_DROPFILES,
                          WPARAM(DropOf({Song(L"one.mpc"), Song(L"two.mpc")})), 0);
             Application.ProcessMessages();
         }},
    };
    for (const auto& row : rows) {
        form->ProcessCommandLine(L"/stop /clear");
        ASSERT_TRUE(PumpUntil([] { return form->PlayState() != 1; }, 5000)) << row.what;
        EXPECT_FALSE(offered()) << row.what << ": empty";
        // Alt+Right in an empty list plays nothing.
        Input::Key(form->Handle(), VK_RIGHT, false, true);
        EXPECT_NE(form->PlayState(), 1) << row.what;
        row.fill();
        ASSERT_TRUE(PumpUntil([] { return Plays(L"one.mpc"); }, 10000)) << row.what;
        EXPECT_TRUE(offered()) << row.what;
        Input::Key(form->Handle(), VK_RIGHT, false, true);
        EXPECT_TRUE(PumpUntil([] { return Plays(L"two.mpc"); }, 10000)) << row.what;
        Input::Key(form->Handle(), VK_LEFT, false, true);
        EXPECT_TRUE(PumpUntil([] { return Plays(L"one.mpc"); }, 10000)) << row.what;
    }
    // Closing the list (Ctrl+N, Yes) takes them away.
    Input::Key(form->Handle(), 'N', true);
    EXPECT_EQ(form->ListCount(), 0);
    EXPECT_FALSE(offered());
}

// The seven hot keys, turned on from the menu, each pressed on the keyboard
// as the user presses it anywhere (Ctrl+Shift and its letter, which the
// system hands the window as WM_HOTKEY with the id the window registered),
// with the middle of three songs playing or paused: what each does to the
// song.
TEST_F(MainWindowInput, TheHotKeysActOnThePlayingSong) {
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(form->FindMenuItem(L"N53")->Command(), 0),
                 0);
    ASSERT_EQ(form->Options().HotKeyEnable, 1);
    auto press = [](WORD letter) {
        std::vector<INPUT> keys;
        for (WORD key : {WORD(VK_CONTROL), WORD(VK_SHIFT), letter}) {
            INPUT down = {};
            down.type = INPUT_KEYBOARD;
            down.ki.wVk = key;
            keys.push_back(down);
        }
        for (int n = 2; n >= 0; --n) {
            INPUT up = keys[size_t(n)];
            up.ki.dwFlags = KEYEVENTF_KEYUP;
            keys.push_back(up);
        }
        SendInput(UINT(keys.size()), keys.data(), sizeof(INPUT));
        Application.ProcessMessages();
    };
    auto playing = [](const wchar_t* name) { return [name] { return Plays(name); }; };
    auto paused = [] { return form->CurrentItem() == Song(L"two.mpc") && form->PlayState() == 2; };
    auto stopped = [] {
        return form->CurrentItem() == Song(L"two.mpc") && form->PlayState() != 1 &&
               form->PlayState() != 2;
    };
    const struct {
        const char* what;
        WORD letter;
        int state;  // of the song before the key: 1 playing, 2 paused, 0 stopped
        std::function<bool()> after;
    } rows[] = {
        {"P plays the song stopped", 'P', 0, playing(L"two.mpc")},
        {"H pauses", 'H', 1, paused},
        {"H resumes", 'H', 2, playing(L"two.mpc")},
        {"E stops", 'E', 1, stopped},
        {"B plays the song before", 'B', 1, playing(L"one.mpc")},
        {"N plays the song after", 'N', 1, playing(L"three.mpc")},
        {"K minimises, the song plays on", 'K', 1,
         [] { return IsIconic(form->Handle()) && Plays(L"two.mpc"); }},
        {"F fades out and stops", 'F', 1, stopped},
        {"F lets a paused song go and stops it", 'F', 2, stopped},
    };
    // The guard's clock stands still and each row's double click comes as
    // long after the song a key opened in the row before as the guard asks,
    // however quickly the list was filled again: none is taken for the rest
    // of a request that came right after an open.
    zrOpenGuardTicks = GuardClock;
    for (const auto& row : rows) {
        ListThreeSongs();
        guardNow += ZrPlayRequestGuardMs;
        Input::DoubleClick(List()->Handle(), RowPoint(1));
        ASSERT_TRUE(PumpUntil([] { return Plays(L"two.mpc"); }, 10000)) << row.what;
        if (row.state == 2) {
            form->ProcessCommandLine(L"/pause");
            ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 2; }, 5000)) << row.what;
        } else if (row.state == 0) {
            form->ProcessCommandLine(L"/stop");
            ASSERT_TRUE(PumpUntil([] { return form->PlayState() != 1; }, 5000)) << row.what;
        }
        Settle(100);  // the key comes well after the one before
        press(row.letter);
        EXPECT_TRUE(PumpUntil(row.after, 10000)) << row.what;
        if (IsIconic(form->Handle())) {
            // K again brings the window back.
            Settle(100);
            press('K');
            EXPECT_TRUE(PumpUntil([] { return !IsIconic(form->Handle()); }, 5000)) << row.what;
        }
    }
}

// The play list's status bar tells what the list is after every change the
// user makes in it: a header sort, Delete, a row dragged elsewhere, played
// marks set and cleared (a check box, Space, the list's menu, Ctrl+F2), files
// dropped with Shift held and a song added from the media explorer's window
// beside the list (追加, which starts no song). Each row reads the bar's
// texts from the control, the list's name, "updated", "sorted", the mode,
// the times and the count, and they are what a new look at the list gives.
TEST_F(MainWindowInput, TheStatusBarFollowsTheListAsTheUserChangesIt) {
    Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", Songs(), L"four.mpc");
    const std::wstring listFile = Songs() + L"mine.m3u8";
    WriteBytes(listFile, "\xEF\xBB\xBFone.mpc\r\ntwo.mpc\r\nthree.mpc\r\n");
    HWND bar = form->FindControl(L"stBar")->Handle();
    auto shown = [bar] { return StatusTexts(bar); };
    auto header = [](int column) {
        HWND control = ListView_GetHeader(List()->Handle());
        RECT place = {};
        Header_GetItemRect(control, column, &place);
        Input::Click(control, {(place.left + place.right) / 2, (place.top + place.bottom) / 2});
    };
    auto checkBox = [](int row) {
        RECT bounds = {};
        ListView_GetItemRect(List()->Handle(), row, &bounds, LVIR_BOUNDS);
        LVHITTESTINFO hit = {};
        for (int x = bounds.left; x < bounds.left + 40; ++x) {
            hit.pt = {x, (bounds.top + bounds.bottom) / 2};
            ListView_HitTest(List()->Handle(), &hit);
            if ((hit.flags & LVHT_ONITEM) == LVHT_ONITEMSTATEICON)
                break;
        }
        return hit.pt;
    };
    // A row chosen by a click on its artist (a press on the title would
    // take the row along), the focus on the list.
    auto choose = [](int row) {
        const POINT title = RowPoint(row);
        Input::Click(List()->Handle(), {title.x + List()->ColumnWidth(0), title.y});
        SetFocus(List()->Handle());
    };
    // The list file opened as the user's list, played in turn (連続再生 from
    // the list's menu) and saved (Ctrl+S): named, nothing to save.
    auto listOpened = [&] {
        form->ProcessCommandLine((L"/stop /clear /np \"" + listFile + L"\"").c_str());
        ASSERT_EQ(form->ListCount(), 3);
        ChooseFromListMenu(L"Q");
        Input::Key(List()->Handle(), 'S', true);
    };
    // The first song of it played (a double click) and stopped: marked
    // played, its length known.
    auto playedFirst = [&] {
        listOpened();
        Input::DoubleClick(List()->Handle(), RowPoint(0));
        ASSERT_TRUE(PumpUntil([] { return Plays(L"one.mpc"); }, 10000));
        form->ProcessCommandLine(L"/stop");
    };
    // Then its mark clicked off (the list changed), and on again.
    auto clickedOff = [&] {
        playedFirst();
        Input::Click(List()->Handle(), checkBox(0));
    };
    auto clickedOn = [&] {
        clickedOff();
        Input::Click(List()->Handle(), checkBox(0));
    };
    const std::wstring sequential = L"\u9023\u7D9A\u518D\u751F";  // 連続再生
    // What the bar shows: the times panel by its start (the played time and
    // the slash; the total grows as the reader measures the other songs).
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> act;
        std::vector<std::wstring> before;
        std::vector<std::wstring> after;
    } rows[] = {
        {"Delete",
         listOpened,
         [&] {
             choose(0);
             Input::Key(List()->Handle(), VK_DELETE);
         },
         {listFile, L"", L"", sequential, L"00:00:00/", L"0/3"},
         {listFile, L"updated", L"", sequential, L"00:00:00/", L"0/2"}},
        {"a played mark clicked off",
         playedFirst,
         [&] { Input::Click(List()->Handle(), checkBox(0)); },
         {listFile, L"", L"", sequential, L"00:02:30/", L"1/3"},
         {listFile, L"updated", L"", sequential, L"00:00:00/", L"1/3"}},
        {"a played mark clicked on",
         clickedOff,
         [&] { Input::Click(List()->Handle(), checkBox(0)); },
         {listFile, L"updated", L"", sequential, L"00:00:00/", L"1/3"},
         {listFile, L"updated", L"", sequential, L"00:02:30/", L"1/3"}},
        {"Ctrl+F2",
         clickedOn,
         [] { Input::Key(List()->Handle(), VK_F2, true); },
         {listFile, L"updated", L"", sequential, L"00:02:30/", L"1/3"},
         {listFile, L"updated", L"", sequential, L"00:00:00/", L"1/3"}},
        {"Space on the row",
         clickedOff,
         [&] {
             choose(0);
             Input::Key(List()->Handle(), VK_SPACE);
         },
         {listFile, L"updated", L"", sequential, L"00:00:00/", L"1/3"},
         {listFile, L"updated", L"", sequential, L"00:02:30/", L"1/3"}},
        {"未再生にする from the list's menu",
         clickedOn,
         [&] {
             choose(0);
             ChooseFromListMenu(L"U");  // 未再生にする(&U)
         },
         {listFile, L"updated", L"", sequential, L"00:02:30/", L"1/3"},
         {listFile, L"updated", L"", sequential, L"00:00:00/", L"1/3"}},
        {"a Shift-drop",
         listOpened,
         [] {
             INPUT shift = {};
             shift.type = INPUT_KEYBOARD;
             shift.ki.wVk = VK_SHIFT;
             SendInput(1, &shift, sizeof(shift));
             Settle(50);
             SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({Song(L"four.mpc")})), 0);
             shift.ki.dwFlags = KEYEVENTF_KEYUP;
             SendInput(1, &shift, sizeof(shift));
             Settle(50);
         },
         {listFile, L"", L"", sequential, L"00:00:00/", L"0/3"},
         {listFile, L"updated", L"", sequential, L"00:00:00/", L"0/4"}},
        {"追加 in the media explorer's window",
         listOpened,
         [] {
             // F12 brings the window up beside the list, at the songs' folder.
             Input::Key(List()->Handle(), VK_F12);
             auto* window = dynamic_cast<TFrmMIDIExplore*>(
                 TWindow::FromHandle(FindWindowW(L"TFrmMIDIExplore", nullptr)));
             ASSERT_NE(window, nullptr);
             window->Tree().OpenPath(Songs().c_str(), false);
             TZrFileView& files = window->List();
             int row = -1;
             ASSERT_TRUE(PumpUntil(
                 [&] {
                     row = -1;
                     for (int n = 0; n < files.ItemCount(); ++n) {
                         const ZrFileName path = files.GetPath(n);
                         if (path.full && Song(L"four.mpc") == path.full)
                             row = n;
                     }
                     return row >= 0 && !window->Tree().IsBusy();
                 },
                 10000));
             RECT place = {};
             place.left = LVIR_LABEL;
             SendMessageW(files.Handle(), LVM_GETITEMRECT, row, LPARAM(&place));
             Input::Click(files.Handle(), {place.left + 6, (place.top + place.bottom) / 2});
             SetFocus(files.Handle());
             Input::Key(files.Handle(), VK_RETURN, false, false, true);  // Shift+Enter
             ASSERT_TRUE(PumpUntil([] { return form->ListCount() == 4; }, 10000));
             EXPECT_NE(form->PlayState(), 1) << "追加 starts no song";
             PostMessageW(window->Handle(), WM_CLOSE, 0, 0);
         },
         {listFile, L"", L"", sequential, L"00:00:00/", L"0/3"},
         {listFile, L"updated", L"", sequential, L"00:00:00/", L"0/4"}},
        {"a header sort",
         listOpened,
         [&] { header(0); },
         {listFile, L"", L"", sequential, L"00:00:00/", L"0/3"},
         {listFile, L"", L"sorted", sequential, L"00:00:00/", L"0/3"}},
        {"a drag-move",
         [&] {
             // The list's own order again after the sort of the row before
             // (which the opened list's addition took the arrow of): three
             // clicks on the header, ascending, descending, its own order.
             listOpened();
             for (int click = 0; click < 3; ++click)
                 header(0);
         },
         [] {
             Input::Drag(List()->Handle(), RowPoint(0), {RowPoint(1), RowPoint(2)});
         },
         {listFile, L"", L"", sequential, L"00:00:00/", L"0/3"},
         {listFile, L"", L"sorted", sequential, L"00:00:00/", L"0/3"}},
    };
    // Each panel as expected; the times by their start.
    auto check = [](const char* what, const std::vector<std::wstring>& now,
                    const std::vector<std::wstring>& expected) {
        ASSERT_EQ(now.size(), expected.size()) << what;
        for (size_t n = 0; n < now.size(); ++n)
            EXPECT_EQ(n == 4 ? now[n].substr(0, expected[n].size()) : now[n], expected[n])
                << what << ", panel " << n;
    };
    for (const auto& row : rows) {
        ListThreeSongs();
        row.prepare();
        Settle(50);
        check((std::string(row.what) + ", before").c_str(), shown(), row.before);
        row.act();
        Settle(50);
        const std::vector<std::wstring> now = shown();
        check(row.what, now, row.after);
        form->UpdatePlaylistStatus(true);
        EXPECT_EQ(now, shown()) << row.what << ": what a new look at the list shows";
    }
}
// Songs added to a list sorted by a header click stand after its rows, out
// of the header's order: the header's arrow goes and the rows keep the order
// the user sees, the added song last; the list stays "sorted" (its shown
// order is not its own).
TEST_F(MainWindowInput, AnAdditionToASortedListTakesTheHeadersArrowAway) {
    Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", Songs(), L"a first.mpc");
    ListThreeSongs();
    HWND header = ListView_GetHeader(List()->Handle());
    auto caption = [header](int column) {
        wchar_t text[64] = {};
        HDITEMW item = {};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        Header_GetItem(header, column, &item);
        return std::wstring(text);
    };
    // The path column wide enough for whole paths.
    ListView_SetColumnWidth(List()->Handle(), 4, 700);
    auto shownPaths = [] {
        std::vector<std::wstring> paths;
        for (int row = 0; row < ListView_GetItemCount(List()->Handle()); ++row) {
            wchar_t text[MAX_PATH] = {};
            ListView_GetItemText(List()->Handle(), row, 4, text, MAX_PATH);
            paths.push_back(text);
        }
        return paths;
    };
    // The path column ascending: one, three, two.
    RECT place = {};
    Header_GetItemRect(header, 4, &place);
    const POINT onPath = {place.left + 20, (place.top + place.bottom) / 2};
    Input::Click(header, onPath);
    Settle(50);
    ASSERT_EQ(caption(4), L"\x25B2\x30D5\x30A1\x30A4\x30EB\x30D1\x30B9");  // ▲ファイルパス
    const std::vector<std::wstring> sorted = shownPaths();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_NE(sorted[1].find(L"three"), std::wstring::npos);

    // "a first.mpc", dropped with Shift held, is added at the end.
    INPUT shift = {};
    shift.type = INPUT_KEYBOARD;
    shift.ki.wVk = VK_SHIFT;
    SendInput(1, &shift, sizeof(shift));
    Settle(50);
    SendMessageW(form->Handle(), WM_DROPFILES, WPARAM(DropOf({Song(L"a first.mpc")})), 0);
    shift.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &shift, sizeof(shift));
    ASSERT_TRUE(PumpUntil([] { return form->ListCount() == 4; }, 5000));
    Settle(50);
    std::vector<std::wstring> now = shownPaths();
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(std::vector<std::wstring>(now.begin(), now.begin() + 3), sorted);
    EXPECT_NE(now[3].find(L"a first"), std::wstring::npos);
    for (int column = 0; column < Header_GetItemCount(header); ++column) {
        const wchar_t mark = caption(column)[0];
        EXPECT_TRUE(mark != L'\x25B2' && mark != L'\x25BC') << "column " << column;
    }
    EXPECT_EQ(caption(4), L"\x30D5\x30A1\x30A4\x30EB\x30D1\x30B9");
    wchar_t status[64] = {};
    SendMessageW(form->FindControl(L"stBar")->Handle(), SB_GETTEXTW, 2, LPARAM(status));
    EXPECT_STREQ(status, L"sorted");

    // A click on the header sorts again from the order shown: the arrow is back.
    Input::Click(header, onPath);
    Settle(50);
    EXPECT_EQ(caption(4)[0], L'\x25B2');
    now = shownPaths();
    EXPECT_NE(now[0].find(L"a first"), std::wstring::npos);
}

// On a first start (no column widths kept) every column of the play list is
// as wide as its whole caption with the margins the header draws it with:
// "タイトル" is not cut to "タイ...", and a title has room to show.
TEST_F(MainWindowInput, AFirstStartsColumnsShowTheirWholeCaptions) {
    ListThreeSongs();
    Settle(200);
    HWND header = ListView_GetHeader(List()->Handle());
    HDC dc = GetDC(header);
    HGDIOBJ old = SelectObject(dc, HFONT(SendMessageW(header, WM_GETFONT, 0, 0)));
    const int margins = 2 * 3 * GetSystemMetrics(SM_CXEDGE);
    for (int column = 0; column < Header_GetItemCount(header); ++column) {
        wchar_t caption[64] = {};
        HDITEMW item = {};
        item.mask = HDI_TEXT | HDI_WIDTH;
        item.pszText = caption;
        item.cchTextMax = 64;
        ASSERT_TRUE(Header_GetItem(header, column, &item));
        SIZE size = {};
        GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &size);
        EXPECT_GE(item.cxy, size.cx + margins) << "column " << column;
    }
    SelectObject(dc, old);
    ReleaseDC(header, dc);
    ASSERT_TRUE(ZrSaveWindowPng(form->Handle(),
                                (ArtifactsFolder() + L"\\main_first_start_list.png").c_str()));
}

// What the window shows of a song that did not open: after a failed open
// nothing of the song before (its title, its document, its cover); after a
// double click on a row whose file is gone, not the song shown at the start
// (the last session's, shown but not opened).
TEST_F(MainWindowInput, ASongThatDidNotOpenLeavesNothingOfTheSongBeforeShown) {
    const std::wstring fixtures = Env(L"ORVAN_APP_FIXTURES");
    for (const wchar_t* name : {L"Tagged Song.mpc", L"Tagged Song.txt", L"folder.bmp"})
        Copy(fixtures + L"\\tagged\\" + name, Songs() + L"tagged\\", name);
    Copy(fixtures + L"\\broken.mpc", Songs(), L"broken.mpc");
    const std::wstring listFile = Songs() + L"three.m3u8";
    WriteBytes(listFile, "\xEF\xBB\xBFtagged\\Tagged Song.mpc\r\nbroken.mpc\r\ngone.mpc\r\n");
    form->ProcessCommandLine((L"/stop /clear /np \"" + listFile + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 3);
    auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
    Application.ProcessMessages();
    const std::wstring tagged = Songs() + L"tagged\\Tagged Song.mpc";
    auto shown = [](const wchar_t* control) { return form->FindControl(control)->Text(); };
    auto documentNamesTheNotes = [] {
        return form->DocumentMemo()->Text().find(L"Notes on the tagged song.") !=
               std::wstring::npos;
    };

    // The guard's clock stands still and each double click comes as long
    // after the open before as the guard asks, however quick the open was:
    // none is taken for the rest of the one before.
    zrOpenGuardTicks = GuardClock;
    auto pastTheGuard = [] { guardNow += ZrPlayRequestGuardMs; };

    Input::DoubleClick(List()->Handle(), RowPoint(0));
    ASSERT_TRUE(PumpUntil([&] { return form->CurrentItem() == tagged; }, 10000));
    RECT art = {};
    ASSERT_EQ(shown(L"lbValue1"), L"Tagged Song");
    ASSERT_TRUE(form->AlbumArtRect(&art));
    ASSERT_TRUE(documentNamesTheNotes());

    pastTheGuard();
    Input::DoubleClick(List()->Handle(), RowPoint(1));
    Settle(200);
    EXPECT_EQ(form->CurrentItem(), L"") << "the failed open closed the song before";
    EXPECT_EQ(shown(L"lbValue0"), L"");
    EXPECT_EQ(shown(L"lbValue1"), L"");
    EXPECT_FALSE(form->AlbumArtRect(&art)) << "the cover of the song before";
    EXPECT_FALSE(documentNamesTheNotes()) << "the document of the song before";

    // The tagged song played last: the next start shows it without opening it.
    pastTheGuard();
    Input::DoubleClick(List()->Handle(), RowPoint(0));
    ASSERT_TRUE(PumpUntil([&] { return Plays(L"tagged\\Tagged Song.mpc"); }, 10000));
    form->ProcessCommandLine(L"/stop");
    form->PrepareClose();
    delete form;
    form = new TFrmMIDI();
    form->ShowMain();
    ASSERT_TRUE(PumpUntil(
        [] {
            return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0 && form->ListCount() == 3;
        },
        10000));
    Settle(100);
    ASSERT_EQ(form->InfoRowText(0), tagged);
    ASSERT_NE(shown(L"lbValue0"), L"");
    pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
    Application.ProcessMessages();
    Input::DoubleClick(List()->Handle(), RowPoint(2));
    Settle(200);
    EXPECT_EQ(form->CurrentItem(), L"");
    EXPECT_EQ(shown(L"lbValue0"), L"") << "the song shown at the start";
    EXPECT_EQ(shown(L"lbValue1"), L"");
}

// A list restored at start-up offers previous and next at once.
TEST_F(MainForm, PreviousAndNextAreOfferedForAListRestoredAtStart) {
    const std::wstring songs = folders->root() + L"songs\\";
    for (const wchar_t* name : {L"one.mpc", L"two.mpc"})
        Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", songs, name);
    {
        MainWindowPtr first(new TFrmMIDI());
        ASSERT_TRUE(
            PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000));
        // The first song played and stopped: it is the song shown at the
        // next start, not opened.
        first->ProcessCommandLine((L"\"" + songs + L"one.mpc\" \"" + songs + L"two.mpc\"").c_str());
        ASSERT_EQ(first->ListCount(), 2);
        ASSERT_TRUE(PumpUntil([&] { return first->PlayState() == 1; }, 10000));
        first->ProcessCommandLine(L"/stop");
    }
    MainWindowPtr form(new TFrmMIDI());
    ASSERT_TRUE(PumpUntil([&] { return form->ListCount() == 2; }, 10000));
    Settle(100);
    EXPECT_TRUE(form->FindMenuItem(L"miNext")->Enabled());
    EXPECT_TRUE(form->FindControl(L"sbNext")->Enabled());
    EXPECT_TRUE(form->FindControl(L"sbPrev")->Enabled());
    form->ShowMain();
    Input::Key(form->Handle(), VK_RIGHT, false, true);
    EXPECT_TRUE(PumpUntil(
        [&] { return form->CurrentItem() == songs + L"two.mpc" && form->PlayState() == 1; }, 10000))
        << Narrow(form->CurrentItem());
    form->ProcessCommandLine(L"/stop");
}

}  // namespace

namespace {

// A press on window with the button held (the first press of a click, or
// the second of a double click), moved by (30, 20) and let go, as the user
// drags; whether the main window moved with it.
bool DragsTheWindow(HWND window, HWND main, UINT press = WM_LBUTTONDOWN) {
    RECT before = {};
    GetWindowRect(main, &before);
    RECT place = {};
    GetWindowRect(window, &place);
    const POINT from = {place.left + 3, place.top + 3};
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_LBUTTON] = 0x80;
    SetKeyboardState(keys);
    SetCursorPos(from.x, from.y);
    PostMessageW(window, press, MK_LBUTTON, MAKELPARAM(3, 3));
    SetCursorPos(from.x + 30, from.y + 20);
    PostMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(33, 23));
    keys[VK_LBUTTON] = 0;
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(33, 23));
    Settle(200);
    SetKeyboardState(keys);
    RECT after = {};
    GetWindowRect(main, &after);
    const bool moved = after.left != before.left || after.top != before.top;
    if (moved)
        SetWindowPos(main, nullptr, before.left, before.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return moved;
}

}  // namespace

// The info panel's values under the mouse: only the plug-in row shows the
// hand, and a press on it is the start of its double click, not a drag of
// the window; the other values drag the window. A double click on the path
// opens the Windows Explorer at the song (whichever program is the first
// to send to), on the plug-in row the plug-in settings at the plug-in.
TEST_F(MainWindowInput, InfoPanelValuesUnderTheMouse) {
    // The first program to send to is another program than the Explorer.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring notepad = std::wstring(system) + L"\\notepad.exe";
    form->SetSendToProgram(0, L"Notes", notepad.c_str(), L"\"%1\"", L"\"%1\"");
    form->ProcessCommandLine((L"/clear \"" + Song(L"one.mpc") + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([] { return Plays(L"one.mpc"); }, 10000));
    form->ProcessCommandLine(L"/pause");
    if (form->DisplayHeights().h[form->Options().LCDHeightIndex] < form->DisplayHeights().h[8])
        form->SetDisplayHeight(form->DisplayHeights().h[8]);
    SetForegroundWindow(form->Handle());
    Settle(100);
    int pluginRow = -1;
    for (int k = 0; k < TFrmMIDI::InfoRowCount; ++k) {
        if (form->InfoRowLabel(k) == L"プラグイン")
            pluginRow = k;
    }
    ASSERT_GT(pluginRow, 1);
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring explorer =
        std::wstring(windows) + L"\\explorer.exe /select, \"" + Song(L"one.mpc") + L"\"";
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    const struct {
        int row;
        HCURSOR cursor;
        bool drags;
        std::function<bool()> doubleClicked;
    } rows[] = {
        {0, arrow, true, [&] { return programsRun == std::vector<std::wstring>{explorer}; }},
        {1, arrow, true, [] { return programsRun.empty() && !TCfgForm::Current(); }},
        {pluginRow, hand, false,
         [] { return TCfgForm::Current() && TCfgForm::Current()->Visible(); }},
    };
    for (const auto& row : rows) {
        const std::wstring name = L"lbValue" + std::to_wstring(row.row);
        TWindow* value = form->FindControl(name.c_str());
        ASSERT_NE(value, nullptr);
        ASSERT_TRUE(value->Visible()) << Narrow(name);
        EXPECT_EQ(CursorOver(value->Handle()), row.cursor) << Narrow(name);
        EXPECT_EQ(DragsTheWindow(value->Handle(), form->Handle()), row.drags) << Narrow(name);
        programsRun.clear();
        Input::DoubleClick(value->Handle(), {3, 3});
        Settle(100);
        EXPECT_TRUE(row.doubleClicked()) << Narrow(name);
    }
}

namespace {

// The LCD as the window shows it: its pixels, empty when there is none.
std::vector<uint8_t> LcdPicture(TFrmMIDI* form) {
    std::vector<uint8_t> pixels;
    TWindow* lcd = form->FindControl(L"LCD");
    TBitmap picture;
    if (!lcd || !ZrCaptureWindow(lcd->Handle(), &picture))
        return pixels;
    GdiFlush();
    for (int y = 0; y < picture.Height(); ++y) {
        const uint8_t* row = picture.ScanLine(y);
        pixels.insert(pixels.end(), row, row + 4 * picture.Width());
    }
    return pixels;
}

// The tool bar's menu (the View menu) opened by a right click, and its item
// chosen by its access key while it is up.
void ChooseFromToolBarMenu(TFrmMIDI* form, wchar_t key) {
    static wchar_t chosen;
    static bool shown;
    chosen = key;
    shown = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 150, [](HWND, UINT, UINT_PTR, DWORD) {
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (shown || !menu || !IsWindowVisible(menu))
            return;
        shown = true;
        PostMessageW(menu, WM_KEYDOWN, chosen, 0);
    });
    HWND bar = form->FindControl(L"tbPanel")->Handle();
    RECT place = {};
    GetWindowRect(bar, &place);
    SetCursorPos(place.left + 4, place.top + 4);
    PostRightClick(bar, 4, 4);
    PumpUntil([] { return shown; }, 3000);
    Settle(200);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(shown) << "the View menu came up";
}

}  // namespace

// The LCD switched off and on again from the View menu is the LCD of the
// start: small in the tool bar when the display area is closed (drawn as
// before), and the window is dragged by it, by a press or by the second
// press of a double click.
TEST_F(MainWindowInput, TheLcdTurnedOnFromTheMenuIsTheOneOfTheStart) {
    form->SetDisplayHeight(0);
    ASSERT_NE(form->FindControl(L"LCD"), nullptr);
    Settle(500);
    const std::vector<uint8_t> before = LcdPicture(form);
    ASSERT_FALSE(before.empty());
    ChooseFromToolBarMenu(form, L'L');
    ASSERT_TRUE(PumpUntil([] { return form->FindControl(L"LCD") == nullptr; }, 3000));
    ChooseFromToolBarMenu(form, L'L');
    ASSERT_TRUE(PumpUntil([] { return form->FindControl(L"LCD") != nullptr; }, 3000));
    Settle(500);
    EXPECT_TRUE(LcdPicture(form) == before) << "drawn as the LCD of the start";
    HWND lcd = form->FindControl(L"LCD")->Handle();
    EXPECT_TRUE(DragsTheWindow(lcd, form->Handle()));
    EXPECT_TRUE(DragsTheWindow(lcd, form->Handle(), WM_LBUTTONDBLCLK)) << "double click";
}

// While a box of the program is up, every other window of the program waits
// for it, as the box's owner does: a double click on a song in the media
// explorer's window (F12) under the "not found" box of a missing song is not
// taken (it neither selects the row nor asks to play it, to be lost at OK),
// and at OK every window takes input again.
struct BoxWatch {
    static inline HWND files = nullptr;  // the explorer window's file list
    static inline POINT row = {};        // a row of it, in screen points
    static inline int step = 0;
    static inline bool boxSeen = false;
    static inline std::vector<std::wstring> enabledUnderBox;
    static inline int selectedUnderBox = -2;

    static HWND Box() {
        struct Search {
            HWND found = nullptr;
        } search;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM context) -> BOOL {
                wchar_t name[32] = {};
                GetClassNameW(window, name, 32);
                if (IsWindowVisible(window) && wcscmp(name, L"#32770") == 0)
                    reinterpret_cast<Search*>(context)->found = window;
                return TRUE;
            },
            LPARAM(&search));
        return search.found;
    }
    static void Mouse(DWORD flags) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(row.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(row.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
        SendInput(1, &input, sizeof(input));
    }
    // Run by a thread timer from the box's own message loop.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = Box();
        if (!box)
            return;
        boxSeen = true;
        if (step == 0) {
            // The box out of the row's way; the other windows as they are.
            SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND window, LPARAM) -> BOOL {
                    wchar_t name[64] = {};
                    GetClassNameW(window, name, 64);
                    if (IsWindowVisible(window) && IsWindowEnabled(window) &&
                        wcscmp(name, L"#32770") != 0)
                        enabledUnderBox.push_back(name);
                    return TRUE;
                },
                0);
            RECT place = {};
            GetWindowRect(box, &place);
            if (PtInRect(&place, row))
                ADD_FAILURE() << "the box covers the explorer's row";
            Mouse(MOUSEEVENTF_MOVE);
            for (int click = 0; click < 2; ++click) {
                Mouse(MOUSEEVENTF_LEFTDOWN);
                Mouse(MOUSEEVENTF_LEFTUP);
            }
        } else if (step == 3) {
            selectedUnderBox = ListView_GetNextItem(files, -1, LVNI_SELECTED);
            KillTimer(nullptr, id);
            // OK, as the user presses it.
            SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        }
        ++step;
    }
};

TEST_F(MainWindowInput, ABoxHoldsTheOtherWindowsUntilItIsAnswered) {
    ListThreeSongs();
    // F12 brings the media explorer's window up at the songs' folder.
    Input::Key(List()->Handle(), VK_F12);
    auto* window = dynamic_cast<TFrmMIDIExplore*>(
        TWindow::FromHandle(FindWindowW(L"TFrmMIDIExplore", nullptr)));
    ASSERT_NE(window, nullptr);
    window->Tree().OpenPath(Songs().c_str(), false);
    TZrFileView& files = window->List();
    int row = -1;
    ASSERT_TRUE(PumpUntil(
        [&] {
            row = -1;
            for (int n = 0; n < files.ItemCount(); ++n) {
                const ZrFileName path = files.GetPath(n);
                if (path.full && Song(L"two.mpc") == path.full)
                    row = n;
            }
            return row >= 0 && !window->Tree().IsBusy();
        },
        10000));
    // The explorer on the screen's right, clear of the main window.
    RECT main = {};
    GetWindowRect(form->Handle(), &main);
    SetWindowPos(window->Handle(), nullptr, main.right + 10, main.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ListView_SetItemState(files.Handle(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    RECT label = {};
    label.left = LVIR_LABEL;
    SendMessageW(files.Handle(), LVM_GETITEMRECT, row, LPARAM(&label));
    BoxWatch::files = files.Handle();
    BoxWatch::row = {label.left + 6, (label.top + label.bottom) / 2};
    ClientToScreen(files.Handle(), &BoxWatch::row);
    Settle(100);

    // The third song gone from the disc, double-clicked in the list: the
    // real box says it is not found, owned by the main window.
    DeleteFileW(Song(L"three.mpc").c_str());
    SetForegroundWindow(form->Handle());
    SetActiveWindow(form->Handle());
    ZrMessageBoxes.show = MessageBoxW;
    SetTimer(nullptr, 0, 150, BoxWatch::Tick);
    Input::DoubleClick(List()->Handle(), RowPoint(2));
    ASSERT_TRUE(PumpUntil([] { return BoxWatch::step > 3; }, 10000));
    ZrMessageBoxes.show = SayYes;
    Settle(300);

    ASSERT_TRUE(BoxWatch::boxSeen);
    EXPECT_EQ(BoxWatch::enabledUnderBox, std::vector<std::wstring>{})
        << "windows that took input under the box";
    EXPECT_EQ(BoxWatch::selectedUnderBox, -1) << "the click under the box chose a row";
    EXPECT_TRUE(IsWindowEnabled(window->Handle())) << "the explorer after OK";
    EXPECT_TRUE(IsWindowEnabled(form->Handle())) << "the main window after OK";
    EXPECT_NE(form->PlayState(), 1) << "nothing asked for under the box plays";
    PostMessageW(window->Handle(), WM_CLOSE, 0, 0);
    Settle(50);
}

// The status bar's play mode names the list's mode from the start: at a
// first start, after songs named on a command line went into the list
// without playing ("/np"), and at the next start after that.
TEST_F(MainWindowInput, TheStatusBarNamesTheListsModeFromTheStart) {
    const std::wstring sequential = L"\u9023\u7D9A\u518D\u751F";  // 連続再生
    // The list's page chosen by a click on its tab, and the mode it shows.
    auto listShown = [] {
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        auto* listPage = dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList"));
        for (int n = 0; n < pages->PageCount(); ++n) {
            if (pages->Page(n) != listPage || pages->ActivePage() == listPage)
                continue;
            RECT tab = {};
            TabCtrl_GetItemRect(pages->Handle(), n, &tab);
            Input::Click(pages->Handle(), {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
        }
        Settle(50);
        EXPECT_EQ(pages->ActivePage(), listPage);
        return StatusTexts(form->FindControl(L"stBar")->Handle())[3];
    };
    EXPECT_EQ(listShown(), sequential) << "a first start";
    ListThreeSongs();
    EXPECT_EQ(listShown(), sequential) << "songs added with /np";
    form->PrepareClose();
    delete form;
    form = new TFrmMIDI();
    form->ShowMain();
    ASSERT_TRUE(PumpUntil(
        [] {
            return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0 && form->ListCount() == 3;
        },
        10000));
    EXPECT_EQ(listShown(), sequential) << "the next start";
    // A song the command line opens alone plays outside the list's order.
    form->ProcessCommandLine((L"/np \"" + Song(L"two.mpc") + L"\"").c_str());
    EXPECT_EQ(listShown(), L"\u5358\u66F2\u518D\u751F") << "a song opened alone";  // 単曲再生
}

// A song left behind by its list (the list closed with Ctrl+N and Yes,
// cleared by "/clear", its row deleted with Del) is not the one Play starts:
// the tool bar's Play and Ctrl+P play the row the user clicked, else the
// first, as the list's song (its row current, the list's mode), and the
// list goes on from there. The old song was heard again, outside the list.
TEST_F(MainWindowInput, PlayStartsTheListOnceTheSongOpenLeftIt) {
    Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", Songs(), L"old.mpc");
    auto quoted = [](std::initializer_list<const wchar_t*> names) {
        std::wstring line;
        for (const wchar_t* name : names)
            line += L" \"" + Song(name) + L"\"";
        return line;
    };
    const std::wstring three = quoted({L"one.mpc", L"two.mpc", L"three.mpc"});
    HWND bar = form->FindControl(L"stBar")->Handle();
    auto clickPlay = [] {
        HWND play = form->FindControl(L"sbPlay")->Handle();
        Input::Click(play, {6, 6});
    };
    auto ctrlP = [] { Input::Key(List()->Handle(), 'P', true); };
    const struct {
        const char* what;
        std::function<void()> leave;
        int clicked;  // the row clicked before Play, -1 for a click below the rows
        std::function<void()> play;
        const wchar_t* plays;
    } rows[] = {
        {"list closed, nothing selected",
         [&] {
             Input::Key(List()->Handle(), 'N', true);
             form->ProcessCommandLine((L"/np" + three).c_str());
         },
         -1, clickPlay, L"one.mpc"},
        {"list closed, a row selected",
         [&] {
             Input::Key(List()->Handle(), 'N', true);
             form->ProcessCommandLine((L"/np" + three).c_str());
         },
         1, ctrlP, L"two.mpc"},
        {"list cleared, nothing selected",
         [&] { form->ProcessCommandLine((L"/clear /np" + three).c_str()); }, -1, ctrlP, L"one.mpc"},
        {"list cleared, a row selected",
         [&] { form->ProcessCommandLine((L"/clear /np" + three).c_str()); }, 1, clickPlay,
         L"two.mpc"},
        {"its row deleted, nothing selected",
         [] {
             Input::Click(List()->Handle(), RowPoint(0));
             Input::Key(List()->Handle(), VK_DELETE);
         },
         -1, clickPlay, L"one.mpc"},
        {"its row deleted, a row selected",
         [] {
             Input::Click(List()->Handle(), RowPoint(0));
             Input::Key(List()->Handle(), VK_DELETE);
         },
         1, ctrlP, L"two.mpc"},
    };
    zrOpenGuardTicks = GuardClock;
    for (const auto& row : rows) {
        form->ProcessCommandLine(
            (L"/stop /clear /np" + quoted({L"old.mpc", L"one.mpc", L"two.mpc", L"three.mpc"}))
                .c_str());
        ASSERT_EQ(form->ListCount(), 4) << row.what;
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
        guardNow += ZrPlayRequestGuardMs;
        Input::DoubleClick(List()->Handle(), RowPoint(0));
        ASSERT_TRUE(PumpUntil([] { return Plays(L"old.mpc"); }, 10000)) << row.what;
        form->ProcessCommandLine(L"/stop");
        ASSERT_TRUE(PumpUntil([] { return form->PlayState() != 1; }, 5000)) << row.what;
        row.leave();
        ASSERT_EQ(form->ListCount(), 3) << row.what;
        if (row.clicked >= 0) {
            Input::Click(List()->Handle(), RowPoint(row.clicked));
        } else {
            const POINT last = RowPoint(2);
            Input::Click(List()->Handle(), {last.x, last.y + 60});
        }
        ASSERT_EQ(List()->Selection(),
                  row.clicked >= 0 ? std::vector<int>{row.clicked} : std::vector<int>{})
            << row.what;
        guardNow += ZrPlayRequestGuardMs;
        Settle(100);  // the key comes well after the one before
        row.play();
        EXPECT_TRUE(PumpUntil([&] { return Plays(row.plays); }, 10000))
            << row.what << ": " << Narrow(form->CurrentItem());
        // The list's song: its row is the current one, the list's mode holds.
        EXPECT_EQ(form->Options().SinglePlay, 0) << row.what;
        const std::wstring position = row.clicked >= 0 ? L"2/3" : L"1/3";
        EXPECT_TRUE(PumpUntil([&] { return StatusTexts(bar)[5] == position; }, 5000))
            << row.what << ": " << Narrow(StatusTexts(bar)[5]);
    }
}

// The list's end, where no entry left can be played (the one after the last
// song heard is missing): the position in the status bar goes with the
// current entry, "0/2", instead of naming the row of the missing song or
// of the song heard.
TEST_F(MainWindowInput, TheStatusBarsPositionGoesAtTheListsEnd) {
    const std::wstring listFile = Songs() + L"mine.m3u8";
    WriteBytes(listFile, "\xEF\xBB\xBFone.mpc\r\ngone.mpc\r\n");
    form->ProcessCommandLine((L"/stop /clear /np \"" + listFile + L"\"").c_str());
    ASSERT_EQ(form->ListCount(), 2);
    // Repeat all off (its menu item), or the list would begin again.
    if (form->Options().Repeat)
        SendMessageW(form->Handle(), WM_COMMAND,
                     MAKEWPARAM(form->FindMenuItem(L"miAllRep")->Command(), 0), 0);
    ASSERT_EQ(form->Options().Repeat, 0);
    auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    pages->SetActivePage(dynamic_cast<TTabSheet*>(form->FindControl(L"tsPlayList")));
    HWND bar = form->FindControl(L"stBar")->Handle();
    Input::DoubleClick(List()->Handle(), RowPoint(0));
    ASSERT_TRUE(PumpUntil([] { return Plays(L"one.mpc"); }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return StatusTexts(bar)[5] == L"1/2"; }, 5000));
    // The last second of the song.
    form->ProcessCommandLine(L"/seek:2:29");
    EXPECT_TRUE(PumpUntil([&] { return StatusTexts(bar)[5] == L"0/2"; }, 15000))
        << Narrow(StatusTexts(bar)[5]);
    EXPECT_NE(form->PlayState(), 1);
    EXPECT_EQ(form->CurrentItem(), Song(L"one.mpc"));
}
