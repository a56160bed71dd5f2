#include "ui/window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "ui/hint.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace {

// The TWindow of each window of this layer, by handle. It is asked at every
// message and every reflected notification (several times for each cell a
// list shows): a window property would cost a round trip to Wine's window
// server at each ask. Any thread may ask (windows live on several threads).
// Never freed: windows may still be let go of while statics are destroyed.
struct WindowRegistry {
    std::mutex lock;
    std::unordered_map<HWND, TWindow*> windows;
};

WindowRegistry& Registry() {
    static WindowRegistry* registry = new WindowRegistry;
    return *registry;
}

// Control ids only serve WM_MEASUREITEM, which names its control by id:
// unique among siblings is enough.
UINT NextControlId() {
    static UINT next = 100;
    UINT id = next++;
    if (next >= 0xF000)
        next = 100;
    return id;
}

HINSTANCE ProgramInstance() {
    return GetModuleHandleW(nullptr);
}

// Whether a message carries a pointer into its sender's memory. Windows and
// the controls send these (the call is made in the receiver's thread, or the
// system copies what they point at); posted, by any program on the desktop,
// they point at nothing of this process.
bool CarriesPointer(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_SETTINGCHANGE:
    case WM_DEVMODECHANGE:
    case WM_GETMINMAXINFO:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_COPYDATA:
    case WM_NOTIFY:
    case WM_HELP:
    case WM_STYLECHANGING:
    case WM_STYLECHANGED:
    case WM_NCCALCSIZE:
    case WM_GETDLGCODE:
    case WM_SIZING:
    case WM_MOVING:
    case WM_NEXTMENU:
    case WM_MDICREATE:
    case WM_ASKCBFORMATNAME:
    case EM_GETRECT:
    case EM_SETRECT:
    case EM_SETRECTNP:
    case EM_REPLACESEL:
    case EM_GETLINE:
    case EM_SETTABSTOPS:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_GETTEXT:
    case LB_SELECTSTRING:
    case LB_DIR:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_GETSELITEMS:
    case LB_SETTABSTOPS:
    case LB_ADDFILE:
    case LB_GETITEMRECT:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_GETLBTEXT:
    case CB_SELECTSTRING:
    case CB_DIR:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_GETDROPPEDCONTROLRECT: return lParam != 0;
    case EM_GETSEL:
    case CB_GETEDITSEL: return wParam != 0 || lParam != 0;
    case WM_DEVICECHANGE: return (wParam & 0x8000) != 0 && lParam != 0;
    default: return false;
    }
}

