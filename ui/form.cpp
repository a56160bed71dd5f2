/*
 * Builds a top-level window from the form's arguments and carries it through showing, closing and
 * destruction. The kept arguments decide the window's styles and owner each time MakeWindow runs,
 * so RecreateHandle can build the form again after one of them changed. Closing has two paths: a
 * form shown normally asks its callbacks in Close, while for a modal one Close only sets a result,
 * and the loop in ShowModal then asks them through CloseModal. Keys reach IsShortCut from the
 * message loop, before the controls see them.
 */
#include "ui/form.h"

#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/disabled_windows.h"

TForm::~TForm() {
    if (Application.MainForm() == this)
        Application.SetMainForm(nullptr);
    // The menu is the caller's: Windows would destroy it with the window.
    if (Handle() && menu)
        ::SetMenu(Handle(), nullptr);
    // The window goes before the brush, because WM_ERASEBKGND paints with it.
    DestroyHandle();
    if (background)
        DeleteObject(background);
}

DWORD TForm::Style() const {
    DWORD style = WS_CLIPCHILDREN | args.style;
    const DWORD systemMenu = (args.borderIcons & biSystemMenu) ? WS_SYSMENU : 0;
    DWORD boxes = 0;
    if (systemMenu) {
        boxes |= (args.borderIcons & biMinimize) ? WS_MINIMIZEBOX : 0;
        boxes |= (args.borderIcons & biMaximize) ? WS_MAXIMIZEBOX : 0;
    }
    switch (args.borderStyle) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle: style |= WS_OVERLAPPED | WS_CAPTION | systemMenu | boxes; break;
    case bsSizeable:
        style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | systemMenu | boxes;
        break;
    case bsDialog:
    case bsToolWindow: style |= WS_POPUP | WS_CAPTION | systemMenu; break;
    case bsSizeToolWin: style |= WS_POPUP | WS_CAPTION | systemMenu | WS_THICKFRAME; break;
    }
    return style;
}

DWORD TForm::ExStyle() const {
    DWORD exStyle = args.exStyle;
    if (args.borderStyle == bsDialog)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (args.borderStyle == bsToolWindow || args.borderStyle == bsSizeToolWin)
        exStyle |= WS_EX_TOOLWINDOW;
    if (args.stayOnTop)
        exStyle |= WS_EX_TOPMOST;
    // Lets the dialog keys reach the controls inside the form when it is looked at as part of a
    // larger window.
    if (args.dialogKeys)
        exStyle |= WS_EX_CONTROLPARENT;
    if (Application.MainFormOnTaskBar && Application.MainForm() == this)
        exStyle |= WS_EX_APPWINDOW;
    return exStyle;
}

HWND TForm::OwnerWindow() const {
    // An explicit owner decides alone: when it has no window the result is null, and the main form
    // does not take its place.
    if (args.owner)
        return args.owner->Handle();
    // The main form is left out here, since it would otherwise be made its own owner.
    if (Application.MainFormOnTaskBar && Application.MainForm() != this)
        return Application.MainFormHandle();
    return nullptr;
}

bool TForm::MakeWindow(int left, int top, int width, int height, bool visible) {
    TWindowArgs window;
    window.name = args.name;
    window.text = args.caption;
    window.left = left;
    window.top = top;
    window.width = width;
    window.height = height;
    window.visible = visible;
    window.font = args.font;
    return CreateOwnClass(args.className.c_str(), window, Style(), ExStyle(), CS_DBLCLKS, nullptr,
                          OwnerWindow());
}

