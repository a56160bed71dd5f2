// The main window driven as a user drives it, in this process over zrmpc and
// zrwavout: the window's keys with the focus on each kind of control, files
// dropped with the modifier keys held, the minimise and restore of the LCD,
// mini mode, the favourites bar and the panels' pop-up menus. Each row checks
// what the user sees: the song playing, the position label, the volume
// caption, a menu up, a page shown.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/frm_midi.h"
#include "app/play_list_view.h"
#include "app/send_to.h"
#include "base/files/file_queries.h"
#include "base/settings/reg_key.h"
#include "base/shell/message_box.h"
#include "settings/config/cfg_dlg.h"
#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "tests/app/key_guard_hooks.h"
#include "tests/app/main_form_support.h"
#include "tests/app/main_window_owner.h"
#include "tests/app/send_to_hooks.h"
#include "tests/ui/ui_test_support.h"
#include "ui/application.h"
#include "ui/edit.h"
#include "ui/hint.h"
#include "ui/page_control.h"
#include "ui/screenshot.h"
#include "ui/speed_button.h"
#include "ui/status_bar.h"

namespace {

// Scripted answers of the message boxes, and what they asked.
std::vector<int> boxAnswers;
std::vector<std::wstring> boxTexts;
int WINAPI AnswerBox(HWND, const wchar_t* text, const wchar_t*, UINT) {
    boxTexts.push_back(text);
    if (boxAnswers.empty())
        return IDNO;
    const int answer = boxAnswers.front();
    boxAnswers.erase(boxAnswers.begin());
    return answer;
}

// The answers as above, and what the user does while the first box is up
// (run inside it, as its own loop lets messages through), once.
std::function<void()> whileBoxUp;
int WINAPI AnswerBoxWithTraffic(HWND owner, const wchar_t* text, const wchar_t* caption,
                                UINT type) {
    const int answer = AnswerBox(owner, text, caption, type);
    if (std::function<void()> traffic = std::exchange(whileBoxUp, nullptr))
        traffic();
    return answer;
}

// The repeat guard's clock: each key comes well after the last one.
DWORD keyClock = 100000;
DWORD KeyClock() {
    return keyClock;
}

// Keys held down for real (as the keyboard sends them) while the object
// lives: what GetAsyncKeyState reads, as a drop does.
class HeldKeys {
public:
    explicit HeldKeys(std::vector<WORD> keys) : keys(std::move(keys)) { Send(0); }
    ~HeldKeys() { Send(KEYEVENTF_KEYUP); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    void Send(DWORD flags) {
        for (WORD key : keys) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            input.ki.dwFlags = flags;
            SendInput(1, &input, sizeof(input));
        }
        // The keys reach the key state when their messages are taken.
        Settle(50);
    }
    std::vector<WORD> keys;
};

// What a pop-up menu of the window showed, found by a timer while its loop
// runs; the menu is closed again.
struct MenuWatch {
    bool shown = false;
    HMENU menu = nullptr;  // the menu that was up
    RECT place = {};       // where it was on the screen
    std::wstring picture;  // a screenshot of the menu when not empty
    void Arm() {
        shown = false;
        menu = nullptr;
        current = this;
        SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (current && menu && IsWindowVisible(menu)) {
                current->shown = true;
                current->menu = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
                GetWindowRect(menu, &current->place);
                if (!current->picture.empty())
                    ZrSaveWindowPng(menu, (ArtifactsFolder() + current->picture).c_str());
            }
            EndMenu();
        });
    }
    static inline MenuWatch* current = nullptr;
};

// Each test starts as a first start does: no settings, fresh folders, the
// main window made afresh. What one test left (a song open, mini mode, a
// bar hidden, the explorer's folder) is no other's start.
class MainFormInput : public MainForm {
protected:
    static void SetUpTestSuite() {
        MainForm::SetUpTestSuite();
        savedBoxes = ZrMessageBoxes;
        zrKeyGuardTicks = KeyClock;
    }
    static void TearDownTestSuite() {
        zrKeyGuardTicks = GetTickCount;
        ZrMessageBoxes = savedBoxes;
        MainForm::TearDownTestSuite();
    }
    void SetUp() override {
        MainForm::SetUp();
        root = folders->root();
        Copy(Fixture(L"long.mpc"), root + L"songs\\", L"s1 long.mpc");
        boxAnswers.clear();
        boxTexts.clear();
        ZrMessageBoxes.show = AnswerBox;
        form = new TFrmMIDI();
        form->ShowMain();
        PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000);
    }
    void TearDown() override {
        if (form) {
            Command(L"miStop");
            form->PrepareClose();
            delete form;
            form = nullptr;
        }
        MainForm::TearDown();
    }

    static void Command(const wchar_t* name) {
        TMenuItem* item = form->FindMenuItem(name);
        ASSERT_NE(item, nullptr) << name;
        SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(item->Command(), 0), 0);
    }
    // A key pressed with its modifiers held, as the message loop meets it in
    // the window that has the focus.
    static void Press(WORD key, TShortCut modifiers) {
        keyClock += 1000;
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = modifiers & scShift ? 0x80 : 0;
        keys[VK_CONTROL] = modifiers & scCtrl ? 0x80 : 0;
        keys[VK_MENU] = modifiers & scAlt ? 0x80 : 0;
        SetKeyboardState(keys);
        HWND focus = GetFocus();
        PostMessageW(focus ? focus : form->Handle(), modifiers & scAlt ? WM_SYSKEYDOWN : WM_KEYDOWN,
                     key, 1);
        Application.ProcessMessages();
        keys[VK_SHIFT] = 0;
        keys[VK_CONTROL] = 0;
        keys[VK_MENU] = 0;
        SetKeyboardState(keys);
    }
    static std::wstring Fixture(const wchar_t* name) {
        return Env(L"ORVAN_APP_FIXTURES") + L"\\" + name;
    }
    static TTabSheet* Page(const wchar_t* name) {
        return dynamic_cast<TTabSheet*>(form->FindControl(name));
    }
    static TPageControl* Pages() {
        return dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
    }
    static std::wstring TextOf(const wchar_t* control) {
        TWindow* window = form->FindControl(control);
        return window ? window->Text() : L"?";
    }
    // The second song of the key rows: as long as the first, so that it
    // still plays when a row looks (a short one ended and the list's repeat
    // went back to the first before a busy machine looked).
    static std::wstring SecondSong() { return root + L"songs\\s1 long.mpc"; }
    // The list of the two songs, the first playing.
    static void PlayTwoSongs() {
        form->ProcessCommandLine(
            (L"/clear \"" + Fixture(L"long.mpc") + L"\" \"" + SecondSong() + L"\"").c_str());
        ASSERT_TRUE(
            PumpUntil([] { return form->PlayState() == 1 && form->ListCount() == 2; }, 10000));
    }

    static inline TFrmMIDI* form = nullptr;
    // The scratch folders' root, with its final '\'.
    static inline std::wstring root;
    static inline ZrMessageBoxApi savedBoxes = {};
};

// Every row of the window's key table, with the focus on each kind of
// control: the play list, the explorer's folder tree and file list, the info
// panel and the find box. The keys act wherever the focus is, except in the
// find box, which takes them as text (F3 alone finds from there); the
// favourites and drive keys show their menus on the explorer page only.
TEST_F(MainFormInput, TheWindowsKeysActWhicheverControlHasTheFocus) {
    // The explorer in the fixtures' folder (a find in the tree leaves it in
    // their subfolder).
    auto explorerAtFixtures = [] {
        auto listed = [] {
            TZrFileView* list = form->ExplorerList();
            TZrFolderView* tree = form->ExplorerTree();
            if (!tree || tree->IsBusy() || !list ||
                tree->GetSelectedPath() != Env(L"ORVAN_APP_FIXTURES"))
                return false;
            for (int row = 0; row < list->ItemCount(); ++row) {
                const ZrFileName path = list->GetPath(row);
                if (path.full && Fixture(L"s1.mpc") == path.full)
                    return true;
            }
            return false;
        };
        if (listed())
            return true;
        form->ProcessCommandLine((L"/mx:\"" + Env(L"ORVAN_APP_FIXTURES") + L"\"").c_str());
        return PumpUntil(listed, 10000);
    };
    ASSERT_TRUE(explorerAtFixtures());
    if (form->Options().SkipPlayDone)
        Command(L"miSkp");  // the songs played before are not passed over
    Command(L"miSeq");      // the next song is the next row
    auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    auto* find = dynamic_cast<TEdit*>(form->FindControl(L"edFind"));
    TWindow* info = form->FindControl(L"ScrollBox");
    ASSERT_TRUE(view && find && info);
    MenuWatch menu;

    struct Focus {
        const char* what;
        const wchar_t* page;
        std::function<HWND()> control;
        bool findBox;
        bool tree = false;
    };
    const Focus focuses[] = {
        {"play list", L"tsPlayList", [&] { return view->Handle(); }, false},
        {"folder tree", L"tsFolderView", [] { return form->ExplorerTree()->Handle(); }, false,
         true},
        {"file list", L"tsFolderView", [] { return form->ExplorerList()->Handle(); }, false},
        {"info panel", L"tsPlayList", [&] { return info->Handle(); }, false},
        {"find box", L"tsPlayList", [&] { return find->Handle(); }, true},
    };
    const Focus* focusNow = &focuses[0];
    struct Row {
        const char* what;
        WORD key;
        TShortCut modifiers;
        std::function<void()> before;             // the state the row starts from
        std::function<bool(const Focus&)> acted;  // what the user sees when it acted
    };
    uint32_t positionBefore = 0;
    // Paused, the position moves only by the key's seek.
    auto pausedAt = [&] {
        if (form->PlayState() == 1)
            Command(L"miPause");
        positionBefore = form->PlayPosition();
    };
    auto volume = [] { return TextOf(L"sbVol"); };
    const Row rows[] = {
        {"Shift+F", 'F', scShift, [&] { menu.Arm(); }, [&](const Focus&) { return menu.shown; }},
        {"Shift+D", 'D', scShift, [&] { menu.Arm(); }, [&](const Focus&) { return menu.shown; }},
        {"Numpad 5 plays", VK_NUMPAD5, 0,
         [] {
             Command(L"miStop");
             PumpUntil([] { return form->PlayState() == 3; }, 3000);
         },
         [](const Focus&) { return PumpUntil([] { return form->PlayState() == 1; }, 5000); }},
        {"Numpad 3 stops", VK_NUMPAD3, 0,
         [] {
             if (form->PlayState() != 1)
                 Command(L"miPlay");
             PumpUntil([] { return form->PlayState() == 1; }, 5000);
         },
         [](const Focus&) { return PumpUntil([] { return form->PlayState() == 3; }, 5000); }},
        {"Ctrl+Numpad 3 fades out", VK_NUMPAD3, scCtrl,
         [] {
             // A fade-out of 3 s: a stop at once ends the song within about
             // a second.
             const ZrOptions& o = form->Options();
             ZrFadeTimes times;
             times.fadeInMs = o.FadeIn;
             times.fadeOutMs = 3000;
             times.fadeOutStartMs = o.FadeOutStart;
             times.continuousMs = o.Continuous;
             times.crossFade = o.CrossFade;
             form->SetFadeTimes(times);
             if (form->PlayState() != 1)
                 Command(L"miPlay");
             PumpUntil([] { return form->PlayState() == 1; }, 5000);
         },
         [](const Focus&) {
             // Still heard while it fades, stopped when the fade ends.
             return !PumpUntil([] { return form->PlayState() != 1; }, 2000) &&
                    PumpUntil([] { return form->PlayState() == 3; }, 6000);
         }},
        {"Numpad 1 pauses", VK_NUMPAD1, 0, [] { PlayTwoSongs(); },
         [](const Focus&) { return PumpUntil([] { return form->PlayState() == 2; }, 3000); }},
        {"Numpad 6 next song", VK_NUMPAD6, 0, [] { PlayTwoSongs(); },
         [](const Focus&) {
             return PumpUntil([] { return form->CurrentItem() == SecondSong(); }, 5000);
         }},
        {"Numpad 4 previous song", VK_NUMPAD4, 0,
         [] {
             if (form->CurrentItem() != SecondSong())
                 Command(L"miNext");
             PumpUntil([] { return form->CurrentItem() == SecondSong(); }, 5000);
         },
         [](const Focus&) {
             return PumpUntil([] { return form->CurrentItem() == Fixture(L"long.mpc"); }, 5000);
         }},
        {"Numpad 8 volume up", VK_NUMPAD8, 0,
         [] {
             Command(L"miMax");
             Command(L"miDown");
         },
         [&](const Focus&) { return volume() == L"100"; }},
        {"Numpad 2 volume down", VK_NUMPAD2, 0, [] { Command(L"miMax"); },
         [&](const Focus&) { return volume() == L"95"; }},
        {"F3 finds", VK_F3, 0,
         [&] {
             // The tree looks for the fixtures' subfolder, the lists for a song.
             find->SetText(focusNow->tree ? L"tagged" : L"s1");
             ASSERT_TRUE(explorerAtFixtures());
             view->SelectOnly(0);
             ListView_SetItemState(form->ExplorerList()->Handle(), -1, 0, LVIS_SELECTED);
         },
         [&](const Focus& focus) {
             if (std::wstring(focus.page) == L"tsPlayList")
                 return view->Selection() == std::vector<int>{1};
             if (focus.tree)
                 return form->ExplorerTree()->GetSelectedPath() == Fixture(L"tagged");
             const ZrFileName found = form->ExplorerList()->GetSelectedPath();
             return found.full && Fixture(L"s1.mpc") == found.full;
         }},
        {"Numpad 9 seeks on", VK_NUMPAD9, 0,
         [&] {
             PumpUntil([] { return form->PlayPosition() > 1500; }, 5000);
             pausedAt();
         },
         [&](const Focus&) {
             return PumpUntil([&] { return form->PlayPosition() >= positionBefore + 1000; }, 3000);
         }},
        {"Numpad 7 seeks back", VK_NUMPAD7, 0, [&] { pausedAt(); },
         [&](const Focus&) {
             return PumpUntil([&] { return form->PlayPosition() < positionBefore; }, 3000);
         }},
        {"Ctrl+F shows the find bar", 'F', scCtrl,
         [&] {
             Command(L"miFind");
             if (find->Visible())
                 Command(L"miFind");
         },
         [&](const Focus&) {
             return find->Visible() && GetFocus() == find->Handle() &&
                    form->Options().FindVisible == 1;
         }},
    };
    for (const Focus& focus : focuses) {
        focusNow = &focus;
        PlayTwoSongs();
        for (const Row& row : rows) {
            const std::string what = std::string(focus.what) + ": " + row.what;
            if (focus.findBox && row.key == 'F' && row.modifiers == scCtrl)
                continue;  // the bar is up already
            Pages()->SetActivePage(Page(focus.page));
            if (focus.findBox && !find->Visible())
                Command(L"miFind");
            row.before();
            const int stateBefore = form->PlayState();
            const std::wstring itemBefore = form->CurrentItem();
            const std::wstring volumeBefore = volume();
            const uint32_t positionAtKey = form->PlayPosition();
            SetForegroundWindow(form->Handle());
            SetFocus(focus.control());
            ASSERT_EQ(GetFocus(), focus.control()) << what;
            Press(row.key, row.modifiers);
            const bool explorerPage = std::wstring(focus.page) == L"tsFolderView";
            const bool menuKey = row.key == 'D' || (row.key == 'F' && row.modifiers == scShift);
            const bool shouldAct =
                menuKey ? explorerPage && !focus.findBox : !focus.findBox || row.key == VK_F3;
            if (shouldAct) {
                EXPECT_TRUE(row.acted(focus))
                    << what << " tree "
                    << testing::PrintToString(form->ExplorerTree()->GetSelectedPath()) << " list "
                    << form->ExplorerList()->ItemCount() << " (playing "
                    << testing::PrintToString(form->CurrentItem()) << ", " << form->ListCount()
                    << " entries, state " << form->PlayState() << ", boxes "
                    << testing::PrintToString(boxTexts) << ")";
            } else {
                Settle(1000);
                EXPECT_FALSE(menu.shown) << what;
                EXPECT_EQ(form->PlayState(), stateBefore) << what;
                EXPECT_EQ(form->CurrentItem(), itemBefore) << what;
                EXPECT_EQ(volume(), volumeBefore) << what;
                if (stateBefore == 2) {
                    EXPECT_EQ(form->PlayPosition(), positionAtKey) << what;
                }
            }
            MenuWatch::current = nullptr;
        }
    }
}

}  // namespace

