#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/shell/message_box.h"
#include "tests/base/shell/message_box_recorder.h"
#include "tests/ui/ui_test_support.h"
#include "ui/form.h"
#include "ui/menu.h"

namespace {

using ApplicationTest = UiTest;

TFormArgs FormArgs(const wchar_t* className) {
    TFormArgs args;
    args.className = className;
    args.clientWidth = 200;
    args.clientHeight = 100;
    return args;
}

TEST_F(ApplicationTest, ClosuresPostedFromThreadsRunOnTheMainThreadInOrder) {
    const DWORD mainThread = GetCurrentThreadId();
    std::vector<int> ran;
    std::atomic<int> wrongThread{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                EXPECT_TRUE(Application.Post([&, t, i] {
                    if (GetCurrentThreadId() != mainThread)
                        ++wrongThread;
                    ran.push_back(t * 1000 + i);
                }));
            }
        });
    }
    for (auto& poster : posters)
        poster.join();
    EXPECT_TRUE(PumpUntil([&] { return ran.size() == 400; }));
    EXPECT_EQ(wrongThread.load(), 0);
    // Each poster's closures in its own order.
    for (int t = 0; t < 4; ++t) {
        int last = -1;
        for (int value : ran) {
            if (value / 1000 == t) {
                EXPECT_GT(value, last);
                last = value;
            }
        }
    }
    EXPECT_FALSE(Application.Post({}));
}

TEST_F(ApplicationTest, TerminateFromAnotherThreadEndsRunAndIdleIsCalled) {
    int idles = 0;
    Application.OnIdle = [&](bool* done) {
        ++idles;
        EXPECT_TRUE(*done);
    };
    std::thread stopper([] {
        Sleep(100);
        Application.Terminate();
    });
    Application.Run();
    stopper.join();
    Application.OnIdle = nullptr;
    EXPECT_TRUE(Application.Terminated());
    EXPECT_GE(idles, 1);
}

TEST_F(ApplicationTest, IdleThatIsNotDoneIsCalledAgainWithoutMessages) {
    int idles = 0;
    Application.OnIdle = [&](bool* done) {
        if (++idles == 50)
            Application.Terminate();
        *done = false;
    };
    Application.Run();
    Application.OnIdle = nullptr;
    EXPECT_EQ(idles, 50);
}

TEST_F(ApplicationTest, ProcessMessagesDispatchesWhatWaitsAndReturns) {
    int ran = 0;
    for (int i = 0; i < 3; ++i)
        Application.Post([&] { ++ran; });
    Application.ProcessMessages();
    EXPECT_EQ(ran, 3);
    EXPECT_FALSE(Application.Terminated());
    PostQuitMessage(0);
    Application.ProcessMessages();
    EXPECT_TRUE(Application.Terminated());
}

// A busy machine: a timer whose handler takes longer than its period is due
// again whenever the queue is looked at. The call still returns, having run
// what waited and what that caused (a closure posting another one).
TEST_F(ApplicationTest, ProcessMessagesReturnsWhileATimerOutlastsItsPeriod) {
    static int ticks = 0;
    ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
        Sleep(15);
        if (++ticks == 100)
            KillTimer(nullptr, id);  // what the call would have needed to return
    });
    int ran = 0;
    Application.Post([&] { Application.Post([&] { ++ran; }); });
    Sleep(20);
    Application.ProcessMessages();
    EXPECT_EQ(ran, 1);
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 2);
    KillTimer(nullptr, timer);
}

