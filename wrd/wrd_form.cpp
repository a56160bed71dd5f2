/*
 * Runs the window around a WRD display: it builds the size menu, fits the display into the client
 * area and handles sizing, moving, dragging and drops. The constructor makes the window, then the
 * menu, then the display, and works out caption and layout last. Sizing by hand goes through
 * ZrWrdKeepAspect, while menu and stored sizes derive the height from the width themselves. Those
 * are client sizes, so FrameSize is added before SetBounds. When the window can't be made, the
 * display and the menu items stay null.
 */
#include "wrd/wrd_form.h"

#include <shellapi.h>
#include <windowsx.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "base/files/file_queries.h"
#include "base/settings/settings_records.h"
#include "base/shell/monitor_fit.h"
#include "ui/application.h"
#include "wrd/wrd_displays.h"

namespace {

constexpr int WrdHelpContext = 33;
// How near an edge of the work area a moved window snaps to it.
constexpr int SnapDistance = 4;

// Edges of WM_SIZING.
bool IsCorner(int edge) {
    return edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMLEFT ||
           edge == WMSZ_BOTTOMRIGHT;
}

}  // namespace

// The width may equal the screen's, but the height must be smaller: on a 1600x1200 screen 1280x960
// is enabled and 1600x1200 is not.
bool ZrWrdSizeItemEnabled(int width, int height, int screenWidth, int screenHeight) {
    if (width == 640)
        return true;
    return width <= screenWidth && height < screenHeight;
}

// Top and bottom edges set the width from the height; the left and right edges fall to default,
// where only the height follows. A corner grows whichever side is too short for the aspect, so the
// client area is not shrunk to fit beyond rounding.
void ZrWrdKeepAspect(int edge, RECT* rect, int frameWidth, int frameHeight, int h) {
    const double cw = double(rect->right - rect->left - frameWidth);
    const double ch = double(rect->bottom - rect->top - frameHeight);
    const double aspect = 640.0 / h;
    // True when a corner leaves the client too narrow for its height. With h 400 a 500x400 client
    // has the ratio 1.25 against 1.6, so the width becomes 640.
    const bool wider = IsCorner(edge) && aspect > cw / ch;
    switch (edge) {
    case WMSZ_TOP:
    case WMSZ_BOTTOM: rect->right = rect->left + frameWidth + int(ch * aspect); break;
    case WMSZ_TOPLEFT:
        if (wider)
            rect->left = rect->right - frameWidth - int(ch * aspect);
        else
            rect->top = rect->bottom - frameHeight - int(cw * h / 640);
        break;
    case WMSZ_TOPRIGHT:
        if (wider)
            rect->right = rect->left + frameWidth + int(ch * aspect);
        else
            rect->top = rect->bottom - frameHeight - int(cw * h / 640);
        break;
    case WMSZ_BOTTOMLEFT:
        if (wider)
            rect->left = rect->right - frameWidth - int(ch * aspect);
        break;
    case WMSZ_BOTTOMRIGHT:
        if (wider)
            rect->right = rect->left + frameWidth + int(ch * aspect);
        break;
    default: break;
    }
    // Sets the final height for each edge, which is why the bottom corners need no branch for a
    // client that is too wide. Truncating twice can move the bottom: with h 480, a client height
    // of 301 gives a width of 401 and then a height of 300.
    rect->bottom = rect->top + frameHeight + (rect->right - rect->left - frameWidth) * h / 640;
}

RECT ZrWrdDisplayBounds(int width, int height, int h) {
    if (width == 0 || height == 0)
        return {0, 0, 0, 0};
    // Two candidates, one filling the width and one the height; the one that fits inside the area
    // is taken. For 1000x480 and h 480 they are 1000x750 and 640x480, so the second wins and lies
    // at left 180, top 0.
    const int heightAtWidth = width * h / 640;
    const int widthAtHeight = height * 640 / h;
    int w, ht;
    // Cross-multiplied to compare without a division; 64 bits keep the products from overflowing.
    if (int64_t(h) * widthAtHeight > int64_t(640) * heightAtWidth) {
        w = width;
        ht = heightAtWidth;
    } else {
        w = widthAtHeight;
        ht = height;
    }
    const int left = (width - w) / 2, top = (height - ht) / 2;
    return {left, top, left + w, top + ht};
}