// A fade-out to stop by the user's keys or a command line, from a song that
// plays or is paused, with the fade-out time set or 0. What the user sees:
// while it fades the time moves and the pause button shows its playing
// picture; at the end the song has stopped where it was (the next one does
// not start), at 0:00, with Stop and Pause disabled.
TEST_F(MainFormInput, AFadeOutToStopEndsOnTheSongItFaded) {
    const struct Row {
        const char* what;
        bool paused;
        int32_t fadeOutMs;  // the setting
        std::function<void()> act;
        bool fades;
    } rows[] = {
        {"F2 while paused", true, 3000, [] { Press(VK_F2, 0); }, true},
        {"Ctrl+Numpad 3 while paused", true, 3000, [] { Press(VK_NUMPAD3, scCtrl); }, true},
        {"F2 with a fade-out time of 0", false, 0, [] { Press(VK_F2, 0); }, false},
        {"/fadeout:0:00 while playing", false, 3000,
         [] { form->ProcessCommandLine(L"/fadeout:0:00"); }, false},
        {"/fadeout:0 while paused", true, 3000, [] { form->ProcessCommandLine(L"/fadeout:0"); },
         false},
    };
    HWND pause = form->ToolButton(L"sbPause")->Handle();
    auto picture = [](HWND button) {
        std::vector<uint8_t> pixels;
        TBitmap shot;
        if (!ZrCaptureWindow(button, &shot))
            return pixels;
        GdiFlush();
        for (int y = 0; y < shot.Height(); ++y)
            pixels.insert(pixels.end(), shot.ScanLine(y), shot.ScanLine(y) + 4 * shot.Width());
        return pixels;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ZrOptions& o = form->Options();
        ZrFadeTimes times;
        times.fadeInMs = o.FadeIn;
        times.fadeOutMs = row.fadeOutMs;
        times.fadeOutStartMs = o.FadeOutStart;
        times.continuousMs = o.Continuous;
        times.crossFade = o.CrossFade;
        form->SetFadeTimes(times);
        PlayTwoSongs();
        ASSERT_TRUE(PumpUntil([] { return form->PlayPosition() >= 1500; }, 10000));
        Pages()->SetActivePage(Page(L"tsPlayList"));
        SetForegroundWindow(form->Handle());
        SetFocus(form->FindControl(L"view")->Handle());
        Settle(100);
        const std::vector<uint8_t> playing = picture(pause);
        if (row.paused) {
            Press(VK_NUMPAD1, 0);
            ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 2; }, 3000));
            Settle(100);
            ASSERT_TRUE(picture(pause) != playing) << "the paused picture differs";
        }
        const std::wstring timeAtKey = TextOf(L"lbCurPos");
        row.act();
        if (row.fades) {
            EXPECT_TRUE(PumpUntil([&] { return TextOf(L"lbCurPos") != timeAtKey; }, 2500))
                << "the time moves during the fade: " << testing::PrintToString(timeAtKey);
            EXPECT_EQ(form->PlayState(), 1);
            Settle(100);
            EXPECT_TRUE(picture(pause) == playing) << "the pause button is up";
            ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\fade_to_stop_" +
                                             std::to_wstring(&row - rows) + L"_fading.png")
                                                .c_str());
        }
        EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 8000));
        // Long enough for a play monitor left running to move on.
        Settle(1000);
        EXPECT_EQ(form->PlayState(), 3);
        EXPECT_EQ(form->CurrentItem(), Fixture(L"long.mpc"));
        EXPECT_EQ(TextOf(L"lbCurPos").rfind(L"0:00", 0), 0u)
            << testing::PrintToString(TextOf(L"lbCurPos"));
        for (const wchar_t* name : {L"sbStop", L"sbPause"})
            EXPECT_FALSE(form->ToolButton(name)->Enabled()) << testing::PrintToString(name);
        for (const wchar_t* name : {L"miStop", L"miPause"})
            EXPECT_FALSE(form->FindMenuItem(name)->Enabled()) << testing::PrintToString(name);
        if (row.fades)
            ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\fade_to_stop_" +
                                             std::to_wstring(&row - rows) + L"_ended.png")
                                                .c_str());
    }
}

namespace {

// Files dropped on the window as the shell drops them, with the keys held
// that the user holds (Alt is let go after another key, as a user's hand
// does, so that it does not open the menu bar).
void Drop(const std::vector<std::wstring>& paths, std::vector<WORD> keys, HWND window) {
    const bool alt = std::find(keys.begin(), keys.end(), WORD(VK_MENU)) != keys.end();
    HeldKeys held(keys);
    SendMessageW(window, WM_DROPFILES, WPARAM(DropOf(paths)), 0);
    if (alt) {
        HeldKeys shift({VK_SHIFT});
    }
}

}  // namespace

// Dropped files by the keys held, and what the list becomes: nothing held
// plays one song alone (or opens a dropped list, asking first when that would
// lose the changes of the list); Alt shows the folder in the media explorer;
// Ctrl adds and plays, Shift adds; Ctrl+Shift closes the list first, asking
// as "new" does, and a No keeps the list and adds nothing; a single path
// that is nothing the shell knows is reported and not added.
TEST_F(MainFormInput, DroppedFilesByTheKeysHeld) {
    const std::wstring folder = root + L"dropped\\";
    // Songs long enough to be still playing when the row looks (a song of
    // 2 s can end and the list move on first on a busy machine).
    Copy(Fixture(L"long.mpc"), folder, L"s1.mpc");
    Copy(Fixture(L"long.mpc"), folder, L"s2.mpc");
    std::string songs;
    for (const wchar_t* name : {L"s1.mpc", L"s2.mpc"}) {
        for (wchar_t c : folder + name)
            songs += static_cast<char>(c);
        songs += "\r\n";
    }
    const std::wstring list = folder + L"two.m3u";
    WriteBytes(list, songs);
    const std::wstring missing = root + L"nowhere\\gone.mpc";
    const std::wstring closeQuestion = L"演奏リストを閉じますか？";
    auto started = [](const std::wstring& item) {
        return PumpUntil([&] { return form->PlayState() == 1 && form->CurrentItem() == item; },
                         10000);
    };
    struct Case {
        const char* what;
        std::vector<std::wstring> paths;
        std::vector<WORD> keys;
        std::vector<int> answers;
        bool changedList;  // the list holds an unsaved change before the drop
        int count;         // entries afterwards
        std::wstring playing;
        std::vector<std::wstring> asked;
    };
    const std::wstring saveQuestion = L"演奏リスト\r\n(無題)\r\n\r\nの変更を保存しますか？";
    const Case cases[] = {
        {"one song alone", {folder + L"s1.mpc"}, {}, {}, false, 2, folder + L"s1.mpc", {}},
        {"Ctrl adds and plays",
         {folder + L"s1.mpc"},
         {VK_CONTROL},
         {},
         false,
         3,
         folder + L"s1.mpc",
         {}},
        {"Shift adds", {folder + L"s2.mpc"}, {VK_SHIFT}, {}, false, 3, L"", {}},
        {"a list, its changes kept (Cancel)", {list}, {}, {IDCANCEL}, true, 1, L"", {saveQuestion}},
        {"a list, its changes dropped (No)",
         {list},
         {},
         {IDNO},
         true,
         2,
         folder + L"s1.mpc",
         {saveQuestion}},
        {"Ctrl+Shift, the close refused",
         {folder},
         {VK_CONTROL, VK_SHIFT},
         {IDNO},
         false,
         2,
         L"",
         {closeQuestion}},
        // The list still bears the name of the list file opened two rows
        // above, and its changes are asked about before it goes.
        {"Ctrl+Shift, the list closed first",
         {folder},
         {VK_CONTROL, VK_SHIFT},
         {IDYES, IDNO},
         false,
         2,
         folder + L"s1.mpc",
         {closeQuestion, L"演奏リスト\r\n" + list + L"\r\n\r\nの変更を保存しますか？"}},
        {"a list file that is not there: said so, nothing asked about the list",
         {folder + L"gone.zrmu"},
         {},
         {},
         true,
         1,
         L"",
         {folder + L"gone.zrmu\r\n\r\nが見つかりません。ファイルは削除または移動されました。"}},
        {"a path the shell does not know",
         {missing},
         {VK_SHIFT},
         {},
         false,
         2,
         L"",
         {missing + L"\r\n\r\nが見つかりません。ファイルは削除または移動されました。"}},
    };
    for (const Case& c : cases) {
        form->ProcessCommandLine(
            (L"/clear /np \"" + Fixture(L"long.mpc") + L"\" \"" + Fixture(L"s3.mpc") + L"\"")
                .c_str());
        ASSERT_TRUE(PumpUntil([] { return form->ListCount() == 2; }, 10000)) << c.what;
        Command(L"miStop");
        PumpUntil([] { return form->PlayState() != 1; }, 3000);
        if (c.changedList) {
            auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
            ASSERT_NE(view, nullptr);
            view->SelectOnly(1);
            view->DeleteSelected();
            ASSERT_EQ(form->ListCount(), 1) << c.what;
        }
        const std::wstring itemBefore = form->CurrentItem();
        boxAnswers = c.answers;
        boxTexts.clear();
        // Dropped as the shell drops, without activating the window: an
        // activation just before the keys go down (the window had lost it to
        // another on the display) has Wine set Ctrl, Shift and Alt back to
        // the X keyboard's state, where nothing is held, and the drop would
        // read no keys.
        Drop(c.paths, c.keys, form->Handle());
        if (!c.playing.empty())
            EXPECT_TRUE(started(c.playing)) << c.what;
        else
            EXPECT_EQ(form->CurrentItem(), itemBefore) << c.what;
        EXPECT_TRUE(PumpUntil([&] { return form->ListCount() == c.count; }, 5000))
            << c.what << ": " << form->ListCount();
        EXPECT_EQ(boxTexts, c.asked) << c.what;
    }

    // Alt: the folder in the media explorer's tree, its page shown.
    Drop({folder}, {VK_MENU}, form->Handle());
    EXPECT_TRUE(PumpUntil(
        [&] {
            return form->ExplorerTree() && !form->ExplorerTree()->IsBusy() &&
                   form->ExplorerTree()->GetSelectedPath() + L"\\" == folder;
        },
        10000));
    EXPECT_EQ(Pages()->ActivePage(), Page(L"tsFolderView"));
    EXPECT_EQ(form->ListCount(), 2);
}

