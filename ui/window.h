#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/graphics.h"

// How a child fills its parent in the layout pass: docked to an edge (in the
// order of the children, each taking the space the earlier ones left) or
// filling what remains.
enum TAlign {
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient
};

enum TMouseButton {
    mbLeft,
    mbRight,
    mbMiddle
};

class TPopupMenu;

// A message hook: true when it answered the message in *result; the window's
// own handling is then skipped.
using TMessageHook =
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)>;

// Where a window is made: its parent (null for a top-level window, whose owner
// it is then), its name for FindControl, position and size, alignment, and its
// styles on top of those its class adds.
struct TWindowArgs {
    class TWindow* parent = nullptr;
    std::wstring name;
    std::wstring text;
    int left = 0, top = 0, width = 100, height = 25;
    TAlign align = alNone;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool visible = true;
    // The font of the control; null takes the parent's.
    TFont* font = nullptr;
};

// The base of every window and control of the layer. A TWindow owns its HWND:
// the handle is destroyed with the object, and an object whose window is
// destroyed by Windows (a parent going away) lets go of it. Messages go
// through the virtual WndProc, whose base implementation reflects the
// notifications a control sends its parent (WM_COMMAND, WM_NOTIFY,
// WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*, WM_HSCROLL/WM_VSCROLL) back to
// the TWindow of that control, and lays out aligned children on WM_SIZE.
// Messages whose parameters are pointers (WM_NOTIFY, WM_DRAWITEM, ...) are
// taken only sent: on a thread that made a window of the layer, every loop
// takes one that arrives posted (from any program) as WM_NULL.
// A TWindow is used on the thread that made its handle only; Invalidate is
// the exception (any thread).
class TWindow {
public:
    TWindow();
    virtual ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return handle; }
    bool HandleAllocated() const { return handle != nullptr; }
    // The object of a window of this layer, or null for any other window.
    static TWindow* FromHandle(HWND window);

    const std::wstring& Name() const { return name; }
    void SetName(const std::wstring& value) { name = value; }
    TWindow* Parent() const { return parent; }
    // The children made with this window as parent, in creation order.
    const std::vector<TWindow*>& Controls() const { return children; }
    // This window or the first of its descendants with the name (depth first);
    // null when none has it.
    TWindow* FindControl(const std::wstring& controlName);

    std::wstring Text() const;
    void SetText(const std::wstring& value);
    // The font the window draws its text with; the object stays the caller's
    // and must live as long as the window uses it.
    void SetFont(TFont* value);
    TFont* Font() const { return font; }

    bool Visible() const;
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool value);
    void SetFocus();

    // Position and size relative to the parent's client area (the screen for
    // a top-level window).
    RECT BoundsRect() const;
    void SetBounds(int left, int top, int width, int height);
    int Width() const;
    int Height() const;
    RECT ClientRect() const;
    // Alignment in the parent; a change lays the parent out again.
    TAlign Align() const { return align; }
    void SetAlign(TAlign value);
    // One layout pass over the aligned children: edges first in child order,
    // then the client-aligned ones fill what is left. Hidden children take no
    // space.
    void Realign();

    // The hint the window shows in a tool tip while the mouse rests on it
    // ("\r\n" breaks its lines; empty: none), while ShowHint is on.
    const std::wstring& Hint() const { return hint; }
    void SetHint(const std::wstring& value);
    bool ShowHint() const { return showHint; }
    void SetShowHint(bool value);
    // Gives this window's and its descendants' hints to the tool tip of the
    // top-level window they are in now (after a new top-level handle).
    void ReapplyHints();

    // Asks for a repaint; any thread may call it.
    void Invalidate();
    // Paints what is invalid now.
    void Update();
    void Repaint();

    // Seen before the window's own handling of every message.
    TMessageHook OnMessage;
    // A mouse button went down on the window (client coordinates), after the
    // window's own handling of it.
    std::function<void(TMouseButton button, int x, int y)> OnMouseDown;
    // The window received the keyboard focus.
    std::function<void()> OnEnter;

    // The menu of a right click on the window, of Shift+F10 or the menu key
    // while it has the focus, and of a child without a menu of its own that
    // passes the request on (DefWindowProc hands WM_CONTEXTMENU to the parent,
    // under Wine naming the child that passed it, not the one clicked): the
    // window opens it itself. Stays the caller's.
    TPopupMenu* popupMenu = nullptr;
    // Before popupMenu opens at the screen point (fromKeyboard: the point the
    // window chose for the keyboard): false opens nothing (the handler showed
    // a menu of its own or none is wanted).
    std::function<bool(POINT at, bool fromKeyboard)> OnContextPopup;