// Ways a modal form ends, each from a posted message.
TEST_F(ApplicationTest, ModalFormEndedByAPostedMessageReturnsItsResult) {
    TForm owner;
    ASSERT_TRUE(owner.Create(FormArgs(L"TFrmModalOwner")));
    owner.Show();
    struct Case {
        const char* what;
        int refusals;  // OnCloseQuery says no this often first
        int expected;
    } cases[] = {{"WM_CLOSE", 0, mrCancel},
                 {"result ok", 0, mrOk},
                 {"result yes after a refusal", 1, mrYes}};
    for (const Case& c : cases) {
        TFormArgs args = FormArgs(L"TFrmModal");
        args.owner = &owner;
        TForm dialog;
        ASSERT_TRUE(dialog.Create(args));
        int queries = 0;
        int levelInside = -1;
        bool ownerEnabledInside = true;
        dialog.OnCloseQuery = [&] {
            levelInside = Application.ModalLevel();
            ownerEnabledInside = owner.Enabled();
            return queries++ >= c.refusals;
        };
        int expected = c.expected;
        // One result per turn of the modal loop, until one is accepted.
        int left = c.refusals;
        std::function<void()> answer;
        if (std::string(c.what) == "WM_CLOSE") {
            PostMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
        } else {
            answer = [&] {
                dialog.SetModalResult(expected);
                if (left-- > 0)
                    Application.Post(answer);
            };
            Application.Post(answer);
        }
        int before = Application.ModalLevel();
        EXPECT_EQ(dialog.ShowModal(), c.expected) << c.what;
        EXPECT_EQ(Application.ModalLevel(), before) << c.what;
        EXPECT_EQ(levelInside, before + 1) << c.what;
        EXPECT_FALSE(ownerEnabledInside) << c.what;
        EXPECT_TRUE(owner.Enabled()) << c.what;
        EXPECT_FALSE(dialog.Visible()) << c.what;
        EXPECT_EQ(queries, c.refusals + 1) << c.what;
    }
}

int levelSeenByBox = -1;
int WINAPI RecordLevel(HWND, const wchar_t*, const wchar_t*, UINT) {
    levelSeenByBox = Application.ModalLevel();
    return IDNO;
}