// A drop while a box is up (the "not found" box of a drop before it) is
// refused, as a click on the window is meanwhile: no box stacks on it, no
// question comes about a list the box still asks over, no song starts; a
// command line that came meanwhile waits and is carried out after the box,
// as it says ("/np": added, not played). A drop that added nothing leaves no
// wish to play behind for the next addition. Drops under the box stacked
// their boxes and asked to save the list for a list file not there, and a
// later "/np" addition played.
TEST_F(MainFormInput, DropsWaitForNoBoxAndPlayNothingLater) {
    const std::wstring folder = root + L"dropped\\";
    Copy(Fixture(L"long.mpc"), folder, L"s1.mpc");
    Copy(Fixture(L"long.mpc"), folder, L"s2.mpc");
    const std::wstring missing = root + L"nowhere\\gone.mpc";
    const std::wstring notFound = L"\r\n\r\nが見つかりません。ファイルは削除または移動されました。";
    form->ProcessCommandLine(
        (L"/clear /np \"" + Fixture(L"long.mpc") + L"\" \"" + Fixture(L"s3.mpc") + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([] { return form->ListCount() == 2; }, 10000));
    ASSERT_NE(form->PlayState(), 1);

    whileBoxUp = [&] {
        Drop({root + L"nowhere\\other.mpc"}, {}, form->Handle());
        Drop({folder + L"gone.zrmu"}, {}, form->Handle());
        Drop({folder + L"s1.mpc"}, {VK_CONTROL}, form->Handle());
        form->ProcessCommandLine((L"/a /np \"" + folder + L"s2.mpc\"").c_str());
        Settle(300);  // the box's own loop meanwhile
    };
    ZrMessageBoxes.show = AnswerBoxWithTraffic;
    Drop({missing}, {}, form->Handle());
    EXPECT_EQ(boxTexts, std::vector<std::wstring>{missing + notFound});
    EXPECT_TRUE(PumpUntil([] { return form->ListCount() == 3; }, 5000)) << form->ListCount();
    Settle(500);
    EXPECT_EQ(form->ListCount(), 3) << "the song dropped under the box was not added";
    EXPECT_NE(form->PlayState(), 1) << "nothing plays";

    // A drop with Ctrl (add and play) of a folder without songs adds
    // nothing; the next addition, "/np", plays nothing either.
    ZrCreateFolders((root + L"empty").c_str(), true);
    Drop({root + L"empty"}, {VK_CONTROL}, form->Handle());
    form->ProcessCommandLine((L"/a /np \"" + folder + L"s1.mpc\"").c_str());
    EXPECT_TRUE(PumpUntil([] { return form->ListCount() == 4; }, 5000)) << form->ListCount();
    Settle(500);
    EXPECT_NE(form->PlayState(), 1) << form->CurrentItem().size();
}

// A changed list with a file of its own, closed with Ctrl+N and Yes to
// "演奏リストを閉じますか？": before it goes the user is asked whether to save
// its changes, as at the close of the player. Yes writes them into the file
// and closes the list, No closes it and the file keeps what it held, Cancel
// keeps the list as it was. The list was closed and its marks lost.
TEST_F(MainFormInput, ClosingAChangedNamedListAsksToSaveIt) {
    const std::wstring list = root + L"my_evening.zrm";
    std::string records = "ZrMIDI Player Play List\r\n";
    for (const wchar_t* name : {L"long.mpc", L"s3.mpc"}) {
        std::string path;
        for (wchar_t c : Fixture(name))
            path += static_cast<char>(c);
        records += "0:" + path +
                   "\r\n1:\r\n2:\r\n3:\r\n4:-1\r\n5:\r\n6:0\r\n7:0\r\n8:0\r\n9:0\r\nA:0\r\n@\r\n";
    }
    const std::wstring closeQuestion = L"演奏リストを閉じますか？";
    const std::wstring saveQuestion = L"演奏リスト\r\n" + list + L"\r\n\r\nの変更を保存しますか？";
    const struct {
        const char* what;
        int answer;   // to the save question
        int left;     // entries afterwards
        bool marked;  // the file holds the mark
    } rows[] = {
        {"Yes saves and closes", IDYES, 0, true},
        {"No closes, the file as it was", IDNO, 0, false},
        {"Cancel keeps the list", IDCANCEL, 2, false},
    };
    for (const auto& row : rows) {
        WriteBytes(list, records);
        form->ProcessCommandLine((L"/stop /clear /np \"" + list + L"\"").c_str());
        ASSERT_TRUE(PumpUntil([] { return form->ListCount() == 2; }, 10000)) << row.what;
        ASSERT_EQ(form->ListFileName(), list) << row.what;
        Pages()->SetActivePage(Page(L"tsPlayList"));
        // The first row's mark, set with Space as the user sets it.
        auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
        ASSERT_NE(view, nullptr);
        view->SelectOnly(0);
        SetFocus(view->Handle());
        Press(VK_SPACE, 0);
        HWND bar = form->FindControl(L"stBar")->Handle();
        ASSERT_TRUE(PumpUntil([&] { return StatusTexts(bar)[1] == L"updated"; }, 5000)) << row.what;
        boxTexts.clear();
        boxAnswers = {IDYES, row.answer};
        Press('N', scCtrl);
        EXPECT_EQ(boxTexts, (std::vector<std::wstring>{closeQuestion, saveQuestion})) << row.what;
        EXPECT_EQ(form->ListCount(), row.left) << row.what;
        EXPECT_EQ(form->ListFileName(), row.left ? list : L"") << row.what;
        EXPECT_EQ(ReadBytes(list).find("A:1") != std::string::npos, row.marked) << row.what;
    }
}

namespace {

// A click on a page's tab, as the user gives it.
void ClickTab(TPageControl* pages, int index) {
    RECT tab = {};
    SendMessageW(pages->Handle(), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&tab));
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    PostMessageW(pages->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(pages->Handle(), WM_LBUTTONUP, 0, at);
    Settle(100);
}

}  // namespace

// The "mini" tab: the menu bar goes but its shortcuts still act, open and
// save go and the buttons close up (play at 2), the find bar goes, and the
// window's width stays within the tool bar's; another tab brings it all back.
TEST_F(MainFormInput, MiniModeFromItsTab) {
    TPageControl* pages = Pages();
    ASSERT_NE(pages, nullptr);
    auto* find = form->FindControl(L"edFind");
    ASSERT_NE(find, nullptr);
    if (!find->Visible())
        Command(L"miFind");
    ASSERT_TRUE(find->Visible());
    TWindow* play = form->FindControl(L"sbPlay");
    TWindow* open = form->FindControl(L"sbOpen");
    ASSERT_TRUE(play && open);
    const RECT playNormal = play->BoundsRect();
    ClickTab(pages, 3);
    ASSERT_EQ(form->Options().IsMinimized, 1);
    EXPECT_EQ(GetMenu(form->Handle()), nullptr) << "no menu bar";
    EXPECT_FALSE(open->Visible());
    EXPECT_EQ(play->BoundsRect().left, 2);
    EXPECT_FALSE(find->Visible());
    // The width is held within the tool bar's, as the frame is dragged.
    MINMAXINFO limits = {};
    SendMessageW(form->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const RECT window = form->BoundsRect();
    const RECT client = form->ClientRect();
    const int widest = (window.right - window.left) - client.right +
                       form->FindControl(L"tbVol")->Width() +
                       form->FindControl(L"LcdPanel")->Width() +
                       form->FindControl(L"sbMidDevT")->BoundsRect().right + 3;
    EXPECT_EQ(limits.ptMaxTrackSize.x, widest);
    EXPECT_EQ(limits.ptMinTrackSize.x, widest);
    EXPECT_EQ(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
    EXPECT_TRUE(ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\mini_mode.png").c_str()));
    // The menus' shortcuts: Ctrl+P plays the song that is open, stopped
    // (with nothing open and no row chosen there is nothing to play).
    form->ProcessCommandLine(
        (L"/clear \"" + Fixture(L"long.mpc") + L"\" \"" + Fixture(L"s1.mpc") + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([] { return form->ListCount() == 2 && form->PlayState() == 1; }, 10000))
        << form->ListCount();
    Command(L"miStop");
    ASSERT_TRUE(PumpUntil([] { return form->PlayState() != 1; }, 3000));
    ASSERT_EQ(form->CurrentItem(), Fixture(L"long.mpc"));
    SetForegroundWindow(form->Handle());
    SetFocus(form->Handle());
    Press('P', scCtrl);
    EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 5000)) << "Ctrl+P";

    ClickTab(pages, 1);
    ASSERT_EQ(form->Options().IsMinimized, 0);
    EXPECT_NE(GetMenu(form->Handle()), nullptr);
    EXPECT_TRUE(open->Visible());
    EXPECT_EQ(play->BoundsRect().left, playNormal.left);
    EXPECT_TRUE(find->Visible()) << "as \"FindVisible\" says";
}

namespace {

// The class of a window, as a text to print.
std::string ClassOf(HWND window) {
    char name[64] = "(none)";
    if (window)
        GetClassNameA(window, name, sizeof(name));
    return name;
}

// The right edge of the window dragged by the mouse to a screen column, as
// the user narrows it: the press on the frame starts the system's sizing
// loop, which the moves and the release, given from another thread while
// the loop runs, end.
void DragRightEdgeTo(HWND window, int x) {
    RECT place = {};
    GetWindowRect(window, &place);
    const int y = (place.top + place.bottom) / 2;
    const auto mouse = MouseInputAt;
    const POINT edge = {place.right - 2, y};
    mouse(edge, 0);
    Settle(50);
    std::thread hand([&] {
        Sleep(200);
        for (int step = 1; step <= 4; ++step) {
            mouse({edge.x + (x - edge.x) * step / 4, y}, 0);
            Sleep(50);
        }
        mouse({x, y}, MOUSEEVENTF_LEFTUP);
    });
    mouse(edge, MOUSEEVENTF_LEFTDOWN);
    Settle(600);
    hand.join();
    Settle(100);
}

// Whether two rectangles share a pixel.
bool Overlap(const RECT& a, const RECT& b) {
    RECT common = {};
    return IntersectRect(&common, &a, &b) != FALSE;
}

// Whether a rectangle lies wholly inside another.
bool Within(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace

// The tool bar's buttons are all there to be clicked however the user sizes
// the window: the volume bar and the small LCD at the bar's right end never
// lie over a button (the LCD once covered the last ones of a mini window
// narrower than the bar, and took their clicks as drags of the window). A
// normal window narrower than the buttons and the find bar lets them run
// beyond its edge. The mini view keeps every button, the volume bar and the
// LCD whole and apart, and every tab within reach, whatever width its frame
// is dragged to: it could once be dragged to half its width, which cut the
// buttons off at its edge, and Ctrl+F put the find box under its LCD.
TEST_F(MainFormInput, TheToolBarsButtonsAreNeverCoveredInANarrowWindow) {
    static const wchar_t* const buttons[] = {
        L"sbOpen", L"sbSave", L"sbPlay", L"sbPause",   L"sbStop", L"sbPrev",
        L"sbNext", L"sbTmp",  L"sbTmpT", L"sbEff",     L"sbExpl", L"sbVolCtrl",
        L"sbProp", L"sbDev",  L"sbDevT", L"sbMidDevT", L"sbFind", L"sbFindClose"};
    // The controls of the tool bar's row, none of which may lie over another.
    static const wchar_t* const others[] = {L"tbVol", L"LcdPanel", L"edFind"};
    const struct Row {
        const char* what;
        bool mini;
        bool findKey;     // Ctrl+F pressed before the drag
        int width;        // the window width dragged to (not with buttonSize)
        bool fromWidest;  // width: pixels more than the widest mini window
        int buttonSize;   // of a tool-bar picture chosen first (0: the program's own)
    } rows[] = {
        {"the window with the small LCD and the find bar", false, false, -10, true, 0},
        {"mini view dragged wider", true, false, 100, true, 0},
        {"mini view dragged 40 pixels narrower", true, false, -40, true, 0},
        {"mini view dragged to 300 pixels", true, false, 300, false, 0},
        {"mini view dragged to 220 pixels", true, false, 220, false, 0},
        {"mini view after Ctrl+F", true, true, -40, true, 0},
        {"mini view when the buttons grow", true, false, 0, true, 36},
    };
    PlayTwoSongs();  // the LCD shows the song
    TPageControl* pages = Pages();
    ASSERT_NE(pages, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.mini) {
            if (!form->Options().IsMinimized)
                ClickTab(pages, 3);
            ASSERT_EQ(form->Options().IsMinimized, 1);
        } else {
            ASSERT_EQ(form->Options().IsMinimized, 0);
            if (!form->Options().LCDMinimized)
                Command(L"miMini");  // 常時 mini: the LCD in the tool bar
            if (!form->FindControl(L"edFind")->Visible())
                Command(L"miFind");
        }
        ASSERT_NE(form->FindControl(L"LCD"), nullptr);
        ASSERT_TRUE(form->FindControl(L"tbVol")->Visible());
        SetForegroundWindow(form->Handle());
        Settle(100);
        if (row.buttonSize) {
            const std::wstring picture = root + L"tool_bar.bmp";
            WriteToolBarBitmap(picture, 24 * row.buttonSize, row.buttonSize);
            form->SetToolBarBitmap(picture, false, false);
            ASSERT_EQ(form->ToolBarButtonSize(), row.buttonSize);
            Settle(100);
        }
        if (row.findKey) {
            SetFocus(form->Handle());
            Press('F', scCtrl);
            Settle(100);
            EXPECT_EQ(form->Options().FindVisible, 1);
            EXPECT_FALSE(form->FindControl(L"edFind")->Visible()) << "no room in the mini view";
        }
        // The widest mini window: the buttons, the volume bar and the LCD.
        const RECT window = form->BoundsRect();
        const int frame = (window.right - window.left) - form->ClientRect().right;
        const int widest = frame + form->FindControl(L"sbMidDevT")->BoundsRect().right + 3 +
                           form->FindControl(L"tbVol")->Width() +
                           form->FindControl(L"LcdPanel")->Width();
        const int wanted = row.fromWidest ? widest + row.width : row.width;
        // The sizing loop keeps the pointer where it took the frame, two
        // pixels inside the edge, and holds it within the window's limits.
        // Larger buttons are seen as they come, before any drag.
        if (!row.buttonSize)
            DragRightEdgeTo(form->Handle(), window.left + wanted - 2);
        const RECT now = form->BoundsRect();
        if (row.mini)
            EXPECT_EQ(now.right - now.left, widest) << "the mini window's one width";
        else
            EXPECT_NEAR(now.right - now.left, wanted, 2);
        EXPECT_TRUE(ZrSaveWindowPng(
            form->Handle(),
            (ArtifactsFolder() + L"\\tool_bar_" + std::to_wstring(&row - rows) + L".png").c_str()));
        RECT client = form->ClientRect();
        MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        std::vector<std::pair<std::string, RECT>> shown;
        int seen = 0;
        for (const wchar_t* name : buttons) {
            TWindow* button = form->FindControl(name);
            ASSERT_NE(button, nullptr);
            if (!button->Visible())
                continue;
            const std::string named(name, name + wcslen(name));
            RECT place = {};
            GetWindowRect(button->Handle(), &place);
            shown.push_back({named, place});
            if (row.mini) {
                EXPECT_TRUE(Within(place, client)) << named << " is cut by the window's edge";
            }
            // The part of the button inside the window: each of its corners
            // and its middle are the button's to the mouse.
            RECT inside = {};
            if (!IntersectRect(&inside, &place, &client))
                continue;
            ++seen;
            const POINT points[] = {
                {inside.left, inside.top},
                {inside.right - 1, inside.top},
                {inside.left, inside.bottom - 1},
                {inside.right - 1, inside.bottom - 1},
                {(inside.left + inside.right) / 2, (inside.top + inside.bottom) / 2}};
            // A disabled button leaves the mouse to the tool bar under it.
            HWND owner =
                IsWindowEnabled(button->Handle()) ? button->Handle() : button->Parent()->Handle();
            for (const POINT& at : points) {
                HWND hit = WindowFromPoint(at);
                EXPECT_EQ(hit, owner) << named << " at " << at.x - client.left << ","
                                      << at.y - client.top << " is under " << ClassOf(hit);
            }
        }
        EXPECT_GE(seen, 5);
        for (const wchar_t* name : others) {
            TWindow* control = form->FindControl(name);
            ASSERT_NE(control, nullptr);
            if (!control->Visible())
                continue;
            const std::string named(name, name + wcslen(name));
            RECT place = {};
            GetWindowRect(control->Handle(), &place);
            if (row.mini) {
                EXPECT_TRUE(Within(place, client)) << named << " is cut by the window's edge";
            }
            shown.push_back({named, place});
        }
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE(Overlap(shown[a].second, shown[b].second))
                    << shown[a].first << " and " << shown[b].first << " overlap";
        // Every tab is in sight to be clicked, or the tab row's arrows are.
        HWND arrows = FindWindowExW(pages->Handle(), nullptr, UPDOWN_CLASSW, nullptr);
        RECT arrowsPlace = {};
        if (arrows && IsWindowVisible(arrows))
            GetWindowRect(arrows, &arrowsPlace);
        else
            arrows = nullptr;
        for (int tab = 0; tab < pages->TabCount(); ++tab) {
            SCOPED_TRACE(testing::Message() << "tab " << tab);
            RECT place = {};
            SendMessageW(pages->Handle(), TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(&place));
            MapWindowPoints(pages->Handle(), nullptr, reinterpret_cast<POINT*>(&place), 2);
            if (Within(place, client) && !(arrows && Overlap(place, arrowsPlace))) {
                const POINT middle = {(place.left + place.right) / 2,
                                      (place.top + place.bottom) / 2};
                EXPECT_EQ(WindowFromPoint(middle), pages->Handle());
                continue;
            }
            ASSERT_NE(arrows, nullptr) << "a tab out of sight, and no arrows to bring it";
            EXPECT_TRUE(Within(arrowsPlace, client)) << "the tab row's arrows are cut";
            const POINT middle = {(arrowsPlace.left + arrowsPlace.right) / 2,
                                  (arrowsPlace.top + arrowsPlace.bottom) / 2};
            EXPECT_EQ(WindowFromPoint(middle), arrows);
        }
    }
    // The find bar Ctrl+F asked for comes with the normal window.
    ClickTab(pages, 1);
    ASSERT_EQ(form->Options().IsMinimized, 0);
    EXPECT_TRUE(form->FindControl(L"edFind")->Visible());
}

namespace {

// The column widths a user left, as the settings keep them.
const wchar_t KeptColumnWidths[] = L"150,90,60,50,200";

void KeepStartSettings(int activePage) {
    ZrRegKey key;
    ASSERT_TRUE(key.Open(L"", true));
    key.SetInt(L"ActivePage", activePage);
    key.SetStr(L"ColWidthL", KeptColumnWidths);
    key.Close();
}

std::wstring StoredColumnWidths() {
    ZrRegKey key;
    wchar_t text[260] = {};
    if (key.Open(L"", false))
        key.GetStr(L"ColWidthL", text, sizeof(text));
    return text;
}

}  // namespace

// The play list's and the document's pages are made after the window first
// shows, unless the start shows them: the first click on the tab of each,
// from a start on another page, shows it as a start on it does (the play
// list's rows at the kept widths over its status bar, the song's documents).
TEST_F(MainForm, APageNotShownAtTheStartIsWholeAtItsFirstClick) {
    constexpr int ExplorerPage = 0, ListPage = 1, DocumentPage = 2;
    const struct {
        int startPage;
        int clicked;
    } cases[] = {{DocumentPage, ListPage}, {ListPage, DocumentPage}, {ExplorerPage, ListPage}};
    const std::wstring song = Env(L"ORVAN_APP_FIXTURES") + L"\\tagged\\Tagged Song.mpc";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start page " << c.startPage << ", tab " << c.clicked);
        KeepStartSettings(c.startPage);
        MainWindowPtr form = StartMainWindowPlaying(song);
        ASSERT_TRUE(form);
        form->ProcessCommandLine((L"/np /a \"" + song + L"\"").c_str());
        ASSERT_TRUE(PumpUntil([&] { return form->ListCount() == 1; }, 5000));
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        ASSERT_NE(pages, nullptr);
        ClickTab(pages, c.clicked);
        ASSERT_EQ(pages->ActivePage(), pages->Page(c.clicked));
        if (c.clicked == DocumentPage) {
            ASSERT_NE(form->DocumentMemo(), nullptr);
            EXPECT_TRUE(form->DocumentMemo()->Visible());
            EXPECT_EQ(form->DocumentMemo()->Text().find(L"<<Tagged Song.mpc>>"), 0u);
            continue;
        }
        auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
        auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
        ASSERT_TRUE(view && status);
        EXPECT_TRUE(view->Visible());
        EXPECT_EQ(view->RowCount(), 1);
        const int widths[] = {150, 90, 60, 50, 200};
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(view->ColumnWidth(column), widths[column]) << "column " << column;
        EXPECT_EQ(status->PanelText(0), L"(無題)");
        const RECT page = pages->Page(c.clicked)->ClientRect();
        const RECT bar = status->BoundsRect();
        EXPECT_EQ(bar.bottom, page.bottom);
        EXPECT_EQ(view->BoundsRect().bottom, bar.top);
        // As high as an "A" of the window's font, and 2 more.
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, status->Font()->Handle());
        SIZE letter = {};
        GetTextExtentPoint32W(dc, L"A", 1, &letter);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        EXPECT_EQ(bar.bottom - bar.top, letter.cy + 2);
    }
}

// The play list's status bar after a start on each page, the play list's
// own among them (the page most starts open on, as it is remembered): shown
// under the rows across the whole page with the list's name, play mode,
// times and count, as the start shows it and each time the user comes back
// to the list by its tab from another page.
TEST_F(MainForm, TheListsStatusBarIsThereAfterAStartOnEachPage) {
    constexpr int ExplorerPage = 0, ListPage = 1, DocumentPage = 2;
    const std::wstring songs = folders->root() + L"songs\\";
    for (const wchar_t* name : {L"one.mpc", L"two.mpc"})
        Copy(Env(L"ORVAN_APP_FIXTURES") + L"\\long.mpc", songs, name);
    const std::wstring untitled = L"(\u7121\u984C)";              // (無題)
    const std::wstring sequential = L"\u9023\u7D9A\u518D\u751F";  // 連続再生
    for (int startPage : {ExplorerPage, ListPage, DocumentPage}) {
        SCOPED_TRACE(testing::Message() << "start page " << startPage);
        KeepStartSettings(startPage);
        MainWindowPtr form = StartMainWindow();
        ASSERT_TRUE(form);
        form->ProcessCommandLine(
            (L"/np /a \"" + songs + L"one.mpc\" \"" + songs + L"two.mpc\"").c_str());
        ASSERT_TRUE(PumpUntil([&] { return form->ListCount() == 2; }, 5000));
        auto* pages = dynamic_cast<TPageControl*>(form->FindControl(L"PageCtrl"));
        ASSERT_NE(pages, nullptr);
        ASSERT_EQ(pages->ActivePage(), pages->Page(startPage));
        bool pictured = false;
        for (int tab : {ListPage, ExplorerPage, ListPage, DocumentPage, ListPage}) {
            if (pages->ActivePage() != pages->Page(tab))
                ClickTab(pages, tab);
            ASSERT_EQ(pages->ActivePage(), pages->Page(tab));
            if (tab != ListPage)
                continue;
            TWindow* status = form->FindControl(L"stBar");
            ASSERT_NE(status, nullptr);
            HWND bar = status->Handle();
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(IsWindowVisible(bar));
            // At the page's foot, across it, as high as its text.
            RECT page = {};
            GetClientRect(pages->Page(tab)->Handle(), &page);
            RECT place = {};
            GetWindowRect(bar, &place);
            MapWindowPoints(nullptr, pages->Page(tab)->Handle(), reinterpret_cast<POINT*>(&place),
                            2);
            EXPECT_EQ(place.left, 0);
            EXPECT_EQ(place.right, page.right);
            EXPECT_EQ(place.bottom, page.bottom);
            EXPECT_GT(place.bottom - place.top, 8);
            // Added, not saved, nothing played nor measured yet.
            const std::vector<std::wstring> expected = {untitled,   L"updated",           L"",
                                                        sequential, L"00:00:00/00:00:00", L"0/2"};
            EXPECT_EQ(StatusTexts(bar), expected);
            // The name's panel has the room the others leave.
            RECT name = {};
            SendMessageW(bar, SB_GETRECT, 0, LPARAM(&name));
            EXPECT_GT(name.right - name.left, page.right / 2);
            if (!pictured) {
                Settle(100);
                EXPECT_TRUE(ZrSaveWindowPng(form->Handle(),
                                            (ArtifactsFolder() + L"\\status_bar_start_page_" +
                                             std::to_wstring(startPage) + L".png")
                                                .c_str()));
                pictured = true;
            }
        }
    }
}

// A window closed before the rest of its start (as at the end of the
// session) keeps the column widths of the settings, although its play list
// view was never made.
TEST_F(MainForm, AWindowClosedBeforeItsDeferredStartKeepsTheColumnSettings) {
    KeepStartSettings(2);
    auto* form = new TFrmMIDI();
    form->PrepareClose();
    delete form;
    EXPECT_EQ(StoredColumnWidths(), KeptColumnWidths);
}

// Minimised and brought back while a song plays, by each way a user brings
// the window back: the spectrum of the LCD moves again (its bars light up),
// and the LCD switched off and on again shows it too.
TEST_F(MainFormInput, TheSpectrumMovesAgainAfterAMinimise) {
    // The tall LCD in the display area, its bars in its middle.
    if (form->Options().IsMinimized)
        ClickTab(Pages(), 1);
    if (form->Options().LCDMinimized)
        Command(L"miMini");
    form->SetDisplayHeight(form->DisplayHeights().h[8]);
    TWindow* lcd = form->FindControl(L"LCD");
    ASSERT_NE(lcd, nullptr);
    form->ProcessCommandLine((L"/clear \"" + Fixture(L"long.mpc") + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 10000));
    // The LCD's middle (its bars) as the window shows it, and how many of
    // its pixels are lit.
    auto bars = [&](int* lit) {
        std::vector<uint8_t> band;
        *lit = 0;
        TWindow* shown = form->FindControl(L"LCD");
        TBitmap picture;
        if (!shown || !ZrCaptureWindow(shown->Handle(), &picture))
            return band;
        GdiFlush();
        const int height = picture.Height();
        for (int y = height / 4; y < 3 * height / 4; ++y) {
            const uint8_t* row = picture.ScanLine(y);
            band.insert(band.end(), row, row + 4 * picture.Width());
            for (int x = 0; x < picture.Width(); ++x)
                if (row[4 * x] + row[4 * x + 1] + row[4 * x + 2] > 3 * 160)
                    ++*lit;
        }
        return band;
    };
    // The bars lit and moving: five pictures in a row, each lit and each
    // other than the one before (bars left standing, or falling back once,
    // are not a spectrum that moves).
    auto barsUp = [&] {
        int moving = 0;
        std::vector<uint8_t> last;
        return PumpUntil(
            [&] {
                int lit = 0;
                std::vector<uint8_t> band = bars(&lit);
                moving = lit > 20 && band != last ? moving + 1 : 0;
                last = std::move(band);
                Settle(100);
                return moving >= 5;
            },
            8000);
    };
    ASSERT_TRUE(barsUp()) << "before the minimise";
    TWindow* toolBar = form->FindControl(L"tbPanel");
    ASSERT_NE(toolBar, nullptr);
    const RECT toolBarPlace = toolBar->BoundsRect();
    TWindow* lcdPanel = form->FindControl(L"LcdPanel");
    const RECT lcdPlace = lcdPanel->BoundsRect();
    const struct {
        const char* way;
        bool tray;  // minimised into the tray icon
        std::function<void()> bringBack;
    } ways[] = {
        {"the task bar's button", false,
         [] { SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0); }},
        {"Maximise on the task bar's button", false,
         [] { SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0); }},
        {"the tray icon's double click", true,
         [] { PostMessageW(form->Handle(), ZrMsgTrayIcon, 1, WM_LBUTTONDBLCLK); }},
    };
    for (const auto& way : ways) {
        if (way.tray)
            Command(L"miTaskTray");
        SendMessageW(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(PumpUntil([] { return IsIconic(form->Handle()) != FALSE; }, 5000)) << way.way;
        if (way.tray) {
            ASSERT_TRUE(PumpUntil([] { return !IsWindowVisible(form->Handle()); }, 5000))
                << "hidden in the tray";
        }
        Settle(500);
        way.bringBack();
        ASSERT_TRUE(PumpUntil(
            [] { return !IsIconic(form->Handle()) && IsWindowVisible(form->Handle()); }, 5000))
            << way.way;
        EXPECT_TRUE(barsUp()) << "after " << way.way;
        // The window as it was: the display area with the tall LCD, and the
        // tool bar as high as its buttons (as wide as the window, which may
        // have come back maximised).
        const RECT lcdNow = lcdPanel->BoundsRect(), toolBarNow = toolBar->BoundsRect();
        EXPECT_TRUE(EqualRect(&lcdNow, &lcdPlace)) << way.way;
        EXPECT_EQ(toolBarNow.bottom - toolBarNow.top, toolBarPlace.bottom - toolBarPlace.top)
            << way.way;
        if (way.tray)
            Command(L"miTaskTray");
        ShowWindow(form->Handle(), SW_RESTORE);
    }
    EXPECT_TRUE(
        ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\restored_spectrum.png").c_str()));

    Command(L"miLcd");
    Settle(100);
    Command(L"miLcd");
    EXPECT_TRUE(barsUp()) << "after the LCD came back";
}

// The favourites bar above the explorer's tree: the drive button at its
// left, the favourites button with its picture and caption beside it, the
// close button at its right edge (kept there when the tree is widened by its
// splitter), each with its hint; the drive menu's items show their icons.
TEST_F(MainFormInput, TheFavouritesBarsButtonsPicturesHintsAndPlaces) {
    form->ProcessCommandLine((L"/mx:\"" + Env(L"ORVAN_APP_FIXTURES") + L"\"").c_str());
    ASSERT_TRUE(
        PumpUntil([] { return form->ExplorerTree() && !form->ExplorerTree()->IsBusy(); }, 10000));
    Pages()->SetActivePage(Page(L"tsFolderView"));
    TWindow* bar = form->FindControl(L"FavPanel");
    ASSERT_NE(bar, nullptr);
    if (!bar->Visible())
        Command(L"miFav");
    ASSERT_TRUE(bar->Visible());
    TWindow* drive = bar->FindControl(L"sbDrv");
    TWindow* favourites = bar->FindControl(L"sbFav");
    TWindow* close = bar->FindControl(L"sbFavClose");
    ASSERT_TRUE(drive && favourites && close);
    EXPECT_EQ(drive->BoundsRect().left, 1);
    EXPECT_EQ(favourites->BoundsRect().left, drive->BoundsRect().right + 1);
    EXPECT_EQ(close->BoundsRect().right, bar->ClientRect().right - 2);
    EXPECT_EQ(ZrShownHint(drive->Handle()), L"Drive(Shift+D)");
    EXPECT_EQ(ZrShownHint(favourites->Handle()), L"お気に入り(Shift+F)");
    EXPECT_EQ(ZrShownHint(close->Handle()), L"閉じる");
    // Each button shows a picture: more than the button face inside it.
    for (TWindow* button : {drive, favourites, close}) {
        TBitmap picture;
        ASSERT_TRUE(ZrCaptureWindow(button->Handle(), &picture));
        GdiFlush();
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        int other = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                if (PixelOf(picture.ScanLine(y), x) != face)
                    ++other;
        EXPECT_GT(other, 20) << button->Name();
    }
    EXPECT_TRUE(
        ZrSaveWindowPng(bar->Handle(), (ArtifactsFolder() + L"\\favourites_bar.png").c_str()));

    // The tree widened by its splitter: the close button follows the edge.
    TWindow* splitter = form->FindControl(L"SplitterH");
    ASSERT_NE(splitter, nullptr);
    const int before = bar->ClientRect().right;
    SendMessageW(splitter->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 20));
    SendMessageW(splitter->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(41, 20));
    SendMessageW(splitter->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(41, 20));
    Settle(100);
    ASSERT_EQ(bar->ClientRect().right, before + 40);
    EXPECT_EQ(close->BoundsRect().right, bar->ClientRect().right - 2);

    // The drive button's menu: one item per drive, each with its icon.
    static bool iconsShown = false;
    iconsShown = false;
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HWND menu = FindWindowW(L"#32768", nullptr);
        if (menu && IsWindowVisible(menu)) {
            ZrSaveWindowPng(menu, (ArtifactsFolder() + L"\\drive_menu.png").c_str());
            HMENU items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
            const int count = items ? GetMenuItemCount(items) : 0;
            iconsShown = count > 0;
            for (int n = 0; n < count; ++n) {
                MENUITEMINFOW info = {};
                info.cbSize = sizeof(info);
                info.fMask = MIIM_BITMAP;
                if (!GetMenuItemInfoW(items, n, TRUE, &info) || !info.hbmpItem)
                    iconsShown = false;
            }
        }
        EndMenu();
    });
    Pages()->SetActivePage(Page(L"tsFolderView"));
    PostMessageW(drive->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(drive->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    Settle(100);
    PumpUntil([] { return iconsShown; }, 3000);
    EXPECT_TRUE(iconsShown);
}

// The pointer brought to a point of the screen as the mouse moves it, with
// the buttons' flags given (none: a move alone).
void MouseAt(POINT point, DWORD flags = 0) {
    MouseInputAt(point, flags);
    Settle(50);
}

// The left button pressed at a point of the screen, moved through the
// others and let go at the last, as the mouse gives it: the window under
// the pointer takes it.
void MouseDrag(const std::vector<POINT>& points) {
    MouseAt(points.front(), 0);
    MouseAt(points.front(), MOUSEEVENTF_LEFTDOWN);
    for (size_t n = 1; n < points.size(); ++n)
        MouseAt(points[n], 0);
    MouseAt(points.back(), MOUSEEVENTF_LEFTUP);
}

// The tool bar's hints come up when the pointer, brought from outside the
// window by the mouse, rests on a button of the window just shown, and stay up
// for 3.5 s.
TEST_F(MainFormInput, TheToolBarsHintsComeUpUnderTheMouse) {
    const struct {
        const wchar_t* name;
        const wchar_t* hint;
    } buttons[] = {{L"sbPlay", L"再生(+Ctrl でフェードイン)"},
                   {L"sbOpen", L"開く"},
                   {L"sbMidDevT", L"MIDIデバイス"}};
    SetForegroundWindow(form->Handle());
    Settle(100);
    RECT window = {};
    GetWindowRect(form->Handle(), &window);
    MouseAt({window.right + 40, window.bottom + 40});
    for (const auto& expected : buttons) {
        TSpeedButton* button = form->ToolButton(expected.name);
        ASSERT_NE(button, nullptr) << expected.name;
        RECT place = {};
        GetWindowRect(button->Handle(), &place);
        const POINT on = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        bool shown = false;
        for (int n = 0; n < 3 && !shown; ++n) {
            MouseAt({on.x + n, on.y});
            shown =
                PumpUntil([&] { return HintUnderMouse(button->Handle()) == expected.hint; }, 2000);
        }
        EXPECT_TRUE(shown) << expected.name;
        HWND tip = ZrHintWindowOf(button->Handle());
        ASSERT_NE(tip, nullptr) << expected.name;
        EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 3500) << expected.name;
    }
}