// The axes are handled apart, and the left and top edges win when the opposite edge is near too.
// The whole rectangle is shifted, so its size stays: a left edge at 3 beside a work area starting
// at 0 gives dx -3.
void ZrWrdSnapToWorkArea(RECT* rect, const RECT& workArea, int snap) {
    int dx = 0, dy = 0;
    if (abs(rect->left - workArea.left) <= snap)
        dx = workArea.left - rect->left;
    else if (abs(rect->right - workArea.right) <= snap)
        dx = workArea.right - rect->right;
    if (abs(rect->top - workArea.top) <= snap)
        dy = workArea.top - rect->top;
    else if (abs(rect->bottom - workArea.bottom) <= snap)
        dy = workArea.bottom - rect->bottom;
    OffsetRect(rect, dx, dy);
}

const wchar_t* ZrWrdShortName(const wchar_t* path) {
    const wchar_t* name = path;
    // Each search starts from what the one before left over, so the order matters:
    // "C:\a\b.zip>dir/x.wrd" becomes "b.zip>dir/x.wrd", then "dir/x.wrd", then "x.wrd". The result
    // points into path and is valid only as long as path is.
    for (const wchar_t* separators = L"\\>/"; *separators; ++separators) {
        if (const wchar_t* at = wcsrchr(name, *separators))
            name = at + 1;
    }
    return name;
}

// The parameter hides the member of the same name; this->kind is the checked value, with anything
// but ZrWrdFormNeo turned into ZrWrdFormSherry.
TWRDForm::TWRDForm(TForm* owner, int kind, HIMAGELIST icons)
    : owner(owner), kind(kind == ZrWrdFormNeo ? ZrWrdFormNeo : ZrWrdFormSherry) {
    if (icons)
        icon = ImageList_GetIcon(icons, this->kind == ZrWrdFormNeo ? 5 : 4, ILD_NORMAL);
    TFormArgs args;
    args.className = L"TWRDForm";
    args.name = kind == ZrWrdFormNeo ? L"WRDFormNeo" : L"WRDFormSherry";
    args.owner = owner;
    args.clientWidth = 640;
    args.clientHeight = 480;
    args.color = clBlack;
    args.icon = icon;
    args.smallIcon = icon;
    // System menu and maximise only.
    args.borderIcons = biSystemMenu | biMaximize;
    if (!Create(args))
        return;
    BuildSizeItems();
    display.reset(ZrNewWrdDisplay(this->kind));
    if (display && display->Create(this)) {
        // The display covers the picture, so its clicks are taken here to drag or maximise the
        // form. Other messages return false and are left to the display.
        display->OnMessage = [this](UINT message, WPARAM, LPARAM, LRESULT* result) {
            if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK)
                return false;
            MouseDown(message == WM_LBUTTONDBLCLK);
            *result = 0;
            return true;
        };
    } else {
        // Without a display Created() is false, and the methods that use it test for null.
        display.reset();
    }
    topMost = false;
    UpdateCaption();
    DragAcceptFiles(Handle(), TRUE);
    // Resizes that came while the window was being made found no display and did nothing, so the
    // display gets its first place here.
    OnResized();
}

TWRDForm::~TWRDForm() {
    // The display (and its worker thread) goes before the window, the
    // window before its icon.
    display.reset();
    DestroyHandle();
    if (icon)
        DestroyIcon(icon);
}