// The common controls' messages whose lParam points at a record, a text or a
// function to call. The list view's, tree view's, header's and tab
// control's numbers are theirs alone, so the number tells.
bool ControlMessageCarriesPointer(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case LVM_GETITEMA:
    case LVM_GETITEMW:
    case LVM_SETITEMA:
    case LVM_SETITEMW:
    case LVM_INSERTITEMA:
    case LVM_INSERTITEMW:
    case LVM_FINDITEMA:
    case LVM_FINDITEMW:
    case LVM_GETITEMRECT:
    case LVM_GETITEMPOSITION:
    case LVM_SETITEMPOSITION32:
    case LVM_GETSTRINGWIDTHA:
    case LVM_GETSTRINGWIDTHW:
    case LVM_HITTEST:
    case LVM_GETCOLUMNA:
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNA:
    case LVM_SETCOLUMNW:
    case LVM_INSERTCOLUMNA:
    case LVM_INSERTCOLUMNW:
    case LVM_CREATEDRAGIMAGE:
    case LVM_GETVIEWRECT:
    case LVM_GETORIGIN:
    case LVM_SETITEMSTATE:
    case LVM_GETITEMTEXTA:
    case LVM_GETITEMTEXTW:
    case LVM_SETITEMTEXTA:
    case LVM_SETITEMTEXTW:
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
    case LVM_GETISEARCHSTRINGA:
    case LVM_GETISEARCHSTRINGW:
    case LVM_GETSUBITEMRECT:
    case LVM_SUBITEMHITTEST:
    case LVM_SETCOLUMNORDERARRAY:
    case LVM_GETCOLUMNORDERARRAY:
    case LVM_SETWORKAREAS:
    case LVM_GETWORKAREAS:
    case LVM_GETNUMBEROFWORKAREAS:
    case LVM_SETBKIMAGEA:
    case LVM_SETBKIMAGEW:
    case LVM_GETBKIMAGEA:
    case LVM_GETBKIMAGEW:
    case LVM_INSERTGROUP:
    case LVM_SETGROUPINFO:
    case LVM_GETGROUPINFO:
    case LVM_SETGROUPMETRICS:
    case LVM_GETGROUPMETRICS:
    case LVM_SETTILEVIEWINFO:
    case LVM_GETTILEVIEWINFO:
    case LVM_SETTILEINFO:
    case LVM_GETTILEINFO:
    case LVM_SETINSERTMARK:
    case LVM_GETINSERTMARK:
    case LVM_GETINSERTMARKRECT:
    case LVM_SETINFOTIP:
    case LVM_GETGROUPRECT:
    case LVM_GETEMPTYTEXT:
    case LVM_GETFOOTERRECT:
    case LVM_GETFOOTERINFO:
    case LVM_GETFOOTERITEMRECT:
    case LVM_GETFOOTERITEM:
    case TVM_INSERTITEMA:
    case TVM_INSERTITEMW:
    case TVM_GETITEMRECT:
    case TVM_GETITEMA:
    case TVM_GETITEMW:
    case TVM_SETITEMA:
    case TVM_SETITEMW:
    case TVM_HITTEST:
    case TVM_SORTCHILDRENCB:
    case TVM_GETISEARCHSTRINGA:
    case TVM_GETISEARCHSTRINGW:
    case HDM_INSERTITEMA:
    case HDM_INSERTITEMW:
    case HDM_GETITEMA:
    case HDM_GETITEMW:
    case HDM_SETITEMA:
    case HDM_SETITEMW:
    case HDM_LAYOUT:
    case HDM_HITTEST:
    case HDM_GETITEMRECT:
    case HDM_GETORDERARRAY:
    case HDM_SETORDERARRAY:
    case HDM_GETITEMDROPDOWNRECT:
    case HDM_GETOVERFLOWRECT:
    case TCM_GETITEMA:
    case TCM_GETITEMW:
    case TCM_SETITEMA:
    case TCM_SETITEMW:
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW:
    case TCM_GETITEMRECT:
    case TCM_HITTEST:
    case TCM_ADJUSTRECT: return lParam != 0;
    case LVM_INSERTMARKHITTEST:
    case LVM_GETITEMINDEXRECT:
    case LVM_GETNEXTITEMINDEX:
    case LVM_INSERTGROUPSORTED:
    case LVM_SORTGROUPS:
    case TVM_GETITEMPARTRECT: return wParam != 0 || lParam != 0;
    default: return false;
    }
}

// The status bar's, tool tip's, track bar's and progress bar's messages share
// their numbers above WM_USER with one another and with other windows: one
// with a pointer is told by the class of the window it is posted to.
bool UserRangeMessageCarriesPointer(HWND window, UINT message, LPARAM lParam) {
    if (message < WM_USER || message >= WM_USER + 0x100 || lParam == 0 || !window)
        return false;
    wchar_t name[32] = {};
    if (!GetClassNameW(window, name, 32))
        return false;
    if (lstrcmpiW(name, STATUSCLASSNAMEW) == 0) {
        switch (message) {
        case SB_SETTEXTA:
        case SB_SETTEXTW:
        case SB_GETTEXTA:
        case SB_GETTEXTW:
        case SB_SETPARTS:
        case SB_GETPARTS:
        case SB_GETBORDERS:
        case SB_GETRECT:
        case SB_SETTIPTEXTA:
        case SB_SETTIPTEXTW:
        case SB_GETTIPTEXTA:
        case SB_GETTIPTEXTW: return true;
        default: return false;
        }
    }
    if (lstrcmpiW(name, TOOLTIPS_CLASSW) == 0) {
        switch (message) {
        case TTM_ADDTOOLA:
        case TTM_ADDTOOLW:
        case TTM_DELTOOLA:
        case TTM_DELTOOLW:
        case TTM_NEWTOOLRECTA:
        case TTM_NEWTOOLRECTW:
        case TTM_RELAYEVENT:
        case TTM_GETTOOLINFOA:
        case TTM_GETTOOLINFOW:
        case TTM_SETTOOLINFOA:
        case TTM_SETTOOLINFOW:
        case TTM_HITTESTA:
        case TTM_HITTESTW:
        case TTM_GETTEXTA:
        case TTM_GETTEXTW:
        case TTM_UPDATETIPTEXTA:
        case TTM_UPDATETIPTEXTW:
        case TTM_ENUMTOOLSA:
        case TTM_ENUMTOOLSW:
        case TTM_GETCURRENTTOOLA:
        case TTM_GETCURRENTTOOLW:
        case TTM_WINDOWFROMPOINT:
        case TTM_TRACKACTIVATE:
        case TTM_SETMARGIN:
        case TTM_GETMARGIN:
        case TTM_GETBUBBLESIZE:
        case TTM_ADJUSTRECT:
        case TTM_SETTITLEA:
        case TTM_SETTITLEW:
        case TTM_GETTITLE: return true;
        default: return false;
        }
    }
    if (lstrcmpiW(name, TRACKBAR_CLASSW) == 0) {
        return message == TBM_GETTHUMBRECT || message == TBM_GETCHANNELRECT;
    }
    if (lstrcmpiW(name, PROGRESS_CLASSW) == 0)
        return message == PBM_GETRANGE;
    return false;
}