// The volume bar answers the mouse where the user points at it: a click on
// its track below the thumb lowers the volume by a page, a drag of the thumb
// takes it further down, and the caption shows the level each time.
TEST_F(MainFormInput, TheVolumeBarAnswersTheMouse) {
    Command(L"miMax");
    SetForegroundWindow(form->Handle());
    Settle(100);
    HWND bar = form->FindControl(L"tbVol")->Handle();
    ASSERT_TRUE(IsWindowVisible(bar));
    auto thumb = [bar] {
        RECT place = {};
        SendMessageW(bar, TBM_GETTHUMBRECT, 0, LPARAM(&place));
        MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    auto caption = [] {
        wchar_t text[512] = {};
        GetWindowTextW(form->Handle(), text, 512);
        return std::wstring(text);
    };
    RECT place = thumb();
    const int x = (place.left + place.right) / 2;
    EXPECT_EQ(WindowFromPoint({x, (place.top + place.bottom) / 2}), bar)
        << "nothing lies over the bar";
    EXPECT_EQ(TextOf(L"sbVol"), L"100");

    // A page (10) at the press, and more while the button stays down.
    MouseDrag({{x, place.bottom + 6}});
    EXPECT_TRUE(PumpUntil([] { return TextOf(L"sbVol") != L"100"; }, 3000));
    const int clicked = _wtoi(TextOf(L"sbVol").c_str());
    EXPECT_EQ(clicked % 10, 0) << "a click on the track: " << clicked;
    EXPECT_LT(clicked, 100);
    EXPECT_NE(caption().find(L"(Vol=" + std::to_wstring(clicked) + L")"), std::wstring::npos);

    place = thumb();
    const int y = (place.top + place.bottom) / 2;
    MouseDrag({{x, y}, {x, y + 5}, {x, y + 10}});
    const int dragged = _wtoi(TextOf(L"sbVol").c_str());
    EXPECT_LT(dragged, clicked) << "a drag of the thumb";
    EXPECT_NE(caption().find(L"(Vol=" + std::to_wstring(dragged) + L")"), std::wstring::npos);
}

// The volume bar, with the focus on it, steps by 1 with the arrow keys and by
// a page of 10 with PgUp and PgDn (it once stepped 20); where the small LCD
// leaves no room for the level's button, the mouse resting on the bar shows
// the level in its hint (it had none).
TEST_F(MainFormInput, TheVolumeBarStepsByTenAPageAndHintsItsLevel) {
    Command(L"miMax");
    if (!form->Options().LCDMinimized)
        Command(L"miMini");
    SetForegroundWindow(form->Handle());
    Settle(100);
    TWindow* bar = form->FindControl(L"tbVol");
    ASSERT_TRUE(bar && bar->Visible());
    EXPECT_EQ(TextOf(L"sbVol"), L"100");
    const struct {
        WORD key;
        const wchar_t* level;
    } steps[] = {{VK_NEXT, L"90"}, {VK_NEXT, L"80"}, {VK_PRIOR, L"90"}, {VK_DOWN, L"89"}};
    for (const auto& step : steps) {
        SetFocus(bar->Handle());
        Press(step.key, 0);
        Settle(20);
        EXPECT_EQ(TextOf(L"sbVol"), step.level) << step.key;
    }
    // The caption's level goes back to the title after a second, and the
    // bar's hint is on from then.
    Settle(1300);
    RECT window = {};
    GetWindowRect(form->Handle(), &window);
    MouseAt({window.right + 40, window.bottom + 40});
    EXPECT_TRUE(MouseRestShowsHint(bar->Handle(), L"Volume: 89")) << HintUnderMouse(bar->Handle());
    Command(L"miMini");
}

// The mouse wheel moves the volume as the bar's keys do, a notch at a time
// by the system's wheel lines (3) of the bar's step of 1: turned with the
// pointer over the bar (the focus in the play list), with the focus on the
// bar, and over the LCD. It once did nothing anywhere: under Wine the bar
// passes the wheel on.
TEST_F(MainFormInput, TheMouseWheelMovesTheVolume) {
    PlayTwoSongs();  // the LCD shows the song
    Pages()->SetActivePage(Page(L"tsPlayList"));
    Command(L"miMax");
    if (!form->Options().LCDMinimized)
        Command(L"miMini");  // the bar and the LCD side by side in the tool bar
    SetForegroundWindow(form->Handle());
    Settle(100);
    TWindow* bar = form->FindControl(L"tbVol");
    TWindow* lcd = form->FindControl(L"LcdPanel");
    TWindow* list = form->FindControl(L"view");
    ASSERT_TRUE(bar && bar->Visible() && lcd && lcd->Visible() && list);
    auto middleOf = [](TWindow* control) {
        RECT place = {};
        GetWindowRect(control->Handle(), &place);
        return POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    };
    auto wheel = [](int notches) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.mouseData = static_cast<DWORD>(notches * WHEEL_DELTA);
        input.mi.dwFlags = MOUSEEVENTF_WHEEL;
        SendInput(1, &input, sizeof(input));
        Settle(100);
    };
    const struct {
        const char* what;
        TWindow* over;     // where the pointer is
        TWindow* focused;  // the control with the focus
        int notches;       // away from the user: up
        const wchar_t* level;
    } turns[] = {
        {"over the bar, down two notches", bar, list, -2, L"94"},
        {"over the bar, up one notch", bar, list, 1, L"97"},
        {"on the focused bar, down one notch", bar, bar, -1, L"94"},
        {"over the LCD, down three notches", lcd, list, -3, L"85"},
        {"over the LCD, up five notches", lcd, list, 5, L"100"},
    };
    for (const auto& turn : turns) {
        MouseAt(middleOf(turn.over));
        SetFocus(turn.focused->Handle());
        wheel(turn.notches);
        EXPECT_EQ(TextOf(L"sbVol"), turn.level) << turn.what;
    }
    // The wheel over the list still scrolls the list, not the volume.
    MouseAt(middleOf(list));
    SetFocus(list->Handle());
    wheel(-1);
    EXPECT_EQ(TextOf(L"sbVol"), L"100");
    Command(L"miMini");
}

