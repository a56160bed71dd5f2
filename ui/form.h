#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ui/menu.h"
#include "ui/window.h"

// The answer of a modal form; the values of the message-box buttons.
enum TModalResult : int {
    mrNone = 0,
    mrOk = IDOK,
    mrCancel = IDCANCEL,
    mrAbort = IDABORT,
    mrRetry = IDRETRY,
    mrIgnore = IDIGNORE,
    mrYes = IDYES,
    mrNo = IDNO,
};

// What closing a form does: nothing, hide it, destroy it (later, from the
// message loop; the form must then be made with new and owned by nobody
// else), or minimise it.
enum TCloseAction {
    caNone,
    caHide,
    caFree,
    caMinimize
};

// The boxes of a form's caption. The minimise and maximise boxes come with
// the system menu and only on a single or sizeable border.
enum TBorderIcon {
    biSystemMenu = 1,
    biMinimize = 2,
    biMaximize = 4,
};

enum TBorderStyle {
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};

enum TPosition {
    poDesigned,
    poScreenCenter,
    poOwnerFormCenter
};

struct TFormArgs {
    // The registered window class name, which other programs may look for
    // (e.g. L"TFrmMIDI"); each name is registered once.
    std::wstring className;
    std::wstring name;
    std::wstring caption;
    // The owning form: an owned form stays above its owner. Without one, and
    // with Application.MainFormOnTaskBar, a form other than the main form is
    // owned by the main form.
    class TForm* owner = nullptr;
    TBorderStyle borderStyle = bsSizeable;
    // bi... flags.
    int borderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition position = poDesigned;
    int left = CW_USEDEFAULT, top = CW_USEDEFAULT;
    int clientWidth = 400, clientHeight = 300;
    TColor color = clBtnFace;
    TFont* font = nullptr;
    // Tab, arrow keys, Enter and Esc move between controls as in a dialog.
    bool dialogKeys = false;
    bool stayOnTop = false;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    // F1 in the form asks Application.HelpContext for this page (0: none).
    int helpContext = 0;
};

// A top-level window of the program. It is made hidden; Show, ShowModal or
// SetVisible show it. Main thread only.
class TForm : public TWindow {
public:
    TForm() = default;
    ~TForm() override;

    bool Create(const TFormArgs& args);
    // Makes the window again (after a change of border style, owner or
    // top-most state, which Windows only takes at creation), keeping its
    // children, menu, caption, position and visibility.
    bool RecreateHandle();

    // The form whose window is this one or holds this one; null for others.
    static TForm* FromChild(HWND window);

    // Shows the form as a modal window: the program's other windows are
    // disabled until ModalResult is set or the form closes, with the modal
    // counter raised. Returns the modal result (mrCancel when closed).
    int ShowModal();
    int ModalResult() const { return modalResult; }
    // Setting a result ends ShowModal (after OnCloseQuery and OnClose).
    void SetModalResult(int value) { modalResult = value; }
    bool Modal() const { return modal; }
    // Asks OnCloseQuery, then OnClose, and does what its action says.
    void Close();

    void SetCaption(const std::wstring& value) { SetText(value); }
    std::wstring Caption() const { return Text(); }
    void SetClientSize(int width, int height);
    TColor Color() const { return color; }
    void SetColor(TColor value);
    void SetIcons(HICON icon, HICON smallIcon);
    TBorderStyle BorderStyle() const { return args.borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    void SetStayOnTop(bool value);
    bool DialogKeys() const { return args.dialogKeys; }
    int HelpContext() const { return args.helpContext; }
    // The page F1 asks for from now on (a form whose shown page changes).
    void SetHelpContext(int value) { args.helpContext = value; }
    TMainMenu* Menu() const { return menu; }
    // Shows the menu bar; the menu stays the caller's.
    void SetMenu(TMainMenu* value);
    // False takes the menu bar off the window; the menu's shortcuts still act.
    void SetMenuBarShown(bool value);
    bool MenuBarShown() const { return menuBarShown; }
    // Centres the form on the screen's work area.
    void CenterOnScreen();

    // False keeps the form open. For the main form it also answers Windows'
    // question whether the session may end (log-off, shut-down).
    std::function<bool()> OnCloseQuery;
    // May change the action (caHide by default; caFree for the main form,
    // whose closing ends the application). For the main form it also runs
    // when the session ends, which ends the application whatever the action.
    std::function<void(TCloseAction* action)> OnClose;
    // The client area changed size, after the layout pass.
    std::function<void()> OnResize;
    // A key with its modifiers went down in the form: true when it was
    // handled (the key goes no further). Asked before the menu's shortcuts.
    std::function<bool(TShortCut shortCut)> OnShortCut;

    // Called by the message loop for WM_KEYDOWN/WM_SYSKEYDOWN of this form or
    // a control on it: OnShortCut, then the main menu's shortcuts.
    bool IsShortCut(const MSG& message);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnResized() override;

private:
    DWORD Style() const;
    DWORD ExStyle() const;
    HWND OwnerWindow() const;
    bool MakeWindow(int left, int top, int width, int height, bool visible);
    // OnCloseQuery and OnClose of a modal form: false keeps it open.
    bool CloseModal();
    // The session ends (the main form only): closed as a close does, then
    // the program ends before the message is answered.
    void EndSession();

    TFormArgs args;
    TColor color = clBtnFace;
    HBRUSH background = nullptr;
    TMainMenu* menu = nullptr;
    bool menuBarShown = true;
    int modalResult = mrNone;
    bool modal = false;
};
