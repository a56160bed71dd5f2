/*
 * Drives the window layer through real Win32 windows: forms and controls are created, messages are
 * sent or posted to them, and the outcome is read from the layer's getters and from the system
 * itself. A sent message has been handled when SendMessageW returns, while a posted one waits in
 * the queue until Settle, PumpUntil or Application takes it, so tests that post let messages run
 * before they check. Handlers capture a test's locals by reference, and Application and Screen are
 * shared between tests, so a test that sets a main form, a session handler or a screen cursor puts
 * it back before it ends.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/button.h"
#include "ui/close_after_jobs.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/list_view.h"
#include "ui/paint_box.h"
#include "ui/panel.h"
#include "ui/screen.h"
#include "ui/splitter.h"
#include "ui/tree_view.h"
#include "ui/track_bar.h"
#include "ui/tab_control.h"
#include "ui/status_bar.h"
#include "ui/progress_bar.h"

namespace {

using FormTest = UiTest;

// Width and height are those of the client area, so the frame comes on top of them. The class name
// is left to the caller, while the caption is the same for all forms, and tests that look for
// "Test form" depend on it.
TFormArgs FormArgs(const wchar_t* className, int width = 300, int height = 200) {
    TFormArgs args;
    args.className = className;
    args.caption = L"Test form";
    args.clientWidth = width;
    args.clientHeight = height;
    return args;
}

// Asks the system, not the layer, for the class name. The buffer holds 63 characters and the
// terminator; it starts zeroed, so a failed call gives an empty string.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

TEST_F(FormTest, ClassNameIsTheFormsRegisteredOnce) {
    // Both forms are alive together, so the second Create meets a class name that is already in
    // use.
    TForm first, second;
    ASSERT_TRUE(first.Create(FormArgs(L"TFrmSample")));
    ASSERT_TRUE(second.Create(FormArgs(L"TFrmSample")));
    EXPECT_EQ(ClassOf(first.Handle()), L"TFrmSample");
    EXPECT_EQ(ClassOf(second.Handle()), L"TFrmSample");
    // One class for both windows: the same atom.
    EXPECT_EQ(GetClassLongPtrW(first.Handle(), GCW_ATOM),
              GetClassLongPtrW(second.Handle(), GCW_ATOM));
    // Either form satisfies this search, as both carry the same class and caption. Neither has
    // been shown: a hidden top-level window is found as well.
    EXPECT_EQ(FindWindowW(L"TFrmSample", L"Test form") != nullptr, true);
    EXPECT_FALSE(first.Visible());
}

// Starts the helper program once with the class of a living form and once with a class no window
// has, and reads the answer from its exit code. The second case shows that a 0 is not what the
// helper returns for any name.
TEST_F(FormTest, FoundByClassNameFromAnotherProcess) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmMIDI")));
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring helper(path);
    helper = helper.substr(0, helper.rfind(L'\\') + 1) + L"ui_find_window.exe";
    struct Case {
        const wchar_t* className;
        DWORD exitCode;
    } cases[] = {{L"TFrmMIDI", 0}, {L"TFrmNobodyHasThis", 1}};
    for (const Case& c : cases) {
        // CreateProcessW may write into its command line, so it gets the buffer of a string and
        // not a literal. The quotes keep a path with spaces together as the first argument, which
        // makes the class name argv[1].
        std::wstring command = L"\"" + helper + L"\" " + c.className;
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        ASSERT_TRUE(CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &process))
            << GetLastError();
        // The limit of 30 seconds lets a helper that hangs fail the test instead of blocking it
        // for good.
        EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), WAIT_OBJECT_0);
        // 99 is none of the helper's exit codes, so if the code cannot be read the comparison
        // below fails.
        DWORD exitCode = 99;
        GetExitCodeProcess(process.hProcess, &exitCode);
        EXPECT_EQ(exitCode, c.exitCode) << c.className;
        // CreateProcessW hands over a thread handle and a process handle, and the caller has to
        // close both.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

TEST_F(FormTest, CaptionClientSizeAndScreenCentre) {
    TFormArgs args = FormArgs(L"TFrmPlaced", 320, 240);
    args.position = poScreenCenter;
    args.borderStyle = bsDialog;
    TForm form;
    ASSERT_TRUE(form.Create(args));
    RECT client = form.ClientRect();
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT bounds = form.BoundsRect();
    // The centre is compared with that of the work area, which leaves out the taskbar. Halving
    // whole numbers can round the two sides differently, hence the tolerance of one pixel.
    EXPECT_NEAR((bounds.left + bounds.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((bounds.top + bounds.bottom) / 2, (work.top + work.bottom) / 2, 1);
    EXPECT_EQ(form.Caption(), L"Test form");
    form.SetCaption(L"\u6f14\u594f\u30ea\u30b9\u30c8");
    EXPECT_EQ(form.Caption(), L"\u6f14\u594f\u30ea\u30b9\u30c8");
    form.SetClientSize(200, 100);
    client = form.ClientRect();
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);
    // The dialog border is checked on the window itself, where it appears as an extended style.
    EXPECT_TRUE(GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

// Each row runs a new form through one close. When the query refuses, OnClose must not be called
// at all; when it allows, the action that OnClose leaves behind decides what becomes of the
// window.
TEST_F(FormTest, CloseAsksOnCloseQueryThenDoesTheActionOfOnClose) {
    struct Case {
        bool allow;
        TCloseAction action;
        bool visibleAfter;
        bool minimizedAfter;
    } cases[] = {
        {false, caHide, true, false},
        {true, caNone, true, false},
        {true, caHide, false, false},
        {true, caMinimize, true, true},
    };
    for (const Case& c : cases) {
        TForm form;
        ASSERT_TRUE(form.Create(FormArgs(L"TFrmClosing")));
        int queries = 0, closes = 0;
        form.OnCloseQuery = [&] {
            ++queries;
            return c.allow;
        };
        form.OnClose = [&](TCloseAction* action) {
            ++closes;
            // The action arrives preset to caHide, so a handler that leaves it alone hides the
            // form.
            EXPECT_EQ(*action, caHide);
            *action = c.action;
        };
        form.Show();
        PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
        Settle();
        EXPECT_EQ(queries, 1);
        EXPECT_EQ(closes, c.allow ? 1 : 0);
        EXPECT_EQ(form.Visible(), c.visibleAfter) << c.action;
        // Windows counts a minimized window as visible, which is why the caMinimize row expects
        // both flags to be true.
        EXPECT_EQ(IsIconic(form.Handle()) != 0, c.minimizedAfter) << c.action;
    }
}

TEST_F(FormTest, CloseWithFreeDestroysTheFormFromTheLoop) {
    // Watches its own destruction.
    struct Watched : TForm {
        // Points to a flag outside the object, because the flag is read after the object is gone.
        bool* gone;
        explicit Watched(bool* gone) : gone(gone) {}
        ~Watched() override { *gone = true; }
    };
    bool gone = false;
    // Held by a plain pointer because caFree makes the layer delete the form. A smart pointer here
    // would delete it a second time.
    auto* form = new Watched(&gone);
    ASSERT_TRUE(form->Create(FormArgs(L"TFrmFreed")));
    // The handle is kept now, since the form can no longer be asked for it once it has been
    // deleted.
    HWND window = form->Handle();
    form->OnClose = [](TCloseAction* action) { *action = caFree; };
    form->Show();
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return gone; }));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(FormTest, ClosingTheMainFormEndsTheLoop) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmMain")));
    Application.SetMainForm(&form);
    form.Show();
    // Posted before Run starts, so the close is already waiting when the loop begins. Run returns
    // only because closing the main form ends it.
    PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    Application.Run();
    EXPECT_TRUE(Application.Terminated());
    EXPECT_FALSE(form.Visible());
    // Application must let go of the form before the local object is destroyed at the end of the
    // test.
    Application.SetMainForm(nullptr);
}

// Windows' end of the session, as the system sends it: the question goes
// to the main form's close query (the other forms never refuse); a
// cancelled end changes nothing; an end closes the main form as a close
// does and has the program end before the message is answered.
TEST_F(FormTest, TheSessionEndAsksTheMainFormAndEndsTheProgramAsACloseDoes) {
    TForm main;
    TForm other;
    ASSERT_TRUE(main.Create(FormArgs(L"TFrmSessionMain")));
    ASSERT_TRUE(other.Create(FormArgs(L"TFrmSessionOther")));
    Application.SetMainForm(&main);
    std::vector<std::wstring> seen;
    bool allow = false;
    main.OnCloseQuery = [&] {
        seen.push_back(L"main query");
        return allow;
    };
    main.OnClose = [&](TCloseAction*) { seen.push_back(L"main close"); };
    // This handler would refuse, so the TRUE expected from the other form below shows that it was
    // never asked.
    other.OnCloseQuery = [&] {
        seen.push_back(L"other query");
        return false;
    };
    other.OnClose = [&](TCloseAction*) { seen.push_back(L"other close"); };
    // Records whether Terminated was already set when the handler ran, so the order of the two is
    // checked along with the call.
    Application.OnEndSession = [&] {
        seen.push_back(Application.Terminated() ? L"end, terminated" : L"end");
    };
    main.Show();
    other.Show();
    struct Case {
        bool allow;
        LRESULT mainAnswer;
    } cases[] = {{false, FALSE}, {true, TRUE}};
    for (const Case& c : cases) {
        seen.clear();
        allow = c.allow;
        EXPECT_EQ(SendMessageW(main.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF),
                  c.mainAnswer);
        EXPECT_EQ(SendMessageW(other.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
        // The list covers both sends of the round: one entry from the main form and none from the
        // other.
        EXPECT_EQ(seen, std::vector<std::wstring>{L"main query"});
    }
    seen.clear();
    // A wParam of FALSE in WM_ENDSESSION means that the end was called off. The next line sends a
    // real end, but to a form that is not the main one, and that must change nothing either.
    SendMessageW(main.Handle(), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    SendMessageW(other.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(main.Visible());
    EXPECT_FALSE(Application.Terminated());
    SendMessageW(main.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"main close", L"end, terminated"}));
    EXPECT_FALSE(main.Visible());
    // The handler refers to the local list of this test, so it must not stay in Application after
    // the test returns.
    Application.OnEndSession = nullptr;
    Application.SetMainForm(nullptr);
}

// A close that comes while a job lets messages through below it (the
// close box, Alt+F4, a posted WM_CLOSE) stops the job and hides the form at
// once; the form closes once the job has ended, never inside its loop. A
// close asked for again at once was taken again by the job's loop, for ever.
TEST_F(FormTest, ACloseDuringAJobStopsItHidesTheFormAndClosesAfterIt) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmWithJob")));
    // Declared after the form it refers to, so it is destroyed first.
    TCloseAfterJobs closer(form);
    bool running = false;
    bool stopAsked = false;
    bool closedWhileRunning = false;
    int closes = 0;
    // Takes two functions: one tells whether the job is still running, the other asks it to stop.
    // Here the stop only sets a flag, which the job's loop reads between its steps.
    closer.Watch([&] { return running; }, [&] { stopAsked = true; });
    // ReadyToClose serves as the close query, so a close during the job is turned down here and
    // OnClose is not reached.
    form.OnCloseQuery = [&] { return closer.ReadyToClose(); };
    form.OnClose = [&](TCloseAction*) {
        ++closes;
        // Once true it stays true, so a later close after the job cannot cover up an early one.
        closedWhileRunning = closedWhileRunning || running;
    };
    form.Show();
    // The close is only queued here; it is handled by the first ProcessMessages inside the job's
    // loop, when running is already true.
    PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    // The job: steps that let messages through until it is told to stop.
    running = true;
    bool hiddenWhileRunning = false;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps around. After 10 seconds
    // without a stop the loop gives up, and the check of stopAsked fails.
    while (!stopAsked && GetTickCount() - start < 10000) {
        Application.ProcessMessages();
        Sleep(1);
    }
    hiddenWhileRunning = !form.Visible();
    // A last step after the stop was asked: the close must not come yet.
    Settle(200);
    running = false;
    EXPECT_TRUE(stopAsked);
    EXPECT_TRUE(hiddenWhileRunning);
    EXPECT_EQ(closes, 0);
    // The job has ended, but no message has been handled since, so the close is still owed until
    // PumpUntil runs.
    EXPECT_TRUE(closer.Waiting());
    EXPECT_TRUE(PumpUntil([&] { return closes == 1; }, 5000));
    EXPECT_FALSE(closedWhileRunning);
    EXPECT_FALSE(closer.Waiting());
    // Without a job the close goes through at once.
    form.Show();
    // The first close had hidden the form, so it was shown again above. With running false the
    // query agrees, and the count goes from 1 to 2.
    PostMessageW(form.Handle(), WM_CLOSE, 0, 0);
    Settle();
    EXPECT_EQ(closes, 2);
}

// Children aligned in creation order: top, bottom, left, right, client.
TEST_F(FormTest, AlignmentInOneLayoutPassFollowsResize) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmAligned", 400, 300)));
    struct Child {
        TAlign align;
        int width, height;
        // Expected bounds as left, top, right and bottom within the client area. At 400 by 300 the
        // top panel takes 0 to 30 and the bottom one 280 to 300, which leaves heights 30 to 280
        // for the sides; widths of 50 and 60 then leave 50 to 340 for the client panel.
        RECT at400x300;
        RECT at200x150;
    } children[] = {
        {alTop, 10, 30, {0, 0, 400, 30}, {0, 0, 200, 30}},
        {alBottom, 10, 20, {0, 280, 400, 300}, {0, 130, 200, 150}},
        {alLeft, 50, 10, {0, 30, 50, 280}, {0, 30, 50, 130}},
        {alRight, 60, 10, {340, 30, 400, 280}, {140, 30, 200, 130}},
        {alClient, 10, 10, {50, 30, 340, 280}, {50, 30, 140, 130}},
    };
    // Kept in the order of the table, so panel i is checked against row i and creation order is
    // the order of the rows.
    std::vector<std::unique_ptr<TPanel>> panels;
    for (const Child& child : children) {
        TPanelArgs args;
        args.parent = &form;
        args.width = child.width;
        args.height = child.height;
        args.align = child.align;
        panels.push_back(std::make_unique<TPanel>());
        ASSERT_TRUE(panels.back()->Create(args));
    }
    int resizes = 0;
    form.OnResize = [&] { ++resizes; };
    form.Realign();
    for (size_t i = 0; i < panels.size(); ++i) {
        RECT at = panels[i]->BoundsRect();
        EXPECT_TRUE(EqualRect(&at, &children[i].at400x300))
            << i << ": " << at.left << "," << at.top << "," << at.right << "," << at.bottom;
    }
    form.SetClientSize(200, 150);
    // At least one call is asked for, not exactly one, as the number of size messages per change
    // is not part of the rule.
    EXPECT_GE(resizes, 1);
    for (size_t i = 0; i < panels.size(); ++i) {
        RECT at = panels[i]->BoundsRect();
        EXPECT_TRUE(EqualRect(&at, &children[i].at200x150))
            << i << ": " << at.left << "," << at.top << "," << at.right << "," << at.bottom;
    }
    // Squeezed by a window too small for them (a page not yet sized, a
    // frame dragged small), the children take their own sizes back once
    // the room is there again.
    form.SetClientSize(40, 20);
    RECT top = panels[0]->BoundsRect();
    // The top panel wants 30 pixels and the client area has only 20, so it is cut to 20.
    EXPECT_EQ(top.bottom - top.top, 20) << "squeezed";
    form.SetClientSize(400, 300);
    for (size_t i = 0; i < panels.size(); ++i) {
        RECT at = panels[i]->BoundsRect();
        EXPECT_TRUE(EqualRect(&at, &children[i].at400x300))
            << i << ": " << at.left << "," << at.top << "," << at.right << "," << at.bottom;
    }
    // A size given to a squeezed child is its own from then on.
    form.SetClientSize(40, 20);
    // Given while the form is still squeezed: the 12 must replace the 20 that the panel was
    // created with, and not be undone when the room returns.
    panels[1]->SetBounds(0, 0, 40, 12);
    form.SetClientSize(400, 300);
    RECT bottom = panels[1]->BoundsRect();
    EXPECT_EQ(bottom.bottom - bottom.top, 12);
    // A hidden child gives its space to the client-aligned one.
    panels[2]->Hide();
    // Hide alone must start a new layout, as Realign is not called here. The left edge moves from
    // 50 to 0.
    RECT client = panels[4]->BoundsRect();
    EXPECT_EQ(client.left, 0);
}

// A control of a system class, subclassed, with the reflected notifications counted.
class ReflectedButton : public TWindow {
public:
    // Creates a system BUTTON through the layer's CreateControl. The name set here is the one that
    // FindControl looks up on the form.
    bool Create(TWindow* parent) {
        TWindowArgs args;
        args.parent = parent;
        args.name = L"reflected";
        return CreateControl(L"BUTTON", args, BS_PUSHBUTTON);
    }
    // Each handler adds one entry, so a test can check both which handler ran and that it ran
    // once. The tests empty the list between cases.
    std::vector<std::wstring> seen;
    // Lives as long as the object, because the brush returned from OnCtlColor is used after the
    // handler has returned. The destructor deletes it.
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    ~ReflectedButton() override { DeleteObject(brush); }

protected:
    // Returning true marks the notification as handled, and the value put in result becomes the
    // answer the sender gets.
    bool OnCommand(WORD code, LRESULT* result) override {
        seen.push_back(L"command " + std::to_wstring(code));
        *result = 0;
        return true;
    }
    bool OnNotify(NMHDR* header, LRESULT* result) override {
        // Notification codes are negative numbers kept in an unsigned field; the cast brings the
        // sign back, so NM_CLICK reads as -2.
        seen.push_back(L"notify " + std::to_wstring(int(header->code)));
        *result = 7;
        return true;
    }
    HBRUSH OnCtlColor(HDC) override {
        seen.push_back(L"colour");
        return brush;
    }
    bool OnScroll(int code, int position) override {
        seen.push_back(L"scroll " + std::to_wstring(code) + L" " + std::to_wstring(position));
        return true;
    }
    bool OnDrawItem(DRAWITEMSTRUCT* item) override {
        seen.push_back(L"draw " + std::to_wstring(item->itemID));
        return true;
    }
};

TEST_F(FormTest, NotificationsAreReflectedToTheControlThatSentThem) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmReflect")));
    ReflectedButton button;
    ASSERT_TRUE(button.Create(&form));
    EXPECT_EQ(form.FindControl(L"reflected"), &button);
    EXPECT_EQ(form.FindControl(L"missing"), nullptr);
    HWND window = button.Handle();
    // Filled in as a control fills it when it notifies its parent: its own window, its control id
    // and the code.
    NMHDR header = {window, UINT_PTR(GetDlgCtrlID(window)), UINT(NM_CLICK)};
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = window;
    item.itemID = 5;
    // WM_CTLCOLORBTN carries a device context in wParam. It comes from GetDC, so it is released
    // after the loop with the same window.
    HDC dc = GetDC(window);
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::wstring seen;
        LRESULT result;
    } cases[] = {
        {WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), LPARAM(window), L"command 0", 0},
        {WM_NOTIFY, 0, LPARAM(&header), L"notify -2", 7},
        {WM_CTLCOLORBTN, WPARAM(dc), LPARAM(window), L"colour", LRESULT(button.brush)},
        {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 42), LPARAM(window), L"scroll 5 42", 0},
        {WM_DRAWITEM, 0, LPARAM(&item), L"draw 5", TRUE},
    };
    for (const Case& c : cases) {
        button.seen.clear();
        LRESULT result = SendMessageW(form.Handle(), c.message, c.wParam, c.lParam);
        // Stops the test when the list is empty, as the next line reads its first entry.
        ASSERT_EQ(button.seen.size(), 1u) << c.message;
        EXPECT_EQ(button.seen[0], c.seen);
        EXPECT_EQ(result, c.result) << c.message;
    }
    ReleaseDC(window, dc);
    // A real click: the button's own BN_CLICKED comes back to it.
    button.seen.clear();
    SendMessageW(window, BM_CLICK, 0, 0);
    ASSERT_EQ(button.seen.size(), 1u);
    EXPECT_EQ(button.seen[0], L"command 0");
}

// Notifications carry pointers into the sender's memory: controls send
// them. Posted (any program on the desktop can post to the window) they
// never reach a control, whichever loop takes them: the layer's or a plain
// one (a message box's, a menu's); the system refuses some of them itself.
TEST_F(FormTest, NotificationsThatArrivePostedReachNoControl) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmPostedNotify")));
    ReflectedButton button;
    ASSERT_TRUE(button.Create(&form));
    HWND window = button.Handle();
    // Pointers that are good in this process: the control would take them.
    NMHDR header = {window, UINT_PTR(GetDlgCtrlID(window)), UINT(NM_CLICK)};
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_BUTTON;
    item.hwndItem = window;
    struct Case {
        UINT message;
        LPARAM lParam;
    } cases[] = {
        {WM_NOTIFY, LPARAM(&header)},
        {WM_DRAWITEM, LPARAM(&item)},
    };
    // The second loop dispatches straight to the window procedure without Application, so a filter
    // that sits only in the layer's own loop has no part in it.
    const std::function<void()> loops[] = {
        [] { Settle(); },
        [] {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
        },
    };
    for (const Case& c : cases) {
        for (const auto& loop : loops) {
            button.seen.clear();
            // The result is not checked: if the system refuses to post the message, the control
            // stays untouched, which is what the test asks for.
            PostMessageW(form.Handle(), c.message, 0, c.lParam);
            loop();
            EXPECT_TRUE(button.seen.empty()) << c.message;
        }
        // Sent, they arrive.
        SendMessageW(form.Handle(), c.message, 0, c.lParam);
        // Shows that the same message does reach the button when sent, so the empty lists above
        // are not due to a badly formed one.
        EXPECT_EQ(button.seen.size(), 1u) << c.message;
    }
}

TEST_F(FormTest, MessageHookSeesMessagesFirst) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmHooked")));
    constexpr UINT kPrivate = WM_APP + 0x65;
    std::vector<UINT> hooked;
    // The hook returns true to end the handling, with its result as the answer, or false to let
    // the message go its usual way.
    form.OnMessage = [&](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == kPrivate || message == WM_CLOSE) {
            hooked.push_back(message);
            *result = 99;
            return true;
        }
        return false;
    };
    bool closed = false;
    form.OnCloseQuery = [&] {
        closed = true;
        return true;
    };
    EXPECT_EQ(SendMessageW(form.Handle(), kPrivate, 0, 0), 99);
    SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
    // The hook took WM_CLOSE, so the close query behind it was never asked.
    EXPECT_FALSE(closed);
    EXPECT_EQ(hooked, (std::vector<UINT>{kPrivate, WM_CLOSE}));
}

TEST_F(FormTest, RecreatedHandleKeepsChildrenCaptionAndPlace) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmRecreated")));
    TPaintBox box;
    TWindowArgs args;
    args.parent = &form;
    args.name = L"box";
    args.align = alClient;
    ASSERT_TRUE(box.Create(args));
    form.SetBounds(30, 40, 250, 180);
    form.SetCaption(L"kept");
    form.Show();
    // Changing the border style gives the form a new window, so the old handle is kept for
    // comparison.
    HWND old = form.Handle();
    form.SetBorderStyle(bsToolWindow);
    EXPECT_NE(form.Handle(), old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_TRUE(GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // Destroying a window destroys its children too, so the box must have moved to the new window
    // before the old one went.
    EXPECT_EQ(GetParent(box.Handle()), form.Handle());
    EXPECT_TRUE(IsWindow(box.Handle()));
    EXPECT_EQ(form.Caption(), L"kept");
    EXPECT_TRUE(form.Visible());
    RECT bounds = form.BoundsRect();
    EXPECT_EQ(bounds.left, 30);
    EXPECT_EQ(bounds.top, 40);
    // The new frame can leave a client area of another size, so the box has to be laid out again
    // to fill it.
    RECT client = form.ClientRect(), inner = box.BoundsRect();
    EXPECT_TRUE(EqualRect(&client, &inner));
    // The way back from handle to object must know the new handle, or messages to the new window
    // would not find their form.
    EXPECT_EQ(TWindow::FromHandle(form.Handle()), &form);
}

TEST_F(FormTest, ControlsOutliveOrPredeceaseTheirForm) {
    auto form = std::make_unique<TForm>();
    ASSERT_TRUE(form->Create(FormArgs(L"TFrmOwner")));
    auto early = std::make_unique<TPanel>();
    TPanel late;
    TPanelArgs args;
    args.parent = form.get();
    ASSERT_TRUE(early->Create(args));
    ASSERT_TRUE(late.Create(args));
    HWND earlyWindow = early->Handle();
    // A control that goes first destroys its window and leaves the form's list, where one control
    // of the two remains.
    early.reset();
    EXPECT_FALSE(IsWindow(earlyWindow));
    EXPECT_EQ(form->Controls().size(), 1u);
    form.reset();
    // The form took the window with it while the object lives on. Its handle and parent must be
    // cleared, or the object would keep a pointer to a form that is gone when its own destructor
    // runs.
    EXPECT_EQ(late.Handle(), nullptr);
    EXPECT_EQ(late.Parent(), nullptr);
}

// The screen cursor of a long job (a listing, a folder added) is what the
// user sees over every control while the mouse moves, whatever cursor the
// control has of its own; set back to crDefault, each control shows its own
// again. The first move once took it away.
TEST_F(FormTest, TheScreenCursorStaysOverEveryControlWhileTheMouseMoves) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmCursors", 400, 200)));
    TListViewArgs listArgs;
    listArgs.parent = &form;
    listArgs.align = alClient;
    listArgs.columns = {{L"\u30bf\u30a4\u30c8\u30eb", 200}};
    TListView list;
    ASSERT_TRUE(list.Create(listArgs));
    list.SetRowCount(3);
    TPanelArgs sideArgs;
    sideArgs.parent = &form;
    sideArgs.align = alLeft;
    sideArgs.width = 120;
    TPanel side;
    ASSERT_TRUE(side.Create(sideArgs));
    TSplitterArgs splitterArgs;
    splitterArgs.parent = &form;
    // The splitter is tied to the side panel, which was created before it.
    splitterArgs.control = &side;
    splitterArgs.width = 8;
    TSplitter splitter;
    ASSERT_TRUE(splitter.Create(splitterArgs));
    TEditArgs editArgs;
    editArgs.parent = &side;
    editArgs.left = 5;
    editArgs.top = 5;
    editArgs.width = 100;
    editArgs.height = 22;
    TEdit edit;
    ASSERT_TRUE(edit.Create(editArgs));
    TButtonArgs buttonArgs;
    buttonArgs.parent = &side;
    buttonArgs.left = 5;
    buttonArgs.top = 40;
    buttonArgs.width = 100;
    buttonArgs.height = 24;
    buttonArgs.text = L"\u518d\u751f";
    TButton button;
    ASSERT_TRUE(button.Create(buttonArgs));
    form.Show();
    Settle();

    // System cursors loaded without a module are shared, so the same name gives the same handle.
    // That lets cursors be compared by handle, and nothing here has to destroy them.
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    const HCURSOR starting = LoadCursorW(nullptr, IDC_APPSTARTING);
    struct Row {
        const char* what;
        TWindow* control;
        HCURSOR own;
    } rows[] = {
        {"list", &list, arrow},     {"edit", &edit, LoadCursorW(nullptr, IDC_IBEAM)},
        {"button", &button, arrow}, {"splitter", &splitter, LoadCursorW(nullptr, IDC_SIZEWE)},
        {"panel", &side, arrow},
    };
    for (const Row& row : rows) {
        Screen.SetCursor(crHourGlass);
        EXPECT_EQ(CursorOver(row.control->Handle()), wait) << row.what;
        Screen.SetCursor(crAppStart);
        EXPECT_EQ(CursorOver(row.control->Handle()), starting) << row.what;
        // Each row ends on crDefault, so the next row and the next test start with no screen
        // cursor set.
        Screen.SetCursor(crDefault);
        EXPECT_EQ(CursorOver(row.control->Handle()), row.own) << row.what;
    }
}

}  // namespace

// Any program on the desktop may post a common control's message that carries
// a pointer (a record to fill, a text, a function to call) to a control of
// the program: the loop takes it as nothing, and the control goes on
// answering the program's own sends, from its thread and from another.
TEST_F(FormTest, ControlMessagesWithPointersPostedFromOutsideAreRefused) {
    TForm form;
    ASSERT_TRUE(form.Create(FormArgs(L"TFrmPostedPointers", 400, 300)));
    TStatusBarArgs statusArgs;
    statusArgs.parent = &form;
    statusArgs.panels.resize(1);
    statusArgs.panels[0].text = L"panel";
    TStatusBar status;
    ASSERT_TRUE(status.Create(statusArgs));
    TTrackBarArgs trackArgs;
    trackArgs.parent = &form;
    trackArgs.align = alTop;
    TTrackBar track;
    ASSERT_TRUE(track.Create(trackArgs));
    TWindowArgs tabArgs;
    tabArgs.parent = &form;
    tabArgs.align = alTop;
    TTabControl tabs;
    ASSERT_TRUE(tabs.Create(tabArgs));
    tabs.AddTab(L"tab");
    TProgressBarArgs progressArgs;
    progressArgs.parent = &form;
    progressArgs.align = alTop;
    TProgressBar progress;
    ASSERT_TRUE(progress.Create(progressArgs));
    TTreeViewArgs treeArgs;
    treeArgs.parent = &form;
    treeArgs.align = alLeft;
    TTreeView tree;
    ASSERT_TRUE(tree.Create(treeArgs));
    HTREEITEM node = tree.Add(nullptr, L"node");
    TListViewArgs listArgs;
    listArgs.parent = &form;
    listArgs.align = alClient;
    // The list keeps its rows itself, so the texts added below are stored in the control and can
    // be read back from it by message.
    listArgs.ownerData = false;
    listArgs.columns.resize(1);
    listArgs.columns[0].caption = L"column";
    TListView list;
    ASSERT_TRUE(list.Create(listArgs));
    list.AddRow({L"row"});
    list.AddRow({L"row 2"});  // a sort with two rows calls its function
    // Created directly with the system call, with no object of the layer to own it, so the test
    // destroys it at the end.
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, form.Handle(),
                               nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    form.Show();
    Settle();

    // The header is a window that the list view makes for itself, so messages can be posted to it
    // past the list.
    const HWND header = ListView_GetHeader(list.Handle());
    const struct {
        const char* name;
        HWND window;
        UINT message;
        // For the parts of the status bar and the text of the tool tip this is the number of
        // entries or characters to copy. With 0 there would be nothing to write through the
        // pointer.
        WPARAM wParam;
    } posted[] = {
        {"list view item", list.Handle(), LVM_GETITEMW, 0},
        {"list view text", list.Handle(), LVM_GETITEMTEXTW, 0},
        {"list view sort", list.Handle(), LVM_SORTITEMS, 0},
        {"list view column", list.Handle(), LVM_GETCOLUMNW, 0},
        {"tree view item", tree.Handle(), TVM_GETITEMW, 0},
        {"tree view sort", tree.Handle(), TVM_SORTCHILDRENCB, 0},
        {"header item", header, HDM_GETITEMW, 0},
        {"header layout", header, HDM_LAYOUT, 0},
        {"tab item", tabs.Handle(), TCM_GETITEMW, 0},
        {"status bar text", status.Handle(), SB_GETTEXTW, 0},
        {"status bar parts", status.Handle(), SB_GETPARTS, 1},
        {"track bar thumb", track.Handle(), TBM_GETTHUMBRECT, 0},
        {"progress bar range", progress.Handle(), PBM_GETRANGE, 0},
        {"tool tip text", tip, TTM_GETTEXTW, 80},
    };
    for (const auto& c : posted) {
        SCOPED_TRACE(c.name);
        // Neither value is the address of anything the test made, so a control that followed one
        // would read or write foreign memory. Posting has to succeed here, since a message that
        // never arrived would prove nothing.
        for (LPARAM pointer : {LPARAM(0x1234), LPARAM(0x7FFF12345678)})
            ASSERT_TRUE(PostMessageW(c.window, c.message, c.wParam, pointer));
        Settle(20);
    }

    // The program's own sends.
    auto rowText = [&] {
        wchar_t text[32] = {};
        LVITEMW item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = 32;
        // The row is given in wParam, and the control copies the text into the local buffer, so
        // the pointer only has to hold during the send.
        SendMessageW(list.Handle(), LVM_GETITEMTEXTW, 0, LPARAM(&item));
        return std::wstring(text);
    };
    EXPECT_EQ(rowText(), L"row");
    std::wstring fromThread;
    std::thread asking([&] { fromThread = rowText(); });
    // The other thread's send waits until this thread, which owns the list, handles messages.
    // Joining first would leave each thread waiting for the other.
    EXPECT_TRUE(PumpUntil([&] { return !fromThread.empty(); }, 5000));
    asking.join();
    EXPECT_EQ(fromThread, L"row");
    EXPECT_EQ(tree.Caption(node), L"node");
    wchar_t panel[32] = {};
    // SB_GETTEXTW is given no buffer size, so the buffer must be large enough for the text;
    // "panel" and its terminator take 6 of the 32.
    SendMessageW(status.Handle(), SB_GETTEXTW, 0, LPARAM(panel));
    EXPECT_STREQ(panel, L"panel");
    DestroyWindow(tip);
}