// The favourites button's menu, asked for by a click after the pointer
// rested on the button long enough for its hint: the hint goes with the
// click and covers none of the menu; the menu's last item opens the
// favourites window, whose panel shows its whole text.
TEST_F(MainFormInput, TheFavouritesMenuAndWindowShowTheirWholeTexts) {
    form->ProcessCommandLine((L"/mx:\"" + Env(L"ORVAN_APP_FIXTURES") + L"\"").c_str());
    ASSERT_TRUE(
        PumpUntil([] { return form->ExplorerTree() && !form->ExplorerTree()->IsBusy(); }, 10000));
    Pages()->SetActivePage(Page(L"tsFolderView"));
    TWindow* bar = form->FindControl(L"FavPanel");
    ASSERT_NE(bar, nullptr);
    if (!bar->Visible())
        Command(L"miFav");
    // A favourite, so that the menu has an item above its separator.
    Command(L"piAddFav");
    Settle(200);
    if (HWND window = FindWindowW(L"TFrmFav", nullptr))
        ShowWindow(window, SW_HIDE);
    SetForegroundWindow(form->Handle());
    Settle(100);
    TWindow* favourites = bar->FindControl(L"sbFav");
    ASSERT_NE(favourites, nullptr);
    RECT button = {};
    GetWindowRect(favourites->Handle(), &button);
    const POINT on = {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    struct Way {
        const char* what;
        bool rest;    // the pointer rests on the button until its hint is up
        bool openIt;  // the menu's last item chosen by its key
    };
    const Way ways[] = {{"a click at once (the hint's delay ends under the menu)", false, false},
                        {"a click after the hint came up", true, true}};
    static RECT menuPlace = {}, firstItem = {}, tipPlace = {};
    static bool tipShown = false, openIt = false;
    static HWND hint = nullptr;
    for (const Way& way : ways) {
        // The pointer comes from outside the button, as a hand brings it.
        MouseAt({button.right + 60, button.bottom + 60});
        MouseAt({on.x - 2, on.y});
        hint = ZrHintWindowOf(favourites->Handle());
        ASSERT_NE(hint, nullptr);
        if (way.rest) {
            for (int n = 0; n < 3 && !IsWindowVisible(hint); ++n) {
                MouseAt({on.x + n, on.y});
                PumpUntil([] { return IsWindowVisible(hint) != FALSE; }, 1500);
            }
            ASSERT_TRUE(IsWindowVisible(hint)) << way.what << ": the hint came up";
        }
        menuPlace = firstItem = tipPlace = {};
        tipShown = false;
        openIt = way.openIt;
        // Looked at after the hint's delay has run out.
        SetTimer(nullptr, 0, 1500, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu)) {
                GetWindowRect(menu, &menuPlace);
                HMENU items = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
                GetMenuItemRect(nullptr, items, 0, &firstItem);
                tipShown = IsWindowVisible(hint) != FALSE;
                if (tipShown)
                    GetWindowRect(hint, &tipPlace);
                RECT area = menuPlace;
                area.top -= 40;
                area.right += 80;
                TBitmap picture;
                if (ZrCaptureScreen(area, &picture))
                    ZrSaveBitmapPng(
                        picture, (ArtifactsFolder() + (openIt ? L"\\favourites_menu.png"
                                                              : L"\\favourites_menu_at_once.png"))
                                     .c_str());
                if (openIt) {
                    INPUT key[2] = {};
                    key[0].type = key[1].type = INPUT_KEYBOARD;
                    key[0].ki.wVk = key[1].ki.wVk = 'O';
                    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
                    SendInput(2, key, sizeof(INPUT));
                    return;
                }
            }
            EndMenu();
        });
        MouseDrag({on});
        PumpUntil([] { return menuPlace.right > 0; }, 3000);
        ASSERT_GT(menuPlace.right, 0) << way.what << ": the menu came up";
        RECT covered = {};
        EXPECT_FALSE(tipShown && IntersectRect(&covered, &tipPlace, &firstItem))
            << way.what << ": the hint lies over the menu's first item";
        // The next click on the button is no click that closed its menu.
        Settle(600);
    }

    // "お気に入りの整理(&O)..." chosen by its key: the favourites window.
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            window = FindWindowW(L"TFrmFav", nullptr);
            return window && IsWindowVisible(window);
        },
        3000));
    HWND panel = FindWindowExW(window, nullptr, nullptr, nullptr);
    wchar_t text[256] = {};
    for (; panel; panel = FindWindowExW(window, panel, nullptr, nullptr)) {
        GetWindowTextW(panel, text, 256);
        if (wcsncmp(text, L"Media ", 6) == 0)
            break;
    }
    ASSERT_NE(panel, nullptr);
    // The text as drawn: its first and last columns of ink lie inside the
    // panel, off its edges.
    TBitmap picture;
    ASSERT_TRUE(ZrCaptureWindow(panel, &picture));
    GdiFlush();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    int first = picture.Width(), last = -1;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            if (PixelOf(picture.ScanLine(y), x) != face) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    ASSERT_GE(last, 0) << "the text is drawn";
    EXPECT_GT(first, 1) << "the text's start is shown";
    EXPECT_LT(last, picture.Width() - 2) << "the text's end is shown";
    EXPECT_TRUE(ZrSaveWindowPng(window, (ArtifactsFolder() + L"\\favourites_window.png").c_str()));
    // The names' column shows its caption whole, where a list that began
    // without names once cut it to "...": the ink of the header's first item
    // is as wide as the caption written in the header's font.
    HWND names = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(names, nullptr);
    HWND header = ListView_GetHeader(names);
    RECT item = {};
    ASSERT_TRUE(Header_GetItemRect(header, 0, &item));
    TBitmap heading;
    ASSERT_TRUE(ZrCaptureWindow(header, &heading));
    GdiFlush();
    int inkFirst = item.right, inkLast = -1;
    for (int y = item.top + 2; y < item.bottom - 2; ++y) {
        const COLORREF back = PixelOf(heading.ScanLine(y), item.left + 2);
        for (int x = item.left + 3; x < item.right - 3; ++x) {
            const COLORREF shown = PixelOf(heading.ScanLine(y), x);
            if (std::abs(GetRValue(shown) - GetRValue(back)) +
                    std::abs(GetGValue(shown) - GetGValue(back)) +
                    std::abs(GetBValue(shown) - GetBValue(back)) >
                120) {
                inkFirst = std::min(inkFirst, x);
                inkLast = std::max(inkLast, x);
            }
        }
    }
    HDC dc = GetDC(header);
    HGDIOBJ kept = SelectObject(dc, HFONT(SendMessageW(header, WM_GETFONT, 0, 0)));
    SIZE caption = {};
    GetTextExtentPoint32W(dc, L"名前", 2, &caption);
    SelectObject(dc, kept);
    ReleaseDC(header, dc);
    EXPECT_GE(inkLast - inkFirst + 1, caption.cx - 4) << "the names' caption is cut";
    // Escape, pressed in the window the menu opened, closes it.
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == window; }, 3000));
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = VK_ESCAPE;
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(window); }, 3000))
        << "Escape left the favourites window open";
    ShowWindow(window, SW_HIDE);
}