TEST_F(ApplicationTest, MessageBoxRaisesTheModalCounterAndPutsTopMostsBelow) {
    TForm floating;
    TFormArgs args = FormArgs(L"TFrmFloating");
    args.stayOnTop = true;
    ASSERT_TRUE(floating.Create(args));
    floating.Show();
    bool topMostDuringBox = true;
    ZrMessageBoxApi saved = ZrMessageBoxes;
    static HWND watched;
    static bool* seenTopMost;
    watched = floating.Handle();
    seenTopMost = &topMostDuringBox;
    ZrMessageBoxes.show = [](HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
        *seenTopMost = (GetWindowLongPtrW(watched, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        return RecordLevel(owner, text, caption, type);
    };
    EXPECT_EQ(Application.MessageBox(L"text", L"caption", MB_YESNO), IDNO);
    ZrMessageBoxes = saved;
    EXPECT_EQ(levelSeenByBox, 1);
    EXPECT_EQ(Application.ModalLevel(), 0);
    EXPECT_FALSE(topMostDuringBox);
    EXPECT_TRUE(GetWindowLongPtrW(floating.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);

    // Nested: only the outermost restore gives the flag back.
    Application.NormalizeTopMosts();
    Application.NormalizeTopMosts();
    Application.RestoreTopMosts();
    EXPECT_FALSE(GetWindowLongPtrW(floating.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    Application.RestoreTopMosts();
    EXPECT_TRUE(GetWindowLongPtrW(floating.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(ApplicationTest, HelpContextGoesToOnHelp) {
    EXPECT_FALSE(Application.HelpContext(40));
    std::vector<std::pair<WORD, int64_t>> asked;
    Application.OnHelp = [&](WORD command, int64_t data) {
        asked.push_back({command, data});
        return data != 0;
    };
    EXPECT_TRUE(Application.HelpContext(40));
    EXPECT_FALSE(Application.HelpContext(0));
    Application.OnHelp = nullptr;
    EXPECT_EQ(asked,
              (std::vector<std::pair<WORD, int64_t>>{{HELP_CONTEXT, 40}, {HELP_CONTEXT, 0}}));
}

TEST_F(ApplicationTest, MainFormOnTaskBarOwnsTheOtherForms) {
    Application.MainFormOnTaskBar = true;
    TForm main, other;
    Application.SetMainForm(&main);
    ASSERT_TRUE(main.Create(FormArgs(L"TFrmTaskBar")));
    ASSERT_TRUE(other.Create(FormArgs(L"TFrmOwned")));
    EXPECT_TRUE(GetWindowLongPtrW(main.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(GetWindow(other.Handle(), GW_OWNER), main.Handle());
    EXPECT_EQ(Application.MainFormHandle(), main.Handle());
    Application.MainFormOnTaskBar = false;
    Application.SetMainForm(nullptr);
    TForm alone;
    ASSERT_TRUE(alone.Create(FormArgs(L"TFrmAlone")));
    EXPECT_EQ(GetWindow(alone.Handle(), GW_OWNER), nullptr);
}

TEST_F(ApplicationTest, ShortCutsGoToOnShortCutThenTheMenu) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmKeys")));
    TMainMenu menu;
    TMenuItem* file = menu.Add(L"\u30d5\u30a1\u30a4\u30eb(&F)");
    int opened = 0;
    TMenuItem* open = file->Add(L"\u958b\u304f(&O)...", [&](TMenuItem*) { ++opened; });
    open->SetShortCut(scCtrl | 'O');
    form.SetMenu(&menu);
    std::vector<TShortCut> asked;
    form.OnShortCut = [&](TShortCut key) {
        asked.push_back(key);
        return key == VK_F5;
    };
    form.Show();
    BYTE keys[256] = {};
    struct Case {
        WORD key;
        bool control;
        int opened;
    } cases[] = {{VK_F5, false, 0}, {'O', true, 1}, {'O', false, 0}};
    for (const Case& c : cases) {
        keys[VK_CONTROL] = c.control ? 0x80 : 0;
        SetKeyboardState(keys);
        opened = 0;
        PostMessageW(form.Handle(), WM_KEYDOWN, c.key, 0);
        Application.ProcessMessages();
        EXPECT_EQ(opened, c.opened) << c.key;
    }
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(asked, (std::vector<TShortCut>{VK_F5, TShortCut(scCtrl | 'O'), TShortCut('O')}));
    form.SetMenu(nullptr);
}

// The modal loop the main thread is in now: 0 for none, else the GUI_...
// flags of a menu or of a window moved or sized.
DWORD ModalLoopUp() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetCurrentThreadId(), &info);
    return info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE | GUI_INMOVESIZE);
}

// A close of the program (its window's close, File > 終了, Windows' end of
// the session) that comes while the main window is in a modal loop of the
// system's ends that loop, so that the program's loop ends and the program
// with it. A move that no button-up ended (no window manager) once went on
// after the close had hidden the window, and the process lived on.
TEST_F(ApplicationTest, ACloseDuringAModalLoopEndsTheLoopAndTheProgram) {
    enum class Close {
        message,
        menuItem,
        sessionEnd
    };
    struct Row {
        const char* loop;
        Close close;
        std::function<void(TForm&, TPopupMenu&)> start;
    } rows[] = {
        {"move", Close::message,
         [](TForm& form, TPopupMenu&) {
             PostMessageW(form.Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
         }},
        {"size", Close::message,
         [](TForm& form, TPopupMenu&) {
             PostMessageW(form.Handle(), WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, 0);
         }},
        {"move", Close::sessionEnd,
         [](TForm& form, TPopupMenu&) {
             PostMessageW(form.Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
         }},
        {"menu bar", Close::message,
         [](TForm& form, TPopupMenu&) {
             PostMessageW(form.Handle(), WM_SYSKEYDOWN, 'F', 1 | (1 << 29));
         }},
        {"pop-up menu", Close::message,
         [](TForm& form, TPopupMenu& popup) {
             Application.Post([&] {
                 RECT place = form.BoundsRect();
                 popup.Popup(place.left + 20, place.top + 40, &form);
             });
         }},
        {"move", Close::menuItem,
         [](TForm& form, TPopupMenu&) {
             PostMessageW(form.Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
         }},
    };
    static TForm* closing = nullptr;
    static Close how = Close::message;
    static TMenuItem* quit = nullptr;
    static int ticksInLoop = 0;
    static bool rescued = false;
    for (const Row& row : rows) {
        TApplicationTestAccess::Restart();
        TForm form;
        ASSERT_TRUE(form.Create(FormArgs(L"TFrmLoops")));
        TMainMenu bar;
        TMenuItem* file = bar.Add(L"\u30d5\u30a1\u30a4\u30eb(&F)");
        quit = file->Add(L"\u7d42\u4e86(&X)", [&](TMenuItem*) { form.Close(); });
        form.SetMenu(&bar);
        TPopupMenu popup;
        popup.Add(L"\u518d\u751f(&P)");
        Application.SetMainForm(&form);
        form.Show();
        Settle();
        closing = &form;
        how = row.close;
        ticksInLoop = 0;
        rescued = false;
        // Once the loop is up, the close comes from inside it; should the
        // loop outlive the close, the user's Esc ends it after a while, so
        // that a failure does not hang the test.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            if (!ModalLoopUp())
                return;
            if (++ticksInLoop == 2) {
                switch (how) {
                case Close::message: PostMessageW(closing->Handle(), WM_CLOSE, 0, 0); break;
                case Close::menuItem: quit->Click(); break;
                case Close::sessionEnd:
                    SendMessageW(closing->Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
                    break;
                }
            } else if (ticksInLoop == 100) {
                rescued = true;
                EndMenu();
                GUITHREADINFO info = {};
                info.cbSize = sizeof(info);
                GetGUIThreadInfo(GetCurrentThreadId(), &info);
                if (info.hwndMoveSize)
                    PostMessageW(info.hwndMoveSize, WM_KEYDOWN, VK_ESCAPE, 0);
            }
        });
        row.start(form, popup);
        Application.Run();
        KillTimer(nullptr, timer);
        EXPECT_GE(ticksInLoop, 2) << row.loop << ": the loop came up and the close came in it";
        EXPECT_FALSE(rescued) << row.loop << ": the loop outlived the close";
        EXPECT_EQ(ModalLoopUp(), 0u) << row.loop;
        EXPECT_TRUE(Application.Terminated()) << row.loop;
        EXPECT_FALSE(form.Visible()) << row.loop;
        form.SetMenu(nullptr);
        Application.SetMainForm(nullptr);
        Settle();
    }
    TApplicationTestAccess::Restart();
}

// A click of the user's mouse on an entry of a menu shown on the screen (the
// menu bar's or a drop-down's).
void ClickMenuEntry(HWND owner, HMENU menu, int position) {
    RECT entry = {};
    GetMenuItemRect(owner, menu, UINT(position), &entry);
    const POINT middle = {(entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2};
    MouseInputAt(middle);
    MouseInputAt(middle, MOUSEEVENTF_LEFTDOWN);
    MouseInputAt(middle, MOUSEEVENTF_LEFTUP);
}

// Work that lets waiting messages through while it runs (a file list being
// filled, a wait for a plug-in) can start from inside an open menu's loop,
// from a message that loop passed on. The key or the click the user gave
// meanwhile is the menu's: its item runs, once, and the menu closes. Taken
// by the work's loop, the key or the click reached the window instead: the
// menu stayed up with its item lit.
TEST_F(ApplicationTest, AMenuTakesTheInputGivenWhileWorkLetsMessagesThrough) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmMenuWork")));
    TMainMenu bar;
    TMenuItem* file = bar.Add(L"\u30d5\u30a1\u30a4\u30eb(&F)");
    static int opened = 0;
    file->Add(L"\u958b\u304f(&O)", [](TMenuItem*) { ++opened; });
    file->Add(L"\u4fdd\u5b58(&S)", [](TMenuItem*) {});
    form.SetMenu(&bar);
    form.Show();
    SetForegroundWindow(form.Handle());
    Settle(100);
    static HWND owner = nullptr;
    static HMENU fileMenu = nullptr;
    owner = form.Handle();
    fileMenu = file->Handle();
    struct Row {
        const char* what;
        void (*give)();  // the user's input for the first item, once the menu is up
    } rows[] = {
        {"its letter typed", [] { KeyInput('O'); }},
        {"a click on it", [] { ClickMenuEntry(owner, fileMenu, 0); }},
    };
    static const Row* giving = nullptr;
    static DWORD givenAt = 0;
    static bool leftUp = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        opened = 0;
        giving = &row;
        givenAt = 0;
        leftUp = false;
        // From inside the menu's loop: the input, then the work, which the
        // loop passes on first (posted messages come before input). A menu
        // still up a while later is closed.
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
            if (MenusUp() == 0)
                return;
            if (givenAt == 0) {
                giving->give();
                givenAt = GetTickCount();
                Application.Post([] {
                    Sleep(50);
                    Application.ProcessMessages();
                });
            } else if (GetTickCount() - givenAt > 1500) {
                leftUp = true;
                EndMenu();
            }
        });
        // Not a double click on the bar with the row before.
        Settle(GetDoubleClickTime() + 50);
        ClickMenuEntry(owner, GetMenu(owner), 0);
        EXPECT_TRUE(PumpUntil([] { return givenAt != 0 && MenusUp() == 0; }, 5000));
        KillTimer(nullptr, timer);
        Settle(50);
        EXPECT_FALSE(leftUp) << "the menu stayed up";
        EXPECT_EQ(opened, 1) << "the item ran once";
    }
    giving = nullptr;
    form.SetMenu(nullptr);
}

// Items of an open menu that change meanwhile (a song change enables the
// player's stop item) change where they stand: the item the user then
// clicks runs, once, and the menu closes, a sub-menu open at the change
// included. Built anew, the open menu's items had no place on the screen:
// the click did nothing and the menu stayed up; an entry whose state was
// written whole lost the mark by which the menu closes its open sub-menu,
// which stayed on the screen.
TEST_F(ApplicationTest, ItemsChangedInAnOpenMenuLeaveItsClicksWorking) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmMenuChanges")));
    TMainMenu bar;
    TMenuItem* file = bar.Add(L"\u30d5\u30a1\u30a4\u30eb(&F)");
    static int ran = 0;
    TMenuItem* open = file->Add(L"\u958b\u304f(&O)", [](TMenuItem*) { ++ran; });
    TMenuItem* stop = file->Add(L"\u505c\u6b62(&S)");
    stop->SetEnabled(false);
    TMenuItem* more = file->Add(L"\u305d\u306e\u4ed6(&M)");
    more->Add(L"\u524a\u9664(&D)", [](TMenuItem*) { ++ran; });
    form.SetMenu(&bar);
    form.Show();
    SetForegroundWindow(form.Handle());
    Settle(100);
    struct Row {
        const char* what;
        int subMenu;  // the position of the entry whose sub-menu holds the item, or -1
        std::function<void()> change;
    } rows[] = {
        {"the item's own check mark", -1, [&] { open->SetChecked(!open->Checked()); }},
        {"a neighbour enabled", -1, [&] { stop->SetEnabled(!stop->Enabled()); }},
        {"a neighbour's caption", -1, [&] { stop->SetCaption(stop->Caption() + L"\u30fb"); }},
        {"the check mark of the entry whose sub-menu is open", 2,
         [&] { more->SetChecked(!more->Checked()); }},
    };
    static HWND owner = nullptr;
    static HMENU fileMenu = nullptr;
    static const Row* row = nullptr;
    static DWORD clickedAt = 0;
    static bool leftUp = false;
    owner = form.Handle();
    fileMenu = file->Handle();
    for (const Row& current : rows) {
        SCOPED_TRACE(current.what);
        ran = 0;
        row = &current;
        clickedAt = 0;
        leftUp = false;
        // From inside the menu's loop: the sub-menu opened by a click on its
        // entry, then the change, then the click on the item. A menu still
        // up a while later is closed.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            const int wanted = row->subMenu < 0 ? 1 : 2;
            if (clickedAt == 0 && MenusUp() == 1 && wanted == 2) {
                ClickMenuEntry(owner, fileMenu, row->subMenu);
            } else if (clickedAt == 0 && MenusUp() == wanted) {
                row->change();
                clickedAt = GetTickCount();
                ClickMenuEntry(owner, wanted == 1 ? fileMenu : GetSubMenu(fileMenu, row->subMenu),
                               0);
            } else if (clickedAt != 0 && MenusUp() > 0 && GetTickCount() - clickedAt > 1500) {
                leftUp = true;
                EndMenu();
                // A sub-menu left on the screen by a menu that ended.
                for (HWND menu = FindWindowW(L"#32768", nullptr); menu;
                     menu = FindWindowExW(nullptr, menu, L"#32768", nullptr))
                    ShowWindow(menu, SW_HIDE);
            }
        });
        // Not a double click on the bar with the row before.
        Settle(GetDoubleClickTime() + 50);
        ClickMenuEntry(owner, GetMenu(owner), 0);
        EXPECT_TRUE(PumpUntil([] { return clickedAt != 0 && MenusUp() == 0; }, 5000));
        KillTimer(nullptr, timer);
        Settle(50);
        EXPECT_FALSE(leftUp) << "a menu stayed up";
        EXPECT_EQ(ran, 1) << "the item ran once";
    }
    row = nullptr;
    form.SetMenu(nullptr);
}

}  // namespace