protected:
    // Makes an HWND of a registered system class (a common control) and
    // subclasses it, so that its messages reach WndProc too.
    bool CreateControl(const wchar_t* className, const TWindowArgs& args, DWORD style,
                       DWORD exStyle = 0);
    // Makes an HWND of the layer's own class of this name, registered once
    // per name with this class style and background.
    bool CreateOwnClass(const wchar_t* className, const TWindowArgs& args, DWORD style,
                        DWORD exStyle = 0, UINT classStyle = CS_DBLCLKS,
                        HBRUSH background = nullptr, HWND owner = nullptr);
    // Destroys the window now (the object stays).
    void DestroyHandle();
    // Lets go of the window without destroying it (its messages no longer
    // reach this object) and returns it; AdoptHandle takes one back.
    HWND ReleaseHandle();
    void AdoptHandle(HWND window) { Attach(window); }

    // The message handler. Overrides handle what they need and give the rest
    // to the base, which reflects notifications and calls DefaultProc.
    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The class's own handling: the control's original procedure, or
    // DefWindowProcW.
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Notifications this control sent its parent, reflected back to it. Each
    // returns true when it handled the notification and set *result.
    virtual bool OnCommand(WORD code, LRESULT* result);
    virtual bool OnNotify(NMHDR* header, LRESULT* result);
    virtual bool OnDrawItem(DRAWITEMSTRUCT* item);
    virtual bool OnMeasureItem(MEASUREITEMSTRUCT* item);
    // The background brush for WM_CTLCOLOR*; null leaves the default.
    virtual HBRUSH OnCtlColor(HDC dc);
    // WM_HSCROLL/WM_VSCROLL of a control (track bar, scroll bar).
    virtual bool OnScroll(int code, int position);
    // The menu command or accelerator with this id reached this window.
    virtual bool OnMenuCommand(UINT id);

    // The screen point where a menu asked for from the keyboard opens: by
    // default near the window's top-left corner.
    virtual POINT ContextMenuPoint() const;
    // WM_CONTEXTMENU reached the window with popupMenu set (at: screen
    // coordinates, -1/-1 from the keyboard): opens the menu; true when the
    // request is answered here.
    virtual bool ContextPopup(POINT at, bool fromKeyboard);

    // The client area changed size (after the layout pass).
    virtual void OnResized() {}
    // The window is being destroyed; the handle is still valid.
    virtual void OnDestroying() {}

    TWindow* parent = nullptr;
    TFont* font = nullptr;

private:
    static LRESULT CALLBACK OwnClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT Dispatch(TWindow* self, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The window whose menu a WM_CONTEXTMENU naming from opens; null for none.
    TWindow* ContextMenuOwner(HWND from);
    // Shift+F10 or the menu key, which ask for the focused window's menu.
    static bool IsContextMenuKey(UINT message, WPARAM key);
    void Attach(HWND window);
    void Detach();
    void JoinParent(const TWindowArgs& args);
    bool Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    HWND handle = nullptr;
    WNDPROC originalProc = nullptr;  // subclassed controls only
    std::wstring name;
    std::vector<TWindow*> children;
    TAlign align = alNone;
    // The height (top, bottom) or width (left, right) an aligned child had
    // before a parent too small for it squeezed it; -1 when it has its own.
    int squeezedExtent = -1;
    std::wstring hint;
    bool showHint = true;
};