// The window is dragged by its panels, the position label, the pages' tabs,
// the info panel's labels and the LCD: the left button held down there moves
// the window with the mouse as its caption would; the right button does not.
TEST_F(MainFormInput, TheWindowIsDraggedByItsPanelsAndTheLcd) {
    ShowWindow(form->Handle(), SW_RESTORE);
    Settle(100);
    BYTE keys[256] = {};
    struct Case {
        const wchar_t* control;
        bool left;
    } cases[] = {{L"tbPanel", true}, {L"lbCurPos", true}, {L"LCD", true},
                 {L"lbName0", true}, {L"PageCtrl", true}, {L"tbPanel", false}};
    for (const Case& c : cases) {
        TWindow* area = form->FindControl(c.control);
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(area->Visible()) << c.control;
        const RECT before = form->BoundsRect();
        RECT place = {};
        GetWindowRect(area->Handle(), &place);
        const POINT from = {place.left + 3, place.top + 3};
        const POINT to = {from.x + 30, from.y + 20};
        GetKeyboardState(keys);
        keys[VK_LBUTTON] = c.left ? 0x80 : 0;
        keys[VK_RBUTTON] = c.left ? 0 : 0x80;
        SetKeyboardState(keys);
        MenuWatch menu;  // a right click's menu is closed again
        if (!c.left)
            menu.Arm();
        SetCursorPos(from.x, from.y);
        PostMessageW(area->Handle(), c.left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN,
                     c.left ? MK_LBUTTON : MK_RBUTTON, MAKELPARAM(3, 3));
        // What the mouse does next waits in the queue for the move to take.
        SetCursorPos(to.x, to.y);
        PostMessageW(area->Handle(), WM_MOUSEMOVE, c.left ? MK_LBUTTON : MK_RBUTTON,
                     MAKELPARAM(33, 23));
        keys[VK_LBUTTON] = 0;
        keys[VK_RBUTTON] = 0;
        PostMessageW(area->Handle(), c.left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELPARAM(33, 23));
        Settle(200);
        SetKeyboardState(keys);
        if (!c.left)
            Settle(400);
        MenuWatch::current = nullptr;
        const RECT after = form->BoundsRect();
        if (c.left) {
            EXPECT_EQ(after.left - before.left, 30) << c.control;
            EXPECT_EQ(after.top - before.top, 20) << c.control;
        } else {
            EXPECT_EQ(after.left, before.left) << c.control;
        }
    }
}

namespace {

// The clipboard's text; empty when it holds none.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

}  // namespace

// The panels' pop-up menus, opened by a right click on the panel or Shift+F10
// with the focus on it: the info panel shows its copy menu with the song's
// rows, the tool bar and the LCD the View menu. An item chosen in it (the
// keys queued behind the input, as a user's come) acts: the first row's text
// is copied, the volume bar is hidden or shown.
TEST_F(MainFormInput, RightClicksAndShiftF10OnThePanelsShowTheirMenus) {
    form->ProcessCommandLine((L"/clear \"" + Fixture(L"tagged\\Tagged Song.mpc") + L"\"").c_str());
    ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 10000));
    Command(L"miPause");  // the song of 2 s stays shown
    if (form->DisplayHeights().h[form->Options().LCDHeightIndex] == 0)
        form->SetDisplayHeight(form->DisplayHeights().h[8]);
    Settle(100);
    TWindow* volumeBar = form->FindControl(L"tbVol");
    ASSERT_NE(volumeBar, nullptr);
    const bool volumeAtStart = volumeBar->Visible();
    bool volumeShown = false;
    enum Input {
        RightClick,
        ShiftF10
    };
    const struct {
        const wchar_t* control;
        Input input;
        const wchar_t* menu;
        const wchar_t* picture;
        std::vector<WORD> choice;  // the keys that choose an item; none: the menu is closed
        std::function<bool()> acted;
    } rows[] = {
        {L"lbValue1",
         RightClick,
         L"miCopy",
         L"\\info_panel_menu.png",
         {VK_DOWN, VK_RETURN},
         [] { return ClipboardText() == form->InfoRowText(0); }},
        {L"ScrollBox",
         ShiftF10,
         L"miCopy",
         nullptr,
         {VK_DOWN, VK_RETURN},
         [] { return ClipboardText() == form->InfoRowText(0); }},
        {L"pb1", RightClick, L"miCopy", nullptr, {}, nullptr},
        {L"tbPanel", RightClick, L"mnView", L"\\tool_bar_menu.png", {}, nullptr},
        {L"LCD",
         RightClick,
         L"mnView",
         nullptr,
         {'V'},
         [&] { return volumeBar->Visible() != volumeShown; }},
        {L"LCD",
         ShiftF10,
         L"mnView",
         nullptr,
         {'V'},
         [&] { return volumeBar->Visible() != volumeShown; }},
    };
    for (const auto& row : rows) {
        const std::string what = testing::PrintToString(std::wstring(row.control)) +
                                 (row.input == RightClick ? " right click" : " Shift+F10");
        TWindow* area = form->FindControl(row.control);
        ASSERT_NE(area, nullptr) << what;
        SetForegroundWindow(form->Handle());
        auto input = [&] {
            if (row.input == ShiftF10) {
                PostMenuKey(area->Handle(), MenuKey::ShiftF10);
                return;
            }
            RECT place = {};
            GetWindowRect(area->Handle(), &place);
            SetCursorPos(place.left + 4, place.top + 4);
            PostRightClick(area->Handle(), 4, 4);
        };
        auto letShiftGo = [] {
            BYTE keys[256] = {};
            GetKeyboardState(keys);
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
        };
        // The menu the user sees, closed again.
        MenuWatch menu;
        menu.picture = row.picture ? row.picture : L"";
        menu.Arm();
        input();
        Settle(100);
        PumpUntil([&] { return menu.shown; }, 3000);
        MenuWatch::current = nullptr;
        letShiftGo();
        EXPECT_TRUE(menu.shown) << what;
        EXPECT_EQ(menu.menu, form->FindMenuItem(row.menu)->Handle()) << what;
        if (row.input == ShiftF10) {
            // Asked from the keyboard, it opens at the panel's corner.
            RECT panel = {};
            GetWindowRect(area->Handle(), &panel);
            const POINT corner = {menu.place.left, menu.place.top};
            EXPECT_TRUE(PtInRect(&panel, corner)) << what << " at " << corner.x << "," << corner.y;
        }
        if (row.choice.empty())
            continue;
        // Again, an item chosen in it.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
        volumeShown = volumeBar->Visible();
        input();
        for (WORD key : row.choice)
            PostMessageW(area->Handle(), WM_KEYDOWN, key, 0);
        EXPECT_TRUE(PumpUntil(row.acted, 5000)) << what;
        letShiftGo();
        Settle(100);
    }
    // The copy menu holds the song's title among its rows.
    TMenuItem* copy = form->FindMenuItem(L"miCopy");
    bool title = false;
    for (size_t n = 0; n < copy->Count(); ++n)
        title = title || (copy->Items(n)->Visible() && copy->Items(n)->Caption() == L"Tagged Song");
    EXPECT_TRUE(title);
    EXPECT_EQ(volumeBar->Visible(), volumeAtStart) << "back by the second choice";
}