// The size items take positions 0 to 10 and the rest are appended after them. Index 3, the 640
// width, is the default item and reads "&3 640x480" for Sherry WRD; index 10 uses the letter A
// since the digits have run out.
void TWRDForm::BuildSizeItems() {
    const int h = ZrWrdAspectHeight(kind);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    for (int index = 0; index < 11; ++index) {
        const int width = ZrWrdSizeWidths[index], height = width * h / 640;
        wchar_t caption[32];
        swprintf(caption, 32, L"&%c %dx%d", index == 10 ? L'A' : wchar_t(L'0' + index), width,
                 height);
        auto item = std::make_unique<TMenuItem>(
            caption, [this](TMenuItem* clicked) { SizeItemClick(clicked); });
        item->name = L"miSize" + std::to_wstring(index);
        item->SetRadioItem(true);
        item->SetEnabled(ZrWrdSizeItemEnabled(width, height, screenWidth, screenHeight));
        if (index == 3)
            item->SetDefault(true);
        sizeItems[index] = windowMenu.Insert(size_t(index), std::move(item));
    }
    windowMenu.Add(L"-")->name = L"N2";
    miRestore = windowMenu.Add(L"元のサイズに戻す(&R)",
                               [this](TMenuItem*) { ShowWindow(Handle(), SW_RESTORE); });
    miRestore->name = L"miRestore";
    miMax =
        windowMenu.Add(L"最大化(&X)", [this](TMenuItem*) { ShowWindow(Handle(), SW_MAXIMIZE); });
    miMax->name = L"miMax";
    miMainWindow = windowMenu.Add(L"メインウィンドウ(&M)", [this](TMenuItem*) {
        if (owner && owner->Handle()) {
            owner->Show();
            SetForegroundWindow(owner->Handle());
        }
    });
    miMainWindow->name = L"miMainWindow";
    miTopMost =
        windowMenu.Add(L"常に手前に表示(&A)", [this](TMenuItem*) { ApplyTopMost(!topMost, true); });
    miTopMost->name = L"miTopMost";
    windowMenu.Add(L"-")->name = L"N1";
    // Hiding keeps the display running.
    miClose = windowMenu.Add(L"閉じる(&C)", [this](TMenuItem*) { Hide(); });
    miClose->name = L"miClose";
    windowMenu.Add(L"-")->name = L"N4";
    miHelp =
        windowMenu.Add(L"ヘルプ(&H)", [](TMenuItem*) { Application.HelpContext(WrdHelpContext); });
    miHelp->name = L"miHelp";
    windowMenu.OnPopup = [this](TMenuItem*) { PopupMenuPopup(); };
    popupMenu = &windowMenu;
}

void TWRDForm::UpdateCaption() {
    std::wstring caption = kind == ZrWrdFormNeo ? L"Neo WRD - " : L"Sherry WRD - ";
    // The empty string stands in for a missing display, so path[0] can be read either way.
    const wchar_t* path = display ? display->GetFileName() : L"";
    if (display && display->IsOpen() && path[0]) {
        caption += ZrWrdShortName(path);
        caption += L" -";
    } else {
        caption += L"(none) -";
    }
    SetCaption(caption);
}

void TWRDForm::SetShown(bool shown) {
    if (!Handle())
        return;
    if (shown) {
        Show();
        SetForegroundWindow(Handle());
        BringWindowToTop(Handle());
    } else {
        Hide();
    }
}

// Measures what the window adds around its client area in its present state, so callers restore or
// restyle the window before asking.
void TWRDForm::FrameSize(int* width, int* height) const {
    RECT window, client;
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &client);
    *width = (window.right - window.left) - (client.right - client.left);
    *height = (window.bottom - window.top) - (client.bottom - client.top);
}

// Only the stored width decides the size; the height is worked out again for this kind because
// Sherry and Neo WRD share the record. A stored width of 300 is raised to 320, which gives a
// client height of 240 or 200.
void TWRDForm::LoadPlacement() {
    if (!Handle())
        return;
    ZrWrdWindowOptions stored;
    stored.LoadSave(true);
    // Applied without showing, so loading the options leaves a hidden form hidden.
    ApplyTopMost(stored.TopMost != 0, false);
    DragAcceptFiles(Handle(), TRUE);
    int left = stored.Left, top = stored.Top, width = stored.Width, height = stored.Height;
    ZrFitToMonitor(left, top, width, height);
    if (width < 320)
        width = 320;
    int frameWidth, frameHeight;
    FrameSize(&frameWidth, &frameHeight);
    SetBounds(left, top, width + frameWidth, width * ZrWrdAspectHeight(kind) / 640 + frameHeight);
}

void TWRDForm::SavePlacement() {
    if (!Handle())
        return;
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    GetWindowPlacement(Handle(), &placement);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    RECT workArea = {0, 0, 0, 0};
    if (GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor))
        workArea = monitor.rcWork;
    int frameWidth, frameHeight;
    FrameSize(&frameWidth, &frameHeight);
    // The normal position is the restored rectangle even while the window is maximised or
    // minimised, so the full-screen size is not what gets stored.
    const RECT& normal = placement.rcNormalPosition;
    ZrWrdWindowOptions stored;
    stored.Left = normal.left + workArea.left;
    stored.Top = normal.top + workArea.top;
    stored.Width = (normal.right - normal.left) - frameWidth;
    stored.Height = (normal.bottom - normal.top) - frameHeight;
    stored.TopMost = topMost ? 1 : 0;
    stored.LoadSave(false);
}