// Sees every message a loop of the thread takes from its queue (the
// layer's, a message box's, a menu's): one that carries a pointer came
// posted, and is taken as WM_NULL.
LRESULT CALLBACK RefusePostedPointers(int code, WPARAM removal, LPARAM data) {
    if (code == HC_ACTION) {
        auto* message = reinterpret_cast<MSG*>(data);
        if (CarriesPointer(message->message, message->wParam, message->lParam) ||
            ControlMessageCarriesPointer(message->message, message->wParam, message->lParam) ||
            UserRangeMessageCarriesPointer(message->hwnd, message->message, message->lParam)) {
            message->message = WM_NULL;
            message->wParam = 0;
            message->lParam = 0;
        }
    }
    return CallNextHookEx(nullptr, code, removal, data);
}

// Once per thread that makes a window of the layer; the hook ends with the
// thread.
void GuardThreadQueue() {
    thread_local bool guarded = false;
    if (guarded)
        return;
    guarded = SetWindowsHookExW(WH_GETMESSAGE, RefusePostedPointers, nullptr,
                                GetCurrentThreadId()) != nullptr;
}

}  // namespace

TWindow::TWindow() = default;

TWindow::~TWindow() {
    DestroyHandle();
    for (TWindow* child : children)
        child->parent = nullptr;
    if (parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

TWindow* TWindow::FromHandle(HWND window) {
    if (!window)
        return nullptr;
    WindowRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    const auto found = registry.windows.find(window);
    return found != registry.windows.end() ? found->second : nullptr;
}

void TWindow::Attach(HWND window) {
    GuardThreadQueue();
    handle = window;
    WindowRegistry& registry = Registry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.windows[window] = this;
}

void TWindow::Detach() {
    if (!handle)
        return;
    {
        WindowRegistry& registry = Registry();
        std::lock_guard<std::mutex> hold(registry.lock);
        const auto found = registry.windows.find(handle);
        if (found != registry.windows.end() && found->second == this)
            registry.windows.erase(found);
    }
    if (originalProc) {
        SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(originalProc));
        originalProc = nullptr;
    }
    handle = nullptr;
}

void TWindow::DestroyHandle() {
    if (handle)
        DestroyWindow(handle);
    // A window of another thread cannot be destroyed from here; let go of it.
    Detach();
}

HWND TWindow::ReleaseHandle() {
    HWND window = handle;
    Detach();
    return window;
}

void TWindow::JoinParent(const TWindowArgs& args) {
    parent = args.parent;
    name = args.name;
    align = args.align;
    font = args.font ? args.font : (parent ? parent->font : nullptr);
    if (parent)
        parent->children.push_back(this);
}

bool TWindow::CreateControl(const wchar_t* className, const TWindowArgs& args, DWORD style,
                            DWORD exStyle) {
    if (handle || !args.parent || !args.parent->handle)
        return false;
    DWORD fullStyle = style | args.style | WS_CHILD | (args.visible ? WS_VISIBLE : 0);
    HWND window = CreateWindowExW(exStyle | args.exStyle, className, args.text.c_str(), fullStyle,
                                  args.left, args.top, args.width, args.height, args.parent->handle,
                                  reinterpret_cast<HMENU>(UINT_PTR(NextControlId())),
                                  ProgramInstance(), nullptr);
    if (!window)
        return false;
    JoinParent(args);
    Attach(window);
    originalProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
    if (font)
        SendMessageW(window, WM_SETFONT, WPARAM(font->Handle()), FALSE);
    if (align != alNone)
        parent->Realign();
    return true;
}

bool TWindow::CreateOwnClass(const wchar_t* className, const TWindowArgs& args, DWORD style,
                             DWORD exStyle, UINT classStyle, HBRUSH background, HWND owner) {
    if (handle || (args.parent && !args.parent->handle))
        return false;
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    if (!GetClassInfoExW(ProgramInstance(), className, &info)) {
        info.style = classStyle;
        info.lpfnWndProc = OwnClassProc;
        info.hInstance = ProgramInstance();
        info.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        info.hbrBackground = background;
        info.lpszClassName = className;
        if (!RegisterClassExW(&info))
            return false;
    }
    DWORD fullStyle = style | args.style | (args.visible ? WS_VISIBLE : 0);
    HWND parentWindow = owner;
    UINT_PTR id = 0;
    if (args.parent) {
        fullStyle |= WS_CHILD;
        parentWindow = args.parent->handle;
        id = NextControlId();
    }
    JoinParent(args);
    HWND window = CreateWindowExW(exStyle | args.exStyle, className, args.text.c_str(), fullStyle,
                                  args.left, args.top, args.width, args.height, parentWindow,
                                  reinterpret_cast<HMENU>(id), ProgramInstance(), this);
    if (!window) {
        if (parent) {
            auto& siblings = parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
            parent = nullptr;
        }
        return false;
    }
    if (parent && align != alNone)
        parent->Realign();
    return true;
}

LRESULT CALLBACK TWindow::OwnClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindow* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (self)
            self->Attach(window);
    } else {
        self = FromHandle(window);
    }
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return Dispatch(self, window, message, wParam, lParam);
}