// With the send-to program's icon chosen for the explorer button, the button
// shows the icon of whatever program is first among the send-to programs,
// and the tool bar's own picture when that program's icon cannot be read.
TEST_F(MainFormInput, TheExplorerButtonShowsTheFirstSendToProgramsIcon) {
    const ZrSendToProgram saved = form->GetSendToProgram(0);
    const std::wstring savedBitmap = form->Options().ToolBar;
    const bool savedVolume = form->Options().UseVolCtrl != 0;
    form->SetToolBarBitmap(savedBitmap, true, savedVolume);
    TWindow* button = form->FindControl(L"sbExpl");
    ASSERT_NE(button, nullptr);
    auto picture = [&] {
        button->Repaint();
        TBitmap shown;
        std::vector<uint8_t> pixels;
        if (!ZrCaptureWindow(button->Handle(), &shown))
            return pixels;
        GdiFlush();
        for (int y = 0; y < shown.Height(); ++y)
            pixels.insert(pixels.end(), shown.ScanLine(y), shown.ScanLine(y) + 4 * shown.Width());
        return pixels;
    };
    wchar_t windows[MAX_PATH] = L"";
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring notepad = std::wstring(windows) + L"\\notepad.exe";
    ASSERT_TRUE(ZrFileExists(notepad.c_str()));
    form->SetSendToProgram(0, L"", L"C:\\nowhere\\none.exe", L"%1", L"");
    const std::vector<uint8_t> ownPicture = picture();
    form->SetSendToProgram(0, L"", notepad.c_str(), L"%1", L"");
    const std::vector<uint8_t> notepadIcon = picture();
    EXPECT_EQ(ZrShownHint(button->Handle()), L"notepad");
    form->SetSendToProgram(0, L"", L"C:\\nowhere\\other.exe", L"%1", L"");
    const std::vector<uint8_t> ownAgain = picture();
    form->SetSendToProgram(0, saved.name.c_str(), saved.path.c_str(), saved.fileCommand.c_str(),
                           saved.folderCommand.c_str());
    const std::vector<uint8_t> explorerIcon = picture();
    ASSERT_FALSE(ownPicture.empty());
    EXPECT_NE(notepadIcon, ownPicture);
    EXPECT_EQ(ownAgain, ownPicture);
    EXPECT_NE(explorerIcon, ownPicture);
    EXPECT_EQ(ZrShownHint(button->Handle()), saved.name);
    form->SetToolBarBitmap(savedBitmap, false, savedVolume);
}