bool TForm::Create(const TFormArgs& formArgs) {
    if (Handle() || formArgs.className.empty())
        return false;
    args = formArgs;
    color = args.color;
    // Windows widens this rectangle by borders and caption, so left and top turn negative and the
    // full size is right minus left and bottom minus top. No menu is counted, as none is attached
    // during creation.
    RECT frame = {0, 0, args.clientWidth, args.clientHeight};
    AdjustWindowRectEx(&frame, Style(), FALSE, ExStyle());
    if (!MakeWindow(args.left, args.top, frame.right - frame.left, frame.bottom - frame.top, false))
        return false;
    SetIcons(args.icon, args.smallIcon);
    if (args.position == poScreenCenter) {
        CenterOnScreen();
    } else if (args.position == poOwnerFormCenter && args.owner && args.owner->Handle()) {
        // Half of the difference in size goes on each side: an owner from 100 to 900 and a form
        // 300 wide give a left edge of 100 + (800 - 300) / 2 = 350.
        RECT owner = args.owner->BoundsRect();
        SetWindowPos(Handle(), nullptr,
                     owner.left + (owner.right - owner.left - (frame.right - frame.left)) / 2,
                     owner.top + (owner.bottom - owner.top - (frame.bottom - frame.top)) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return true;
}

// Makes the new window while the old one still exists, so that a failure can take the old one back
// together with its menu. The children are moved over only once the new window is there.
bool TForm::RecreateHandle() {
    HWND old = Handle();
    if (!old)
        return false;
    RECT bounds = BoundsRect();
    bool visible = Visible();
    // The caption may have changed since Create, and MakeWindow takes it from the arguments.
    args.caption = Text();
    std::vector<HWND> kept;
    for (TWindow* child : Controls()) {
        if (child->Handle())
            kept.push_back(child->Handle());
    }
    // Taken off first, because destroying the old window would destroy a menu still attached to
    // it.
    if (menu)
        ::SetMenu(old, nullptr);
    HWND detached = ReleaseHandle();
    if (!MakeWindow(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                    false)) {
        AdoptHandle(detached);
        if (menu && menuBarShown)
            ::SetMenu(old, menu->Handle());
        return false;
    }
    // Has to happen before the old window is destroyed, which would take its remaining children
    // with it. The child windows are moved and not made again, so they keep their handles and
    // contents.
    for (HWND child : kept)
        SetParent(child, Handle());
    if (menu && menuBarShown)
        menu->AttachTo(this);
    SetIcons(args.icon, args.smallIcon);
    // The old window's tool tip goes with it.
    DestroyWindow(detached);
    ReapplyHints();
    Realign();
    // Shown without being activated, so that the form does not pull the focus away from another
    // window.
    if (visible)
        ShowWindow(Handle(), SW_SHOWNA);
    return true;
}

TForm* TForm::FromChild(HWND window) {
    if (!window)
        return nullptr;
    // GA_ROOT climbs through parents but not owners, so a control on an owned form gives that form
    // and not its owner. A top-level window that is no form gives null through the cast.
    return dynamic_cast<TForm*>(FromHandle(GetAncestor(window, GA_ROOT)));
}

void TForm::SetClientSize(int width, int height) {
    if (!Handle())
        return;
    RECT frame = {0, 0, width, height};
    // Unlike in Create, the styles and the menu are read from the live window, which may have
    // gained a menu bar since.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(Handle(), GWL_STYLE)),
                       GetMenu(Handle()) != nullptr,
                       DWORD(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetColor(TColor value) {
    color = value;
    // The brush holds the old colour; the next WM_ERASEBKGND makes a new one.
    if (background) {
        DeleteObject(background);
        background = nullptr;
    }
    Invalidate();
}

void TForm::SetIcons(HICON icon, HICON smallIcon) {
    // Kept in the arguments so that RecreateHandle can give the new window the same icons.
    args.icon = icon;
    args.smallIcon = smallIcon;
    if (!Handle())
        return;
    if (icon)
        SendMessageW(Handle(), WM_SETICON, ICON_BIG, LPARAM(icon));
    if (smallIcon)
        SendMessageW(Handle(), WM_SETICON, ICON_SMALL, LPARAM(smallIcon));
}

void TForm::SetBorderStyle(TBorderStyle value) {
    if (value == args.borderStyle)
        return;
    args.borderStyle = value;
    RecreateHandle();
}

void TForm::SetStayOnTop(bool value) {
    // The change is made on the living window; the argument is kept for a later RecreateHandle,
    // which takes WS_EX_TOPMOST from it.
    args.stayOnTop = value;
    if (Handle())
        SetWindowPos(Handle(), value ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::SetMenu(TMainMenu* value) {
    menu = value;
    if (!Handle())
        return;
    if (menu && menuBarShown)
        menu->AttachTo(this);
    else
        ::SetMenu(Handle(), nullptr);
}

void TForm::SetMenuBarShown(bool value) {
    menuBarShown = value;
    SetMenu(menu);
}

void TForm::CenterOnScreen() {
    if (!Handle())
        return;
    // The work area leaves out the task bar and need not start at 0, so its left and top are
    // added: with 60 to 1920 and a form 800 wide, left becomes 60 + (1860 - 800) / 2 = 590.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT bounds = BoundsRect();
    int width = bounds.right - bounds.left;
    int height = bounds.bottom - bounds.top;
    SetWindowPos(Handle(), nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Runs a message loop of its own and returns only when the form is done. A form without a window,
// already modal or already visible is refused with mrNone, which no finished run returns.
int TForm::ShowModal() {
    if (!Handle() || modal || Visible())
        return mrNone;
    modal = true;
    // A result left from an earlier showing would end the loop after its first message.
    modalResult = mrNone;
    TModalScope scope;
    TDisabledWindows disabled(Handle());
    ShowWindow(Handle(), SW_SHOW);
    SetActiveWindow(Handle());
    for (;;) {
        Application.HandleMessage();
        // A handler may have destroyed the window, after which nobody could give an answer any
        // more.
        if (!Handle()) {
            modalResult = mrCancel;
            break;
        }
        // When the program ends, the form's close callbacks are not asked; a result already set is
        // kept.
        if (Application.Terminated()) {
            if (modalResult == mrNone)
                modalResult = mrCancel;
            break;
        }
        // Looked at after each message, so a result set in a handler takes effect once that
        // handler has returned. A refusal in CloseModal sets the result back to mrNone and the
        // loop goes on.
        if (modalResult != mrNone && CloseModal())
            break;
    }
    // Enable the others first, so that activation returns to the owner.
    disabled.EnableAgain();
    if (Handle())
        ShowWindow(Handle(), SW_HIDE);
    modal = false;
    return modalResult;
}

bool TForm::CloseModal() {
    if (OnCloseQuery && !OnCloseQuery()) {
        modalResult = mrNone;
        return false;
    }
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(&action);
    // Only caNone keeps the form open. With any other action the loop ends and ShowModal hides the
    // form, so caMinimize acts here like caHide.
    if (action == caNone) {
        modalResult = mrNone;
        return false;
    }
    // Posted, since ShowModal still uses the form after this returns; the loop that runs the call
    // is one further out.
    if (action == caFree)
        Application.Post([this] { delete this; });
    return true;
}

void TForm::Close() {
    // The callbacks are left to CloseModal, so that they are asked once and not twice.
    if (modal) {
        modalResult = mrCancel;
        return;
    }
    if (OnCloseQuery && !OnCloseQuery())
        return;
    bool isMain = Application.MainForm() == this;
    TCloseAction action = isMain ? caFree : caHide;
    if (OnClose)
        OnClose(&action);
    if (action == caNone)
        return;
    // Whatever action is left ends the program here, so caHide or caMinimize do not keep the main
    // form running.
    if (isMain) {
        // The main form belongs to the program's start-up code, which frees
        // it after Run returns.
        Hide();
        Application.Terminate();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: ShowWindow(Handle(), SW_MINIMIZE); break;
    case caFree:
        Hide();
        // The owner paints what the form uncovered now: the teardown of a
        // form of many controls takes a while, and a paint waits for the
        // posted message before it.
        if (HWND owner = GetWindow(Handle(), GW_OWNER))
            RedrawWindow(owner, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Close may be running inside this form's own WndProc, for WM_CLOSE, and deleting the form
        // at once would return into a destroyed object.
        Application.Post([this] { delete this; });
        break;
    default: break;
    }
}

// The close query is not asked here, as WM_QUERYENDSESSION has asked it already. Windows may end
// the process once WM_ENDSESSION is answered, so the last work has to be done in OnEndSession
// before this returns.
void TForm::EndSession() {
    TCloseAction action = caFree;
    if (OnClose)
        OnClose(&action);
    Hide();
    Application.Terminate();
    if (Application.OnEndSession)
        Application.OnEndSession();
}

bool TForm::IsShortCut(const MSG& message) {
    TShortCut shortCut = ShortCutOfKey(WORD(message.wParam));
    // The form's own handler comes first, so it can take over F1 and any key of the menu.
    if (OnShortCut && OnShortCut(shortCut))
        return true;
    if (shortCut == VK_F1 && args.helpContext) {
        Application.HelpContext(args.helpContext);
        return true;
    }
    if (menu) {
        if (TMenuItem* item = menu->FindShortCut(shortCut)) {
            item->Click();
            return true;
        }
    }
    return false;
}

void TForm::OnResized() {
    if (OnResize)
        OnResize();
}

namespace {

// The first button below window (depth first) that answers the test.
TButton* FindButton(TWindow* window, bool (*wanted)(TButton*)) {
    for (TWindow* child : window->Controls()) {
        auto* button = dynamic_cast<TButton*>(child);
        if (button && button->Handle() && wanted(button))
            return button;
        if (TButton* found = FindButton(child, wanted))
            return found;
    }
    return nullptr;
}

bool IsDefaultButton(TButton* button) {
    // The low four bits hold the button's type as a number, not as flags: BS_AUTOCHECKBOX is 3 and
    // contains the bit of BS_DEFPUSHBUTTON, which is 1, so the whole field has to be compared.
    return (GetWindowLongPtrW(button->Handle(), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
}

bool IsCancelButton(TButton* button) {
    return button->IsCancel();
}

}  // namespace

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case DM_GETDEFID:
        // Enter in IsDialogMessage clicks the default button by its id.
        if (TButton* button = FindButton(this, IsDefaultButton))
            return MAKELRESULT(GetDlgCtrlID(button->Handle()), DC_HASDEFID);
        return 0;
    case WM_COMMAND:
        // Esc in IsDialogMessage asks for IDCANCEL without a control.
        if (LOWORD(wParam) == IDCANCEL && lParam == 0) {
            if (TButton* button = FindButton(this, IsCancelButton)) {
                // A disabled cancel button still uses up the Esc, which then does nothing.
                if (button->Enabled())
                    button->Click();
                return 0;
            }
        }
        return TWindow::WndProc(message, wParam, lParam);
    case WM_CLOSE: Close(); return 0;
    case WM_QUERYENDSESSION:
        // The main form's close query decides for the program; the others
        // close with it.
        if (Application.MainForm() == this && OnCloseQuery)
            return OnCloseQuery() ? TRUE : FALSE;
        return TRUE;
    case WM_ENDSESSION:
        // wParam is zero when the session goes on after all, because some program refused; then
        // nothing is closed.
        if (wParam && Application.MainForm() == this)
            EndSession();
        return 0;
    case WM_ERASEBKGND: {
        // Made at the first erase and kept for the later ones; SetColor and the destructor delete
        // it.
        if (!background)
            background = CreateSolidBrush(ColorToRGB(color));
        RECT client = ClientRect();
        FillRect(reinterpret_cast<HDC>(wParam), &client, background);
        return 1;
    }
    default: return TWindow::WndProc(message, wParam, lParam);
    }
}