LRESULT CALLBACK TWindow::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindow* self = FromHandle(window);
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return Dispatch(self, window, message, wParam, lParam);
}

LRESULT TWindow::Dispatch(TWindow* self, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        // The tool tip may outlive the window (another top-level window's).
        if (!self->hint.empty())
            ZrRemoveHint(window);
        self->OnDestroying();
    }
    // The screen cursor, while one is set, is the cursor of every window of
    // the program's client areas, before any window's own choice; the frames
    // keep their sizing cursors.
    if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT && Screen.Cursor() != crDefault) {
        ::SetCursor(TScreen::CursorHandle(Screen.Cursor()));
        return TRUE;
    }
    LRESULT result = 0;
    if (!(self->OnMessage && self->OnMessage(message, wParam, lParam, &result)))
        result = self->WndProc(message, wParam, lParam);
    if (message == WM_NCDESTROY && self->handle == window) {
        self->Detach();
        return result;
    }
    // A handler may have destroyed the object with its window.
    if (FromHandle(window) != self)
        return result;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (self->OnMouseDown)
            self->OnMouseDown(message == WM_LBUTTONDOWN   ? mbLeft
                              : message == WM_RBUTTONDOWN ? mbRight
                                                          : mbMiddle,
                              GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_SETFOCUS:
        if (self->OnEnter)
            self->OnEnter();
        break;
    default: break;
    }
    return result;
}

LRESULT TWindow::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (originalProc)
        return CallWindowProcW(originalProc, handle, message, wParam, lParam);
    return DefWindowProcW(handle, message, wParam, lParam);
}

bool TWindow::Reflect(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_COMMAND:
        if (lParam) {
            TWindow* control = FromHandle(reinterpret_cast<HWND>(lParam));
            return control && control->OnCommand(HIWORD(wParam), result);
        }
        if (OnMenuCommand(LOWORD(wParam))) {
            *result = 0;
            return true;
        }
        return false;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        TWindow* control = header ? FromHandle(header->hwndFrom) : nullptr;
        return control && control != this && control->OnNotify(header, result);
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_MENU)
            return false;
        TWindow* control = FromHandle(item->hwndItem);
        if (control && control->OnDrawItem(item)) {
            *result = TRUE;
            return true;
        }
        return false;
    }
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_MENU)
            return false;
        TWindow* control = FromHandle(GetDlgItem(handle, item->CtlID));
        if (control && control->OnMeasureItem(item)) {
            *result = TRUE;
            return true;
        }
        return false;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: {
        TWindow* control = FromHandle(reinterpret_cast<HWND>(lParam));
        HBRUSH brush = control ? control->OnCtlColor(reinterpret_cast<HDC>(wParam)) : nullptr;
        if (!brush)
            return false;
        *result = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
        TWindow* control = lParam ? FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr;
        if (control && control->OnScroll(LOWORD(wParam), HIWORD(wParam))) {
            *result = 0;
            return true;
        }
        return false;
    }
    default: return false;
    }
}