void TWRDForm::ApplyTopMost(bool value, bool show) {
    if (show) {
        if (!Visible())
            Show();
        SetForegroundWindow(Handle());
    }
    // The display's thread is parked while the window changes.
    if (!display || display->Pause()) {
        SetStayOnTop(value);
        topMost = value;
        miTopMost->SetChecked(value);
        if (display)
            display->Resume();
    }
    DragAcceptFiles(Handle(), TRUE);
}

void TWRDForm::MouseDown(bool doubleClick) {
    if (doubleClick) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof(placement);
        GetWindowPlacement(Handle(), &placement);
        // A minimised or maximised window is restored; only a normal one is maximised.
        ShowWindow(Handle(), placement.showCmd != SW_SHOWNORMAL ? SW_RESTORE : SW_SHOWMAXIMIZED);
        return;
    }
    // Dragged by any point of the picture: a move by the caption.
    ReleaseCapture();
    // The mouse capture must be given up first so that the system's own move loop can take the
    // mouse. The call returns only when the move is over.
    SendMessageW(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void TWRDForm::SizeItemClick(TMenuItem* item) {
    int index = 0;
    while (index < 11 && sizeItems[index] != item)
        ++index;
    if (index == 11)
        return;
    // Restored first, so that the frame is measured and the bounds are set on a normal window. The
    // top left corner stays where it is.
    if (IsZoomed(Handle()) || IsIconic(Handle()))
        ShowWindow(Handle(), SW_RESTORE);
    const int width = ZrWrdSizeWidths[index], height = width * ZrWrdAspectHeight(kind) / 640;
    int frameWidth, frameHeight;
    FrameSize(&frameWidth, &frameHeight);
    const RECT bounds = BoundsRect();
    SetBounds(bounds.left, bounds.top, width + frameWidth, height + frameHeight);
}

void TWRDForm::PopupMenuPopup() {
    const RECT client = ClientRect();
    const int h = ZrWrdAspectHeight(kind);
    // Worked out at each opening because the window can be dragged to sizes that no item has; then
    // none is checked.
    for (int index = 0; index < 11; ++index) {
        const int width = ZrWrdSizeWidths[index];
        sizeItems[index]->SetChecked(width == client.right && width * h / 640 == client.bottom);
    }
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    GetWindowPlacement(Handle(), &placement);
    miRestore->SetEnabled(placement.showCmd != SW_SHOWNORMAL);
    miMax->SetEnabled(!IsZoomed(Handle()));
}

void TWRDForm::OnResized() {
    TForm::OnResized();
    if (!display)
        return;
    const RECT client = ClientRect();
    const RECT bounds = ZrWrdDisplayBounds(client.right, client.bottom, ZrWrdAspectHeight(kind));
    // A minimised window has an empty client area; the display then keeps its last bounds.
    if (bounds.right == bounds.left)
        return;
    display->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left,
                       bounds.bottom - bounds.top);
}

LRESULT TWRDForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Windows uses the rectangle behind lParam as changed here, so the aspect holds during the
    // drag. SetBounds sends no WM_SIZING, hence the separate height sums in LoadPlacement and
    // SizeItemClick.
    case WM_SIZING: {
        int frameWidth, frameHeight;
        FrameSize(&frameWidth, &frameHeight);
        ZrWrdKeepAspect(int(wParam), reinterpret_cast<RECT*>(lParam), frameWidth, frameHeight,
                        ZrWrdAspectHeight(kind));
        break;
    }
    case WM_MOVING: {
        RECT* rect = reinterpret_cast<RECT*>(lParam);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        if (GetMonitorInfoW(MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST), &monitor))
            ZrWrdSnapToWorkArea(rect, monitor.rcWork, SnapDistance);
        break;
    }
    case WM_DROPFILES:
        // Files dropped here act as if dropped on the main window.
        if (owner && owner->Handle())
            return SendMessageW(owner->Handle(), WM_DROPFILES, wParam, lParam);
        // With no owner window to take the drop over, its handle has to be freed here.
        if (ZrIsDropHandle(reinterpret_cast<HDROP>(wParam)))
            DragFinish(reinterpret_cast<HDROP>(wParam));
        return 0;
    // These clicks land on the form itself, such as on the black bars; those on the picture come
    // through the display's OnMessage.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: MouseDown(message == WM_LBUTTONDBLCLK); return 0;
    default: break;
    }
    return TForm::WndProc(message, wParam, lParam);
}