namespace {

// The main window whose caption is watched, and what a right click on the
// explorer's list opened while the caption said "Loading...".
HWND loadingForm = nullptr;
HWND rightClicked = nullptr;
bool clickedWhileLoading = false;
std::vector<std::wstring> menuWhileLoading;

LRESULT CALLBACK WatchLoadingCaption(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_SETTEXT && call->hwnd == loadingForm &&
        !clickedWhileLoading && call->lParam &&
        std::wstring(reinterpret_cast<const wchar_t*>(call->lParam)) == L"Loading...") {
        clickedWhileLoading = true;
        menuWhileLoading = MenuOpenedBy([] { PostRightClick(rightClicked, 10, 10); }, 1500);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// While a song opens, a right click on the explorer's list opens no menu (its
// items would act in the middle of the open); after the open it does.
TEST_F(MainFormInput, TheExplorersMenuWaitsWhileASongOpens) {
    form->ProcessCommandLine((L"/mx:\"" + Env(L"ORVAN_APP_FIXTURES") + L"\"").c_str());
    ASSERT_TRUE(PumpUntil(
        [] {
            return form->ExplorerTree() && !form->ExplorerTree()->IsBusy() &&
                   form->ExplorerList() && form->ExplorerList()->ItemCount() > 0;
        },
        10000));
    Pages()->SetActivePage(Page(L"tsFolderView"));
    SetForegroundWindow(form->Handle());
    loadingForm = form->Handle();
    rightClicked = form->ExplorerList()->Handle();
    clickedWhileLoading = false;
    menuWhileLoading.clear();
    HHOOK hook =
        SetWindowsHookExW(WH_CALLWNDPROC, WatchLoadingCaption, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    form->ProcessCommandLine((L"/clear \"" + Fixture(L"long.mpc") + L"\"").c_str());
    UnhookWindowsHookEx(hook);
    ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 10000));
    EXPECT_TRUE(clickedWhileLoading);
    EXPECT_TRUE(menuWhileLoading.empty()) << menuWhileLoading.size();
    EXPECT_FALSE(MenuOpenedByRightClick(rightClicked, 10, 10).empty()) << "after the open";
}

namespace {

// What the screen shows in a rectangle (screen coordinates).
std::vector<COLORREF> ScreenPixels(const RECT& area) {
    TBitmap picture;
    std::vector<COLORREF> pixels;
    if (ZrCaptureScreen(area, &picture))
        for (int y = 0; y < picture.Height(); y += 2)
            for (int x = 0; x < picture.Width(); x += 2)
                pixels.push_back(PixelOf(picture.ScanLine(y), x));
    return pixels;
}

}  // namespace

// OK in the settings dialog, clicked with the mouse: the main window is never
// seen half drawn. Applying the settings wiped its tabs as it re-fonted and
// moved the window's controls one by one, and they stayed wiped until the
// dialog's many controls were taken down after the close (about a second in
// all); now the screen keeps the window as it was while the settings are
// applied, and the window is whole as soon as the dialog goes.
TEST_F(MainFormInput, TheWindowIsNeverHalfDrawnWhenTheSettingsDialogsOkIsClicked) {
    PlayTwoSongs();
    Pages()->SetActivePage(Page(L"tsPlayList"));
    Settle(300);
    TPageControl* pages = Pages();
    TWindow* status = form->FindControl(L"stBar");
    TWindow* list = form->FindControl(L"view");
    ASSERT_TRUE(pages && status && list);
    RECT tabs = {};
    SendMessageW(pages->Handle(), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tabs));
    RECT last = {};
    SendMessageW(pages->Handle(), TCM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&last));
    tabs.right = last.right;

    // ツール > 環境設定, then the mouse on OK.
    SetForegroundWindow(form->Handle());
    ASSERT_TRUE(ChooseFromMenuBar(form->Handle(), 'T', {{'C'}}));
    TCfgDlg* dialog = TCfgDlg::Current();
    ASSERT_NE(dialog, nullptr);
    Settle(300);
    RECT ok = {};
    GetWindowRect(dialog->FindControl(L"btnOK")->Handle(), &ok);
    INPUT click[3] = {};
    for (INPUT& input : click) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv((ok.left + ok.right) / 2, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv((ok.top + ok.bottom) / 2, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    click[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    click[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    // While the settings are applied, what the screen shows at the tabs
    // after each change of a control's font or place.
    static std::vector<std::vector<COLORREF>> seen;
    static RECT onScreen;
    seen.clear();
    onScreen = tabs;
    MapWindowPoints(pages->Handle(), nullptr, reinterpret_cast<POINT*>(&onScreen), 2);
    HHOOK hook = SetWindowsHookExW(
        WH_CALLWNDPROCRET,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            const auto* sent = reinterpret_cast<CWPRETSTRUCT*>(lParam);
            if (code == HC_ACTION && TCfgDlg::Current() &&
                (sent->message == WM_SETFONT || sent->message == WM_WINDOWPOSCHANGED))
                seen.push_back(ScreenPixels(onScreen));
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    SendInput(3, click, sizeof(INPUT));
    // The click's own messages, one at a time up to the dialog's close: the
    // teardown it leaves for later has not run yet.
    MSG waiting = {};
    for (const DWORD start = GetTickCount();
         TCfgDlg::Current() && GetTickCount() - start < 10000;) {
        if (PeekMessageW(&waiting, nullptr, 0, 0, PM_NOREMOVE))
            Application.HandleMessage();
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    UnhookWindowsHookEx(hook);
    ASSERT_EQ(TCfgDlg::Current(), nullptr) << "the click closed the dialog";
    for (TWindow* part : {static_cast<TWindow*>(form), static_cast<TWindow*>(pages), status, list})
        EXPECT_FALSE(GetUpdateRect(part->Handle(), nullptr, FALSE)) << part->Name() << " is drawn";
    const std::vector<COLORREF> shown = ScreenPixels(onScreen);
    EXPECT_FALSE(seen.empty());
    for (size_t n = 0; n < seen.size(); ++n)
        EXPECT_TRUE(seen[n] == shown) << "the tabs were wiped at change " << n;
    Settle(500);
    EXPECT_TRUE(
        ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\settings_ok.png").c_str()));
}

// With the play list focused, a letter with Ctrl held jumps to the next title
// that begins with it, as the letter alone does; the window's own Ctrl
// shortcuts are still taken first (Ctrl+F opens the find bar, and the row of
// "First Song" is not chosen).
TEST_F(MainFormInput, ALetterWithCtrlJumpsInThePlayListAsWithout) {
    form->ProcessCommandLine((L"/clear /np \"" + Fixture(L"s1.mpc") + L"\" \"" +
                              Fixture(L"s2.mpc") + L"\" \"" + Fixture(L"s3.mpc") + L"\" \"" +
                              Fixture(L"long.mpc") + L"\"")
                                 .c_str());
    ASSERT_EQ(form->ListCount(), 4);
    Pages()->SetActivePage(Page(L"tsPlayList"));
    auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    ASSERT_NE(view, nullptr);
    // The titles as the rows show them: "First Song", "Second Song", "Third
    // Song", "Long Song".
    ASSERT_TRUE(PumpUntil(
        [&] {
            wchar_t text[64] = {};
            ListView_GetItemText(view->Handle(), 3, 0, text, 64);
            return std::wstring(text) == L"Long Song";
        },
        10000));
    SetForegroundWindow(form->Handle());
    view->SetFocus();
    view->SelectOnly(0);
    const struct {
        WORD key;
        TShortCut modifiers;
        std::vector<int> selection;
    } rows[] = {
        {'T', scCtrl, {2}},
        {'L', scCtrl, {3}},
        {'S', 0, {1}},
        {'T', scCtrl, {2}},
    };
    for (const auto& row : rows) {
        Press(row.key, row.modifiers);
        EXPECT_EQ(view->Selection(), row.selection) << char(row.key) << " " << row.modifiers;
    }
    auto* find = dynamic_cast<TEdit*>(form->FindControl(L"edFind"));
    ASSERT_NE(find, nullptr);
    if (find->Visible())
        Command(L"miFind");
    view->SetFocus();
    Press('F', scCtrl);
    EXPECT_TRUE(find->Visible()) << "Ctrl+F opens the find bar";
    EXPECT_EQ(view->Selection(), std::vector<int>{2});
}

namespace {

// A click of the mouse on a page's tab, as the user gives it.
void MouseClickTab(TPageControl* pages, int index) {
    RECT tab = {};
    SendMessageW(pages->Handle(), TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&tab));
    MapWindowPoints(pages->Handle(), nullptr, reinterpret_cast<POINT*>(&tab), 2);
    const POINT at = {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    MouseAt(at);
    // Pressed and let go at once: the press on the tabs starts the system's
    // loop that drags the window, which the release ends.
    INPUT click[2] = {};
    for (INPUT& input : click) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(2, click, sizeof(INPUT));
    Settle(300);
}

// A key pressed and let go on the keyboard, with the modifiers held around
// it: the window the system gives the keyboard to takes it.
void KeyboardPress(WORD key, std::vector<WORD> modifiers = {}) {
    std::vector<INPUT> keys;
    auto add = [&](WORD virtualKey, DWORD flags) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = virtualKey;
        input.ki.dwFlags = flags;
        keys.push_back(input);
    };
    for (WORD held : modifiers)
        add(held, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    for (auto held = modifiers.rbegin(); held != modifiers.rend(); ++held)
        add(*held, KEYEVENTF_KEYUP);
    // One at a time, as fingers give them.
    for (INPUT& input : keys) {
        SendInput(1, &input, sizeof(INPUT));
        Settle(30);
    }
    Settle(200);
}

}  // namespace

// The mini view entered and left by the mouse on the tabs of a large window
// with the find bar on, a long song playing: the window's keys act at once
// in the mini view and on every page it is left for, without a click first
// (the window kept neither the keyboard nor the focus after the switch, and
// Ctrl+E let the song play on until a click in the list); the page shown
// has the focus. The mini view shows the volume bar and the small LCD side
// by side at the tool bar's right end, neither over the other nor over a
// button, and the find bar only once the view is left.
TEST_F(MainFormInput, TheWindowsKeysActAtOnceInAndAfterTheMiniView) {
    Pages()->SetActivePage(Page(L"tsPlayList"));
    SetWindowPos(form->Handle(), nullptr, 40, 20, 900, 720, SWP_NOZORDER);
    if (!form->FindControl(L"edFind")->Visible())
        Command(L"miFind");
    PlayTwoSongs();
    TPageControl* pages = Pages();
    auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    ASSERT_TRUE(pages && view);
    // The focus where the user left it: in the list, the window in front.
    SetForegroundWindow(form->Handle());
    view->SetFocus();
    Settle(100);
    struct Row {
        const char* what;
        int tab;
        std::function<HWND()> focus;  // the control that has the focus then
    };
    auto explorerList = [] {
        TZrFileView* list = form->ExplorerList();
        return list ? list->Handle() : nullptr;
    };
    auto memo = [] { return form->DocumentMemo() ? form->DocumentMemo()->Handle() : nullptr; };
    const Row rows[] = {
        {"the mini view", 3, [pages] { return pages->Handle(); }},
        {"the play list left for", 1, [view] { return view->Handle(); }},
        {"the mini view again", 3, [pages] { return pages->Handle(); }},
        {"the explorer left for", 0, explorerList},
        {"the mini view once more", 3, [pages] { return pages->Handle(); }},
        {"the documents left for", 2, memo},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MouseClickTab(pages, row.tab);
        const bool mini = row.tab == 3;
        ASSERT_EQ(form->Options().IsMinimized, mini ? 1 : 0);
        if (row.tab == 0)
            PumpUntil([] { return form->ExplorerTree() && !form->ExplorerTree()->IsBusy(); },
                      10000);
        EXPECT_EQ(GetForegroundWindow(), form->Handle());
        EXPECT_EQ(GetFocus(), row.focus()) << "the page shown has the focus";
        ASSERT_EQ(form->PlayState(), 1);
        KeyboardPress('E', {VK_CONTROL});
        EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 3; }, 3000)) << "Ctrl+E stops";
        KeyboardPress('P', {VK_CONTROL});
        EXPECT_TRUE(PumpUntil([] { return form->PlayState() == 1; }, 5000)) << "Ctrl+P plays";
        TWindow* find = form->FindControl(L"edFind");
        EXPECT_EQ(find->Visible(), !mini) << "the find bar outside the mini view";
        // The volume bar's thumb is whole inside the bar (in the mini view's
        // narrow bar it was cut at the LCD's edge).
        HWND volumeBar = form->FindControl(L"tbVol")->Handle();
        RECT thumb = {}, bar = {};
        SendMessageW(volumeBar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        GetClientRect(volumeBar, &bar);
        EXPECT_TRUE(Within(thumb, bar)) << "thumb " << thumb.left << ".." << thumb.right
                                        << " in a bar " << bar.right << " wide";
        if (!mini)
            continue;
        EXPECT_TRUE(
            ZrSaveWindowPng(form->Handle(), (ArtifactsFolder() + L"\\mini_view_keys.png").c_str()));
        RECT client = form->ClientRect();
        MapWindowPoints(form->Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        RECT volume = {}, lcd = {}, last = {};
        GetWindowRect(form->FindControl(L"tbVol")->Handle(), &volume);
        GetWindowRect(form->FindControl(L"LcdPanel")->Handle(), &lcd);
        GetWindowRect(form->FindControl(L"sbMidDevT")->Handle(), &last);
        EXPECT_TRUE(form->FindControl(L"tbVol")->Visible());
        EXPECT_TRUE(Within(volume, client) && Within(lcd, client));
        EXPECT_FALSE(Overlap(volume, lcd)) << "the volume bar lies under the LCD";
        EXPECT_LE(last.right, volume.left) << "the volume bar lies over the buttons";
        // The volume bar is the one under the mouse at its middle.
        const POINT middle = {(volume.left + volume.right) / 2, (volume.top + volume.bottom) / 2};
        EXPECT_EQ(WindowFromPoint(middle), form->FindControl(L"tbVol")->Handle());
    }
}

// Alt+F, typed on the keyboard, drops the File menu wherever the focus is
// but in the play list, whose pop-up menu has Alt+F for the first send-to
// program: there the program is run on the selected song, and the menu bar
// is left alone.
TEST_F(MainFormInput, AltFDropsTheFileMenuOutsideThePlayList) {
    Pages()->SetActivePage(Page(L"tsPlayList"));
    PlayTwoSongs();
    auto* view = dynamic_cast<TZrPlayListView*>(form->FindControl(L"view"));
    ASSERT_NE(view, nullptr);
    static std::vector<std::wstring> programsRun;
    auto savedShell = zrShellExecute;
    zrShellExecute = [](HWND, const wchar_t*, const wchar_t* file, const wchar_t* parameters,
                        const wchar_t*, int) {
        programsRun.push_back(std::wstring(file ? file : L"") + L" " +
                              (parameters ? parameters : L""));
        return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));
    };
    // What the keys left up: a menu dropped down, or the bar lit alone.
    static HMENU dropped = nullptr;
    static bool barLit = false;
    const HMENU fileMenu = form->FindMenuItem(L"mnFile")->Handle();
    const struct Row {
        const char* what;
        std::function<HWND()> focus;
        bool fileMenuDrops;
    } rows[] = {
        {"the page control", [] { return Pages()->Handle(); }, true},
        {"the info panel", [] { return form->FindControl(L"ScrollBox")->Handle(); }, true},
        {"the find box", [] { return form->FindControl(L"edFind")->Handle(); }, true},
        {"the play list", [view] { return view->Handle(); }, false},
    };
    if (!form->FindControl(L"edFind")->Visible())
        Command(L"miFind");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        view->SelectOnly(1);
        programsRun.clear();
        dropped = nullptr;
        barLit = false;
        SetForegroundWindow(form->Handle());
        SetFocus(row.focus());
        Settle(100);
        ASSERT_EQ(GetFocus(), row.focus());
        SetTimer(nullptr, 0, 600, [](HWND, UINT, UINT_PTR id, DWORD) {
            KillTimer(nullptr, id);
            HWND menu = FindWindowW(L"#32768", nullptr);
            if (menu && IsWindowVisible(menu))
                dropped = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
            // The bar's first title lit: the bar took the keyboard.
            MENUITEMINFOW title = {};
            title.cbSize = sizeof(title);
            title.fMask = MIIM_STATE;
            GetMenuItemInfoW(GetMenu(form->Handle()), 0, TRUE, &title);
            barLit = (title.fState & MFS_HILITE) != 0;
            EndMenu();
        });
        KeyboardPress('F', {VK_MENU});
        Settle(800);
        if (row.fileMenuDrops) {
            EXPECT_EQ(dropped, fileMenu) << "the File menu dropped down";
            EXPECT_TRUE(programsRun.empty());
        } else {
            EXPECT_EQ(dropped, nullptr);
            EXPECT_FALSE(barLit) << "the menu bar is left alone";
            ASSERT_EQ(programsRun.size(), 1u) << "the first send-to program ran";
            EXPECT_NE(programsRun[0].find(SecondSong()), std::wstring::npos)
                << "on the selected song";
        }
    }
    zrShellExecute = savedShell;
}

namespace {

// The songs heard while a menu is up, noted by a timer of the thread (the
// menu's own loop runs it).
std::vector<std::wstring> songsHeard;
void CALLBACK NoteSongHeard(HWND, UINT, UINT_PTR, DWORD);
TFrmMIDI* heardOn = nullptr;
// When not 0, the tick at which a menu still up is closed (then 0 again).
std::atomic<DWORD> menuEndAt{0};
bool menuWasLeftUp = false;
void CALLBACK NoteSongHeard(HWND, UINT, UINT_PTR, DWORD) {
    const std::wstring now = heardOn ? heardOn->CurrentItem() : L"";
    if (songsHeard.empty() || songsHeard.back() != now)
        songsHeard.push_back(now);
    if (menuEndAt && static_cast<int>(GetTickCount() - menuEndAt) >= 0) {
        HWND up = FindWindowW(L"#32768", nullptr);
        menuWasLeftUp = up && IsWindowVisible(up);
        if (menuWasLeftUp)
            EndMenu();
        menuEndAt = 0;
    }
}

// The menu of the bar at a position opened by a click of the mouse, the
// pointer brought onto one of its items and held there while songs change,
// then a click on it, all given by a hand of its own while this thread runs
// the menu: what the user does. A menu still up at the end is closed
// (menuLeftUp says so); the timer of NoteSongHeard must run.
void ClickMenuItemAfterAWhile(HWND form, int menuPosition, UINT command, DWORD holdMs,
                              bool* menuLeftUp) {
    *menuLeftUp = false;
    menuWasLeftUp = false;
    RECT title = {};
    GetMenuItemRect(form, GetMenu(form), menuPosition, &title);
    const HMENU menu = GetSubMenu(GetMenu(form), menuPosition);
    int itemPosition = -1;
    for (int n = 0; n < GetMenuItemCount(menu); ++n) {
        if (GetMenuItemID(menu, n) == command)
            itemPosition = n;
    }
    ASSERT_GE(itemPosition, 0);
    std::atomic<bool> done{false};
    std::thread hand([&] {
        auto mouse = [](POINT at, DWORD flags) {
            MouseInputAt(at, flags);
            Sleep(60);
        };
        const POINT onTitle = {(title.left + title.right) / 2, (title.top + title.bottom) / 2};
        mouse(onTitle, 0);
        mouse(onTitle, MOUSEEVENTF_LEFTDOWN);
        mouse(onTitle, MOUSEEVENTF_LEFTUP);
        Sleep(400);
        RECT item = {};
        GetMenuItemRect(nullptr, menu, itemPosition, &item);
        const POINT onItem = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        // Down the menu to the item, then held on it.
        mouse({onItem.x, onTitle.y + 12}, 0);
        mouse(onItem, 0);
        Sleep(holdMs);
        mouse(onItem, MOUSEEVENTF_LEFTDOWN);
        mouse(onItem, MOUSEEVENTF_LEFTUP);
        Sleep(500);
        // A menu the click left up holds the test's thread in its loop: that
        // thread's timer, which the loop runs, ends it.
        menuEndAt = GetTickCount();
        for (int n = 0; n < 100 && menuEndAt; ++n)
            Sleep(30);
        done = true;
    });
    PumpUntil([&] { return done.load(); }, holdMs + 10000);
    hand.join();
    *menuLeftUp = menuWasLeftUp;
    Settle(200);
}

}  // namespace

// A menu item clicked while short songs follow each other acts once, and
// nothing under the menu takes the click: a song change enabled the play
// menu's stop and pause items by building the open menu again, after which
// the menu kept the item lit but let the click go (the menu stayed up), or
// the click fell through it onto the list's header, which sorted the list.
TEST_F(MainFormInput, AMenuItemClickedAsSongsChangeActsOnceAndAlone) {
    Pages()->SetActivePage(Page(L"tsPlayList"));
    SetWindowPos(form->Handle(), nullptr, 40, 20, 900, 720, SWP_NOZORDER);
    form->ProcessCommandLine((L"/clear \"" + Fixture(L"s1.mpc") + L"\" \"" + Fixture(L"s2.mpc") +
                              L"\" \"" + Fixture(L"s3.mpc") + L"\"")
                                 .c_str());
    ASSERT_TRUE(PumpUntil([] { return form->PlayState() == 1 && form->ListCount() == 3; }, 10000));
    if (form->Options().SkipPlayDone)
        Command(L"miSkp");
    if (!form->Options().Repeat)
        Command(L"miAllRep");  // the songs go round for as long as the rows take
    Command(L"miSeq");
    auto* status = dynamic_cast<TStatusBar*>(form->FindControl(L"stBar"));
    ASSERT_NE(status, nullptr);
    SetForegroundWindow(form->Handle());
    Settle(100);
    heardOn = form;
    const UINT_PTR noting = SetTimer(nullptr, 0, 50, NoteSongHeard);
    const ZrOptions& o = form->Options();
    const struct Row {
        const char* what;
        const wchar_t* item;
        std::function<bool()> acted;
    } rows[] = {
        {"ランダム再生", L"miRnd", [&] { return o.PlayMode == ZrPlayModeRandom; }},
        {"連続再生", L"miSeq", [&] { return o.PlayMode == ZrPlayModeSequential; }},
        // A switch that a second run would undo (the last row: the songs
        // then stop at the list's end).
        {"全曲リピート turned off", L"miAllRep", [&] { return o.Repeat == 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        songsHeard.clear();
        bool menuLeftUp = false;
        ClickMenuItemAfterAWhile(form->Handle(), 1, form->FindMenuItem(row.item)->Command(), 2500,
                                 &menuLeftUp);
        EXPECT_GE(songsHeard.size(), 2u) << "a song changed while the menu was up";
        EXPECT_FALSE(menuLeftUp) << "the click closed the menu";
        EXPECT_TRUE(row.acted()) << "the item acted, once";
        EXPECT_EQ(status->PanelText(2), L"") << "the list was sorted from under the menu";
    }
    KillTimer(nullptr, noting);
    heardOn = nullptr;
}