LRESULT TWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (Reflect(message, wParam, lParam, &result))
        return result;
    if (message == WM_INITMENUPOPUP && TMenuItem::DispatchPopup(reinterpret_cast<HMENU>(wParam)))
        return 0;
    if (message == WM_CONTEXTMENU) {
        if (TWindow* owner = ContextMenuOwner(reinterpret_cast<HWND>(wParam))) {
            const bool fromKeyboard = GET_X_LPARAM(lParam) == -1 && GET_Y_LPARAM(lParam) == -1;
            const POINT at = fromKeyboard ? owner->ContextMenuPoint()
                                          : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (owner->ContextPopup(at, fromKeyboard))
                return 0;
        }
    }
    if (IsContextMenuKey(message, wParam)) {
        // Asked from the keyboard: as DefWindowProc would, but the same on every
        // control (Wine's tree view and its menu key ask for nothing).
        SendMessageW(handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle), MAKELPARAM(-1, -1));
        return 0;
    }
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED) {
        result = DefaultProc(message, wParam, lParam);
        Realign();
        OnResized();
        return result;
    }
    return DefaultProc(message, wParam, lParam);
}

TWindow* TWindow::ContextMenuOwner(HWND from) {
    // The control the request names, or the nearest window with a menu between
    // it and this one: a control (Wine's tree view) may send the request to its
    // parent, and the parent passes it on naming itself.
    if (!from || (from != handle && !IsChild(handle, from)))
        from = handle;
    for (HWND window = from; window; window = GetParent(window)) {
        TWindow* control = FromHandle(window);
        if (control && control->popupMenu)
            return control;
        if (window == handle)
            break;
    }
    return nullptr;
}

bool TWindow::IsContextMenuKey(UINT message, WPARAM key) {
    if ((message == WM_SYSKEYDOWN || message == WM_KEYDOWN) && key == VK_F10)
        return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    return message == WM_KEYUP && key == VK_APPS;
}

POINT TWindow::ContextMenuPoint() const {
    POINT at = {8, 8};
    ClientToScreen(handle, &at);
    return at;
}

bool TWindow::ContextPopup(POINT at, bool fromKeyboard) {
    if (OnContextPopup && !OnContextPopup(at, fromKeyboard))
        return true;
    // The handler may have taken the menu away.
    if (popupMenu)
        popupMenu->Popup(at.x, at.y, this);
    return true;
}

bool TWindow::OnCommand(WORD, LRESULT*) {
    return false;
}

bool TWindow::OnNotify(NMHDR*, LRESULT*) {
    return false;
}

bool TWindow::OnDrawItem(DRAWITEMSTRUCT*) {
    return false;
}

bool TWindow::OnMeasureItem(MEASUREITEMSTRUCT*) {
    return false;
}

HBRUSH TWindow::OnCtlColor(HDC) {
    return nullptr;
}

bool TWindow::OnScroll(int, int) {
    return false;
}

bool TWindow::OnMenuCommand(UINT id) {
    return TMenuItem::DispatchCommand(id);
}

void TWindow::SetHint(const std::wstring& value) {
    hint = value;
    if (handle)
        ZrSetHint(handle, showHint ? hint : std::wstring());
}

void TWindow::SetShowHint(bool value) {
    showHint = value;
    SetHint(hint);
}

void TWindow::ReapplyHints() {
    if (!hint.empty())
        SetHint(hint);
    for (TWindow* child : children)
        child->ReapplyHints();
}

TWindow* TWindow::FindControl(const std::wstring& controlName) {
    if (name == controlName)
        return this;
    for (TWindow* child : children) {
        if (TWindow* found = child->FindControl(controlName))
            return found;
    }
    return nullptr;
}

