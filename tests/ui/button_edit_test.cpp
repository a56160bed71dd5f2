/*
 * Drives real Win32 controls with window messages and checks what their wrapper classes give back:
 * callbacks, state, text, colours and pixels. A control is described by an args struct, made with
 * Create and, where a test listens to it, given its callbacks before the input arrives. Input goes
 * in two ways. A message sent with SendMessageW is handled before the call returns, so its effect
 * can be checked on the next line. A posted one waits for a message loop, which here is run by
 * ShowModal, ProcessMessages, PumpUntil or Settle.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/combo_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/group_box.h"
#include "ui/hint.h"
#include "ui/label.h"
#include "ui/memo.h"
#include "ui/paint_box.h"
#include "ui/panel.h"
#include "ui/status_bar.h"
#include "ui/track_bar.h"
#include "ui/radio_button.h"
#include "ui/screenshot.h"

namespace {

TEST_F(ControlTest, ButtonClickCallsOnClickAndEndsAModalForm) {
    TButtonArgs args = On<TButtonArgs>();
    args.text = L"OK";
    args.modalResult = mrOk;
    args.isDefault = true;
    TButton button;
    ASSERT_TRUE(button.Create(args));
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    // Posted, not sent: the modal loop does not run yet, so the click waits in the queue until
    // ShowModal below dispatches it. Sent here, it would be over before the form was modal.
    PostMessageW(button.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(clicks, 1);
    // BS_DEFPUSHBUTTON is 1 and a plain push button is 0, so this one bit tells the two apart.
    EXPECT_TRUE(GetWindowLongPtrW(button.Handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
}

// Enter and Esc on a form with dialog keys click its default and cancel buttons.
TEST_F(UiTest, DialogKeysClickTheDefaultAndCancelButtons) {
    // Pairs a key with the modal result it must give and the text the button handlers must have
    // collected. A button clicked twice would leave "okok" and fail.
    struct Case {
        WORD key;
        int result;
        const char* clicked;
    } cases[] = {{VK_RETURN, mrOk, "ok"}, {VK_ESCAPE, mrCancel, "cancel"}};
    // Each key gets a new dialog and new buttons, as the key before it has already ended its
    // dialog.
    for (const Case& c : cases) {
        TFormArgs formArgs;
        formArgs.className = L"TFrmDialogKeys";
        formArgs.dialogKeys = true;
        formArgs.borderStyle = bsDialog;
        TForm dialog;
        ASSERT_TRUE(dialog.Create(formArgs));
        TEditArgs editArgs;
        editArgs.parent = &dialog;
        TEdit edit;
        ASSERT_TRUE(edit.Create(editArgs));
        std::string clicked;
        TButtonArgs okArgs;
        okArgs.parent = &dialog;
        okArgs.top = 40;
        okArgs.isDefault = true;
        okArgs.modalResult = mrOk;
        TButton ok;
        ASSERT_TRUE(ok.Create(okArgs));
        ok.OnClick = [&] { clicked += "ok"; };
        // The copy keeps the parent but must drop isDefault, or both buttons would claim Enter.
        TButtonArgs cancelArgs = okArgs;
        cancelArgs.top = 70;
        cancelArgs.isDefault = false;
        cancelArgs.isCancel = true;
        cancelArgs.modalResult = mrCancel;
        TButton cancel;
        ASSERT_TRUE(cancel.Create(cancelArgs));
        cancel.OnClick = [&] { clicked += "cancel"; };
        // Queued before ShowModal so that it runs inside the modal loop, with the dialog up. The
        // key goes to the edit and not to a button, so a click can come about only through the
        // form's handling of dialog keys.
        Application.Post([&] {
            edit.SetFocus();
            PostMessageW(edit.Handle(), WM_KEYDOWN, c.key, 0);
            // Behind the key: ends the dialog when the key did not.
            Application.Post([&] {
                // Both conditions keep a result the key has already set from being replaced. With
                // mrAbort as the fallback, a key that does nothing fails the comparison below
                // instead of hanging the test.
                if (dialog.Modal() && dialog.ModalResult() == mrNone)
                    dialog.SetModalResult(mrAbort);
            });
        });
        EXPECT_EQ(dialog.ShowModal(), c.result) << c.clicked;
        // When the key ends the dialog, the inner callback may still be queued. It refers to the
        // dialog by reference, so it has to run before this pass of the loop destroys the dialog.
        Application.ProcessMessages();
        EXPECT_EQ(clicked, c.clicked);
    }
}

// Any window reports mouse buttons going down and the focus coming in.
TEST_F(ControlTest, MouseDownAndEnterOnEveryKindOfWindow) {
    TLabel label;
    ASSERT_TRUE(label.Create(On<TLabelArgs>()));
    TPanel panel;
    ASSERT_TRUE(panel.Create(On<TPanelArgs>(40)));
    TPaintBox box;
    ASSERT_TRUE(box.Create(On<TWindowArgs>(70)));
    TStatusBar bar;
    TStatusBarArgs barArgs;
    barArgs.parent = &form;
    ASSERT_TRUE(bar.Create(barArgs));
    TEdit edit;
    ASSERT_TRUE(edit.Create(On<TEditArgs>(100)));
    TWindow* windows[] = {&label, &panel, &box, &bar, &edit, &form};
    struct Click {
        UINT message;
        TMouseButton button;
    } clicks[] = {{WM_LBUTTONDOWN, mbLeft}, {WM_RBUTTONDOWN, mbRight}, {WM_MBUTTONDOWN, mbMiddle}};
    // Outlives the loop: the windows' focus changes at the end of the test
    // still call the last callbacks, which are taken off below.
    std::vector<std::wstring> seen;
    for (TWindow* window : windows) {
        seen.clear();
        // The button is written as its enum number, so a left, right and middle click at (3, 4)
        // must read "0 3,4", "1 3,4" and "2 3,4". Changing the order of TMouseButton changes these
        // texts.
        window->OnMouseDown = [&](TMouseButton button, int x, int y) {
            seen.push_back(std::to_wstring(button) + L" " + std::to_wstring(x) + L"," +
                           std::to_wstring(y));
        };
        window->OnEnter = [&] { seen.push_back(L"enter"); };
        for (const Click& click : clicks) {
            // Only the button going down: the edit's right button coming up
            // would open its context menu.
            SendMessageW(window->Handle(), click.message, 0, MAKELPARAM(3, 4));
            // A control may capture the mouse when a button goes down. No button up follows here
            // to end that, so the capture is let go by hand before the next message.
            ReleaseCapture();
        }
        // Sent straight to the window, this counts as the focus coming in even for a window that
        // already has it or would not normally take it.
        SendMessageW(window->Handle(), WM_SETFOCUS, 0, 0);
        // The edit takes the focus when clicked, before its OnMouseDown.
        std::vector<std::wstring> expected = {L"0 3,4", L"1 3,4", L"2 3,4", L"enter"};
        // The edit therefore gives five entries: "enter" from the first click, the three clicks,
        // and "enter" from the message above. The second and third click add none, as the focus is
        // already there.
        if (window == &edit)
            expected.insert(expected.begin(), L"enter");
        EXPECT_EQ(seen, expected) << window->Handle();
        window->OnMouseDown = nullptr;
        window->OnEnter = nullptr;
    }
    // The label takes clicks instead of passing them to the form.
    EXPECT_TRUE(GetWindowLongPtrW(label.Handle(), GWL_STYLE) & SS_NOTIFY);
}

TEST_F(ControlTest, CheckBoxesAndRadioGroupsToggleOnClicks) {
    TCheckBox check;
    TCheckBoxArgs checkArgs = On<TCheckBoxArgs>();
    checkArgs.checked = true;
    ASSERT_TRUE(check.Create(checkArgs));
    TRadioButton radios[3];
    std::vector<int> clicked;
    for (int i = 0; i < 3; ++i) {
        TRadioButtonArgs args = On<TRadioButtonArgs>(40 + 30 * i);
        // The first button starts the group and the other two join it, which is what makes a click
        // on one clear the others.
        args.firstOfGroup = i == 0;
        args.checked = i == 0;
        ASSERT_TRUE(radios[i].Create(args));
        // The index is captured by value: a reference to the loop variable would be dangling by
        // the time of a click.
        radios[i].OnClick = [&clicked, i] { clicked.push_back(i); };
    }
    int checkClicks = 0;
    check.OnClick = [&] { ++checkClicks; };
    EXPECT_TRUE(check.Checked());
    SendMessageW(check.Handle(), BM_CLICK, 0, 0);
    EXPECT_FALSE(check.Checked());
    EXPECT_EQ(checkClicks, 1);
    // Setting the state from code must not look like a click, so the count stays at 1.
    check.SetChecked(true);
    EXPECT_TRUE(check.Checked());
    EXPECT_EQ(checkClicks, 1);

    // The rows run in order on the same three buttons. The last one clicks button 1 while it is
    // already checked: it stays checked and still reports, which is why the list ends in 1, 1.
    struct Case {
        int click;
        bool checked[3];
    } cases[] = {{2, {false, false, true}}, {1, {false, true, false}}, {1, {false, true, false}}};
    for (const Case& c : cases) {
        SendMessageW(radios[c.click].Handle(), BM_CLICK, 0, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(radios[i].Checked(), c.checked[i]) << c.click << " " << i;
    }
    EXPECT_EQ(clicked, (std::vector<int>{2, 1, 1}));
}

TEST_F(ControlTest, EditsReportChangesAndKeepTheirLimits) {
    // A maxLength of 0 sets no limit, as the first row shows. With 4, "abcdef" stops at "abcd";
    // with numbersOnly, "1a2b3" loses its letters and leaves "123".
    struct Case {
        bool numbersOnly;
        int maxLength;
        const wchar_t* typed;
        const wchar_t* result;
    } cases[] = {
        {false, 0, L"abc 123", L"abc 123"},
        {false, 4, L"abcdef", L"abcd"},
        {true, 0, L"1a2b3", L"123"},
    };
    for (const Case& c : cases) {
        TEditArgs args = On<TEditArgs>();
        args.numbersOnly = c.numbersOnly;
        args.maxLength = c.maxLength;
        TEdit edit;
        ASSERT_TRUE(edit.Create(args));
        int changes = 0;
        edit.OnChange = [&] { ++changes; };
        for (const wchar_t* key = c.typed; *key; ++key)
            SendMessageW(edit.Handle(), WM_CHAR, *key, 1);
        EXPECT_EQ(edit.Text(), c.result) << c.typed;
        // At least one per accepted key (Wine also reports refused ones).
        EXPECT_GE(changes, int(wcslen(c.result))) << c.typed;
        // The number of changes so far may vary, so the check of SetText counts from here. Unlike
        // SetChecked on a check box, SetText does report, exactly once. "7" is within the rules of
        // all three rows.
        int before = changes;
        edit.SetText(L"7");
        EXPECT_EQ(changes, before + 1);
    }
}

TEST_F(ControlTest, MemoKeepsLines) {
    TMemoArgs args = On<TMemoArgs>();
    args.height = 100;
    TMemo memo;
    ASSERT_TRUE(memo.Create(args));
    // An empty memo has to count as 0 lines, although the Win32 edit control itself answers
    // EM_GETLINECOUNT with 1 when it holds no text.
    EXPECT_EQ(memo.LineCount(), 0);
    int changes = 0;
    memo.OnChange = [&] { ++changes; };
    memo.AddLine(L"first");
    memo.AddLine(L"\u6b4c\u8a5e");
    // An empty line in the middle is still a line: it is counted, reports a change and shows up in
    // Text as two line breaks in a row.
    memo.AddLine(L"");
    memo.AddLine(L"last");
    EXPECT_EQ(memo.LineCount(), 4);
    EXPECT_EQ(memo.Line(1), L"\u6b4c\u8a5e");
    EXPECT_EQ(memo.Line(2), L"");
    EXPECT_EQ(memo.Line(3), L"last");
    // Index 4 is one past the last of four lines and gives an empty string, the same answer as the
    // empty line at index 2.
    EXPECT_EQ(memo.Line(4), L"");
    EXPECT_EQ(memo.Text(), L"first\r\n\u6b4c\u8a5e\r\n\r\nlast");
    EXPECT_EQ(changes, 4);
    memo.Clear();
    EXPECT_EQ(memo.LineCount(), 0);
}

TEST_F(ControlTest, ComboBoxChoiceByKeyboardCallsOnChange) {
    TComboBoxArgs args = On<TComboBoxArgs>();
    TComboBox combo;
    ASSERT_TRUE(combo.Create(args));
    for (const wchar_t* item : {L"44100 Hz", L"48000 Hz", L"96000 Hz"})
        combo.Add(item);
    EXPECT_EQ(combo.Count(), 3);
    EXPECT_EQ(combo.ItemIndex(), -1);
    std::vector<int> seen;
    // Reads the index inside the callback, so the new choice must already be in place when
    // OnChange is called.
    combo.OnChange = [&] { seen.push_back(combo.ItemIndex()); };
    // A choice made from code stays silent. It also sets the starting point for the keys: from 0,
    // two presses of Down give 1 and then 2.
    combo.SetItemIndex(0);
    EXPECT_TRUE(seen.empty());
    SendMessageW(combo.Handle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(combo.Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(combo.Item(2), L"96000 Hz");
    EXPECT_EQ(combo.Item(3), L"");
    combo.Clear();
    EXPECT_EQ(combo.Count(), 0);
}

TEST_F(ControlTest, LabelColoursAndGroupedControlsReachTheirCallbacks) {
    // Declared ahead of the label, whose args hold a pointer to it, so that it is destroyed after
    // the label.
    TFont font;
    font.SetColor(0x0000FF);
    TLabelArgs labelArgs = On<TLabelArgs>();
    labelArgs.text = L"&Volume";
    labelArgs.color = 0x00FF00;
    labelArgs.font = &font;
    TLabel label;
    ASSERT_TRUE(label.Create(labelArgs));
    // A static control asks its parent for its colours with WM_CTLCOLORSTATIC. Sending that by
    // hand shows the answer without reading pixels: the background comes back as a brush, the text
    // colour is left set on the DC, so it must be read before the DC is released.
    HDC dc = GetDC(label.Handle());
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessageW(form.Handle(), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(label.Handle())));
    LOGBRUSH info = {};
    ASSERT_TRUE(GetObjectW(brush, sizeof(info), &info));
    EXPECT_EQ(info.lbColor, COLORREF(0x00FF00));
    EXPECT_EQ(GetTextColor(dc), COLORREF(0x0000FF));
    ReleaseDC(label.Handle(), dc);

    TGroupBox group;
    TWindowArgs groupArgs = On<TWindowArgs>(40);
    groupArgs.height = 100;
    groupArgs.text = L"Output";
    ASSERT_TRUE(group.Create(groupArgs));
    TCheckBoxArgs inside;
    inside.parent = &group;
    inside.name = L"exclusive";
    inside.left = 10;
    inside.top = 20;
    TCheckBox check;
    ASSERT_TRUE(check.Create(inside));
    int clicks = 0;
    check.OnClick = [&] { ++clicks; };
    // The button notifies its direct parent, here the group box, so the callback is reached only
    // if the group hands the notification on.
    SendMessageW(check.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    // The check box is a child of the group and not of the form, so the search by name has to go
    // below the form's direct children.
    EXPECT_EQ(form.FindControl(L"exclusive"), &check);
}

// A group box that holds controls, shown as the user sees it: its inside is
// the face colour wherever no control covers it, and the clicks, typing and
// keys in the controls reach both their own handlers (once) and the form, as
// they would on the form itself.
TEST_F(ControlTest, AGroupBoxHoldingControlsPaintsItsInsideAndPassesTheirNotificationsOn) {
    std::vector<std::pair<UINT, HWND>> seen;
    form.OnMessage = [&](UINT message, WPARAM, LPARAM lParam, LRESULT*) {
        // WM_NOTIFY names its sender in the NMHDR that lParam points to, while the other messages
        // recorded here carry the control's handle in lParam itself.
        if (message == WM_NOTIFY)
            seen.push_back({message, reinterpret_cast<NMHDR*>(lParam)->hwndFrom});
        else if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_CTLCOLOREDIT ||
                 message == WM_CTLCOLORBTN || message == WM_CTLCOLORSTATIC)
            seen.push_back({message, reinterpret_cast<HWND>(lParam)});
        return false;
    };
    TWindowArgs groupArgs = On<TWindowArgs>();
    groupArgs.width = 360;
    groupArgs.height = 260;
    groupArgs.text = L"Output";
    TGroupBox group;
    ASSERT_TRUE(group.Create(groupArgs));
    TCheckBoxArgs checkArgs;
    checkArgs.parent = &group;
    checkArgs.text = L"Exclusive";
    checkArgs.left = 10;
    checkArgs.top = 20;
    checkArgs.width = 150;
    checkArgs.height = 24;
    TCheckBox check;
    ASSERT_TRUE(check.Create(checkArgs));
    int clicks = 0;
    check.OnClick = [&] { ++clicks; };
    TEditArgs editArgs;
    editArgs.parent = &group;
    editArgs.left = 10;
    editArgs.top = 56;
    editArgs.width = 150;
    editArgs.height = 22;
    TEdit edit;
    ASSERT_TRUE(edit.Create(editArgs));
    int changes = 0;
    edit.OnChange = [&] { ++changes; };
    TTrackBarArgs barArgs;
    barArgs.parent = &group;
    barArgs.left = 10;
    barArgs.top = 200;
    barArgs.width = 150;
    barArgs.height = 30;
    TTrackBar bar;
    ASSERT_TRUE(bar.Create(barArgs));
    int moves = 0;
    bar.OnChange = [&](int) { ++moves; };

    form.Show();
    form.Update();
    // Matches message and sender together, so that one control's traffic cannot stand in for
    // another's.
    auto sawFrom = [&](UINT message, HWND control) {
        for (const auto& [what, from] : seen) {
            if (what == message && from == control)
                return true;
        }
        return false;
    };
    // The edit asks for its colours when it paints, so this waits until drawing has reached the
    // controls before the picture is taken.
    EXPECT_TRUE(PumpUntil([&] { return sawFrom(WM_CTLCOLOREDIT, edit.Handle()); }));
    // GDI may batch its drawing, so it is flushed after the capture and before the pixels are read
    // directly through ScanLine.
    TBitmap picture;
    ASSERT_TRUE(ZrCaptureWindow(group.Handle(), &picture));
    GdiFlush();
    // Right of the controls and below them, clear of the frame.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The controls span x from 10 to 160. The first area starts at 170, to their right; the second
    // fits between the edit, which ends at 56 + 22 = 78, and the track bar, which starts at 200.
    // Moving a control means moving these too.
    const RECT clear[] = {{170, 24, 340, 240}, {12, 90, 170, 190}};
    for (const RECT& area : clear) {
        int other = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x)
                other += PixelOf(picture.ScanLine(y), x) != face;
        }
        EXPECT_EQ(other, 0) << "inside the group at " << area.left << "," << area.top;
    }

    RECT box = {};
    GetClientRect(check.Handle(), &box);
    // For a client area 24 high this is the point (8, 12), near the left edge where the box is
    // drawn.
    const LPARAM middle = MAKELPARAM(8, (box.bottom - box.top) / 2);
    PostMessageW(check.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageW(check.Handle(), WM_LBUTTONUP, 0, middle);
    EXPECT_TRUE(PumpUntil([&] { return clicks > 0; }));
    edit.SetFocus();
    PostMessageW(edit.Handle(), WM_CHAR, L'7', 1);
    EXPECT_TRUE(PumpUntil([&] { return changes > 0; }));
    bar.SetFocus();
    PostMessageW(bar.Handle(), WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_TRUE(PumpUntil([&] { return moves > 0; }));
    // The waits above end at the first callback. Letting the queue run dry here gives a second,
    // unwanted one time to arrive, so that the exact counts below can catch it.
    Settle();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(check.Checked());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit.Text(), L"7");
    EXPECT_TRUE(sawFrom(WM_COMMAND, check.Handle()));
    EXPECT_TRUE(sawFrom(WM_COMMAND, edit.Handle()));
    EXPECT_TRUE(sawFrom(WM_NOTIFY, bar.Handle()));
    EXPECT_TRUE(sawFrom(WM_HSCROLL, bar.Handle()));
    EXPECT_EQ(bar.Position(), 1);
    EXPECT_TRUE(ZrSaveWindowPng(form.Handle(), (ArtifactsFolder() + L"\\group_box.png").c_str()));
}

}  // namespace

// The mouse resting on a control with a hint brings up a tool tip with the
// hint (lines broken at "\r\n"), for as long as the application says; a
// control without a hint, one whose ShowHint is off or one that went shows
// none. Labels show theirs too, and a form made anew keeps its controls'.
TEST_F(UiTest, TheMouseRestingOnAControlShowsItsHint) {
    TFormArgs formArgs;
    formArgs.className = L"TFrmHints";
    formArgs.clientWidth = 300;
    formArgs.clientHeight = 200;
    TForm form;
    ASSERT_TRUE(form.Create(formArgs));
    // Held by pointer so that the button can be destroyed halfway, while the form and the label
    // live on.
    auto button = std::make_unique<TButton>();
    TButtonArgs buttonArgs;
    buttonArgs.parent = &form;
    buttonArgs.text = L"Play";
    buttonArgs.left = 10;
    buttonArgs.top = 10;
    ASSERT_TRUE(button->Create(buttonArgs));
    TLabel label;
    TLabelArgs labelArgs;
    labelArgs.parent = &form;
    labelArgs.text = L"path";
    labelArgs.left = 10;
    labelArgs.top = 60;
    ASSERT_TRUE(label.Create(labelArgs));
    TButton plain;
    buttonArgs.text = L"Plain";
    buttonArgs.top = 110;
    ASSERT_TRUE(plain.Create(buttonArgs));
    // Application is shared with the other tests, so the old pause is put back at the end.
    const int savedPause = Application.HintHidePause;
    Application.HintHidePause = 3500;
    button->SetHint(L"再生(+Ctrl でフェードイン)");
    label.SetHint(L"C:\\Music\\a.mpc\r\nDoubleClick to folder");
    form.Show();
    // A tool tip normally shows only while the window that owns it is active.
    SetForegroundWindow(form.Handle());
    Settle();
    // The mouse comes onto the window and rests there.
    auto rest = [](TWindow& on) {
        // The cursor is placed in screen coordinates and the same spot, 5 pixels in, is posted as
        // a client point. The posted move makes sure the control hears of the mouse even if the
        // cursor was already there.
        RECT place = {};
        GetWindowRect(on.Handle(), &place);
        SetCursorPos(place.left + 5, place.top + 5);
        PostMessageW(on.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    };
    // Gives false when the hint has not come up within the wait, in milliseconds.
    auto shows = [&](TWindow& on, const std::wstring& hint, DWORD wait = 5000) {
        rest(on);
        return PumpUntil([&] { return HintUnderMouse(on.Handle()) == hint; }, wait);
    };
    EXPECT_TRUE(shows(*button, L"再生(+Ctrl でフェードイン)"));
    HWND tip = ZrHintWindowOf(button->Handle());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 3500);
    RECT oneLine = {};
    GetWindowRect(tip, &oneLine);
    EXPECT_TRUE(shows(label, L"C:\\Music\\a.mpc\r\nDoubleClick to folder"));
    RECT twoLines = {};
    // Measures the same tool tip window as before, now with the label's hint in it.
    GetWindowRect(tip, &twoLines);
    EXPECT_GT(2 * (twoLines.bottom - twoLines.top), 3 * (oneLine.bottom - oneLine.top));
    // The caption is what must not show up as a hint. Success here uses up the whole wait, so it
    // is kept shorter.
    EXPECT_FALSE(shows(plain, L"Plain", 1500));
    EXPECT_EQ(ZrShownHint(plain.Handle()), L"");

    // ShowHint off keeps the text but shows nothing; on again shows it.
    button->SetShowHint(false);
    EXPECT_EQ(button->Hint(), L"再生(+Ctrl でフェードイン)");
    EXPECT_EQ(ZrShownHint(button->Handle()), L"");
    button->SetShowHint(true);
    // A text different from the earlier one, so that a tip left over from before cannot pass for
    // the new hint.
    button->SetHint(L"次の曲");
    EXPECT_TRUE(shows(*button, L"次の曲"));

    // A new handle of the form keeps its controls' hints, and they come up.
    ASSERT_TRUE(form.RecreateHandle());
    // Asked before the mouse moves again, so the hints must have been carried over by the new
    // handle itself.
    EXPECT_EQ(ZrShownHint(button->Handle()), L"次の曲");
    EXPECT_EQ(ZrShownHint(label.Handle()), L"C:\\Music\\a.mpc\r\nDoubleClick to folder");
    EXPECT_TRUE(shows(label, L"C:\\Music\\a.mpc\r\nDoubleClick to folder"));

    // A control that goes takes its hint with it.
    tip = ZrHintWindowOf(button->Handle());
    // The tool tip was looked up again just above, as the form's new handle may have brought a new
    // one. The count must fall by exactly one, so the other hints stay.
    const LRESULT tools = SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0);
    button.reset();
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), tools - 1);
    Application.HintHidePause = savedPause;
}