std::wstring TWindow::Text() const {
    if (!handle)
        return {};
    int length = GetWindowTextLengthW(handle);
    std::wstring text(size_t(length) + 1, L'\0');
    int got = GetWindowTextW(handle, text.data(), length + 1);
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

void TWindow::SetText(const std::wstring& value) {
    if (handle)
        SetWindowTextW(handle, value.c_str());
}

void TWindow::SetFont(TFont* value) {
    font = value;
    if (handle && font)
        SendMessageW(handle, WM_SETFONT, WPARAM(font->Handle()), TRUE);
}

bool TWindow::Visible() const {
    return handle && (GetWindowLongPtrW(handle, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TWindow::SetVisible(bool value) {
    if (!handle || value == Visible())
        return;
    ShowWindow(handle, value ? SW_SHOW : SW_HIDE);
    if (parent && align != alNone)
        parent->Realign();
}

bool TWindow::Enabled() const {
    return handle && IsWindowEnabled(handle);
}

void TWindow::SetEnabled(bool value) {
    if (handle)
        EnableWindow(handle, value);
}

void TWindow::SetFocus() {
    if (handle)
        ::SetFocus(handle);
}

RECT TWindow::BoundsRect() const {
    RECT rect = {};
    if (!handle)
        return rect;
    GetWindowRect(handle, &rect);
    if (HWND container =
            (GetWindowLongPtrW(handle, GWL_STYLE) & WS_CHILD) ? GetParent(handle) : nullptr)
        MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void TWindow::SetBounds(int left, int top, int width, int height) {
    squeezedExtent = -1;  // the size given is the control's own
    if (!handle)
        return;
    // Already there: the system would change nothing, but still ask the
    // window server and send the window its messages.
    const RECT now = BoundsRect();
    if (now.left == left && now.top == top && now.right - now.left == width &&
        now.bottom - now.top == height)
        return;
    // A moved window paints itself again at its new place: the copy of its
    // old pixels that the system makes otherwise is taken from the parent's
    // surface, where a sibling moved before it or the parent's own resize
    // may have left other pixels (seen under Wine as fragments of buttons).
    SetWindowPos(handle, nullptr, left, top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

int TWindow::Width() const {
    RECT rect = BoundsRect();
    return rect.right - rect.left;
}

int TWindow::Height() const {
    RECT rect = BoundsRect();
    return rect.bottom - rect.top;
}

RECT TWindow::ClientRect() const {
    RECT rect = {};
    if (handle)
        GetClientRect(handle, &rect);
    return rect;
}

void TWindow::SetAlign(TAlign value) {
    align = value;
    if (parent)
        parent->Realign();
}

void TWindow::Realign() {
    // A minimised window's client area has no size: its children would be
    // squeezed to none and keep that when it comes back.
    if (!handle || IsIconic(handle))
        return;
    RECT space = ClientRect();
    std::vector<std::pair<TWindow*, RECT>> placed;
    const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign edge : order) {
        for (TWindow* child : children) {
            if (child->align != edge || !child->handle || !child->Visible())
                continue;
            RECT now = child->BoundsRect();
            int width = now.right - now.left;
            int height = now.bottom - now.top;
            // A child squeezed by a parent too small for it (a page not yet
            // sized, a window dragged small) takes its own size back once
            // there is room, instead of keeping what was left to it.
            const bool vertical = edge == alTop || edge == alBottom;
            if (child->squeezedExtent >= 0 && edge != alClient) {
                if (vertical)
                    height = child->squeezedExtent;
                else
                    width = child->squeezedExtent;
            }
            RECT to = space;
            switch (edge) {
            case alTop:
                to.bottom = std::min(space.top + height, space.bottom);
                space.top = to.bottom;
                break;
            case alBottom:
                to.top = std::max(space.bottom - height, space.top);
                space.bottom = to.top;
                break;
            case alLeft:
                to.right = std::min(space.left + width, space.right);
                space.left = to.right;
                break;
            case alRight:
                to.left = std::max(space.right - width, space.left);
                space.right = to.left;
                break;
            default: break;
            }
            if (edge != alClient) {
                const int wanted = vertical ? height : width;
                const int given = vertical ? to.bottom - to.top : to.right - to.left;
                child->squeezedExtent = given < wanted ? wanted : -1;
            }
            // Already there.
            if (EqualRect(&now, &to))
                continue;
            placed.push_back({child, to});
        }
    }
    if (placed.empty())
        return;
    HDWP batch = BeginDeferWindowPos(int(placed.size()));
    for (auto& [child, to] : placed) {
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (batch)
            batch = DeferWindowPos(batch, child->handle, nullptr, to.left, to.top,
                                   to.right - to.left, to.bottom - to.top, flags);
        else
            SetWindowPos(child->handle, nullptr, to.left, to.top, to.right - to.left,
                         to.bottom - to.top, flags);
    }
    if (batch)
        EndDeferWindowPos(batch);
}

void TWindow::Invalidate() {
    HWND window = handle;
    if (window)
        InvalidateRect(window, nullptr, TRUE);
}

void TWindow::Update() {
    if (handle)
        UpdateWindow(handle);
}

void TWindow::Repaint() {
    Invalidate();
    Update();
}
