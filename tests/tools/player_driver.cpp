/*
 * Finds, reads and operates the windows of a running player from a separate process: DDE carries
 * questions and command lines, posted messages and synthetic input carry menu commands, clicks and
 * keys. Waiting is done by polling, with Pause between the tries so that this thread goes on
 * taking messages. Where a control answers through a pointer, RemoteBuffer supplies memory inside
 * the process that owns the control. No state is kept between calls; each finds its windows and
 * opens its link or handles anew. Posted clicks and commands return once queued, so a caller that
 * needs their effect has to wait for it, for example with WaitForAnswer.
 */
#include "tests/tools/player_driver.h"

#include <commctrl.h>

#include <cstdlib>
#include <vector>

#include "base/shell/dde_link.h"
#include "ui/screenshot.h"

namespace player_driver {

namespace {

// Given to Connect for both of its name arguments, by Request and Execute alike.
const wchar_t Service[] = L"Orvane Player";

// What FindTopLevel looks for and where it leaves the result. A null title accepts any caption;
// found stays null when nothing matches.
struct Search {
    const wchar_t* className;
    const wchar_t* title;
    HWND found;
};

// Class and title must match whole and in case. Returning FALSE ends the enumeration, so the first
// match wins; TRUE goes on to the next window.
BOOL CALLBACK FindTopLevel(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    if (wcscmp(name, search->className) != 0)
        return TRUE;
    if (search->title) {
        wchar_t title[1024] = L"";
        GetWindowTextW(window, title, 1024);
        if (wcscmp(title, search->title) != 0)
            return TRUE;
    }
    search->found = window;
    return FALSE;
}

// Waits while taking this thread's messages: a starting player's DDE client
// sends its initiate message to every top-level window, the driver's too, and
// waits for the answer.
void Pause(DWORD ms) {
    // The messages are drained before the clock is looked at, so even a pause of 0 ms answers what
    // is waiting.
    const DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 0x20, or 32 ms.
        const DWORD waited = GetTickCount() - start;
        if (waited >= ms)
            return;
        // Wakes at a new message or when the rest of the time is over, whichever comes first; the
        // loop then works out the remainder again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - waited, QS_ALLINPUT);
    }
}

HWND FindNow(const wchar_t* className, const wchar_t* title) {
    Search search = {className, title, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Appends the text of each static control to the string behind context, one per line. Empty ones,
// such as a control that shows just an icon, add no blank line. Returning TRUE throughout makes
// the enumeration visit all children.
BOOL CALLBACK CollectText(HWND child, LPARAM context) {
    wchar_t name[64] = L"";
    GetClassNameW(child, name, 64);
    if (_wcsicmp(name, L"Static") == 0) {
        wchar_t text[2048] = L"";
        GetWindowTextW(child, text, 2048);
        auto* out = reinterpret_cast<std::wstring*>(context);
        if (text[0]) {
            if (!out->empty())
                *out += L"\n";
            *out += text;
        }
    }
    return TRUE;
}

}  // namespace

// Fails when no conversation came about or the request got no answer; answer is then left as it
// was. A null answer pointer is allowed for callers that need just the success.
bool Request(const wchar_t* item, std::wstring* answer, DWORD timeoutMs) {
    ZrDdeLink link;
    link.Connect(nullptr, Service, Service);
    wchar_t* text = nullptr;
    const bool ok = link.conversation && link.Request(&text, item, timeoutMs);
    // The text is copied before free releases it; a success without text becomes an empty string.
    if (ok && answer)
        *answer = text ? text : L"";
    free(text);
    link.Disconnect();
    return ok;
}

bool Execute(const wchar_t* commandLine, DWORD timeoutMs) {
    ZrDdeLink link;
    link.Connect(nullptr, Service, Service);
    const bool ok = link.conversation && link.Execute(commandLine, timeoutMs);
    link.Disconnect();
    return ok;
}

// Asks again about every 50 ms until the answer equals expected exactly. last receives the final
// answer in both outcomes, which lets a caller report what came instead.
bool WaitForAnswer(const wchar_t* item, const std::wstring& expected, DWORD timeoutMs,
                   std::wstring* last) {
    const DWORD start = GetTickCount();
    std::wstring answer;
    for (;;) {
        // Request leaves the string alone when it fails, so without this a failed try would report
        // the answer of the try before.
        answer.clear();
        if (Request(item, &answer, 2000) && answer == expected)
            break;
        // Checked after a try, so a timeout of 0 still asks once, and a slow request of up to 2000
        // ms can carry the call past its timeout.
        if (GetTickCount() - start >= timeoutMs) {
            if (last)
                *last = answer;
            return false;
        }
        Pause(50);
    }
    if (last)
        *last = answer;
    return true;
}

// The search comes before the clock, so a timeout of 0 is a single look without waiting. Null
// means that no window matched in time.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND window = FindNow(className, title))
            return window;
        if (GetTickCount() - start >= timeoutMs)
            return nullptr;
        Pause(20);
    }
}

// True means that the message was queued, not that the window has handled it.
bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(window, message, wParam, lParam) != FALSE;
}

// A null or closed window gives an empty string; a caption is cut at 1023 characters.
std::wstring Caption(HWND window) {
    wchar_t title[1024] = L"";
    if (IsWindow(window))
        GetWindowTextW(window, title, 1024);
    return title;
}

// A high word of 0 and an lParam of 0 mark the command as coming from a menu. It is posted, not
// sent, so a command that opens a modal box does not hold up the caller, who may have to answer
// that box.
bool Command(HWND window, int id) {
    return IsWindow(window) && PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0) != FALSE;
}

namespace {

// Searches depth first and returns the id of the first item whose caption begins with the given
// one, or -1. A submenu's own caption is not compared, since it has no command to run.
int FindMenuItem(HMENU menu, const std::wstring& caption) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[512] = L"";
        GetMenuStringW(menu, static_cast<UINT>(i), text, 512, MF_BYPOSITION);
        std::wstring plain;
        // The ampersands that mark access keys are dropped, so "&Open...\tCtrl+O" is found by
        // "Open". The comparison heeds case.
        for (const wchar_t* at = text; *at; ++at) {
            if (*at != L'&')
                plain += *at;
        }
        if (HMENU sub = GetSubMenu(menu, i)) {
            // A miss in one submenu gives -1, and the search goes on with the next item of this
            // menu.
            const int id = FindMenuItem(sub, caption);
            if (id >= 0)
                return id;
        } else if (plain.compare(0, caption.size(), caption) == 0) {
            const UINT id = GetMenuItemID(menu, i);
            if (id != static_cast<UINT>(-1))
                return static_cast<int>(id);
        }
    }
    return -1;
}

}  // namespace

int MenuItemId(HWND window, const wchar_t* caption) {
    HMENU menu = IsWindow(window) ? GetMenu(window) : nullptr;
    // An empty caption is refused because it is a prefix of anything and would pick the first
    // item, even a separator.
    return menu && caption && caption[0] ? FindMenuItem(menu, caption) : -1;
}

// The input goes to whichever window has the keyboard focus, so the player must be in front before
// the call.
bool PressKey(UINT modifiers, UINT key) {
    std::vector<INPUT> inputs;
    const auto add = [&inputs](UINT virtualKey, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(virtualKey);
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(input);
    };
    // Modifiers go down in this order and come up in reverse, around the key. Ctrl+Shift+P makes
    // six inputs: Ctrl, Shift and P down, then P, Shift and Ctrl up.
    const UINT held[3][2] = {{MOD_CONTROL, VK_CONTROL}, {MOD_SHIFT, VK_SHIFT}, {MOD_ALT, VK_MENU}};
    for (const auto& pair : held) {
        if (modifiers & pair[0])
            add(pair[1], false);
    }
    add(key, false);
    add(key, true);
    for (int i = 2; i >= 0; --i) {
        if (modifiers & held[i][0])
            add(held[i][1], true);
    }
    // One call for the whole sequence keeps other keyboard input from getting between its parts. A
    // smaller count than asked for means that some input was blocked.
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
           inputs.size();
}

bool ClickWindow(HWND window) {
    RECT client = {};
    if (!IsWindow(window) || !GetClientRect(window, &client))
        return false;
    // A client rectangle starts at 0,0, so half of right and bottom is its middle.
    return ClickWindowAt(window, {client.right / 2, client.bottom / 2});
}

// Takes client coordinates and moves the real mouse pointer, so the click lands on whatever window
// is on top at that point.
bool ClickWindowAt(HWND window, POINT client) {
    POINT at = client;
    if (!IsWindow(window) || !ClientToScreen(window, &at))
        return false;
    // Absolute mouse input spans 0 to 65535 over the primary screen, whatever its resolution. On a
    // screen 1920 wide, x = 960 becomes 960 * 65535 / 1919, rounded to 32785, and the last pixel
    // 1919 becomes 65535.
    const int x = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    const int y = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    INPUT inputs[3] = {};
    // Move, press, release. Each carries the position too, so the button events happen at the
    // target.
    const DWORD flags[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int n = 0; n < 3; ++n) {
        inputs[n].type = INPUT_MOUSE;
        inputs[n].mi.dx = x;
        inputs[n].mi.dy = y;
        inputs[n].mi.dwFlags = flags[n] | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    }
    return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

bool SaveScreenshot(HWND window, const wchar_t* path) {
    return IsWindow(window) && ZrSaveWindowPng(window, path);
}

namespace {

// Input and result of AddShownWindow: the process whose windows count, and the rectangle that
// grows while the windows are enumerated.
struct ScreenArea {
    DWORD process;
    RECT area;
};

// Widens the area by every shown pop-up menu and every shown top-level
// window of the process that overlaps it.
BOOL CALLBACK AddShownWindow(HWND window, LPARAM context) {
    auto* screen = reinterpret_cast<ScreenArea*>(context);
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    RECT bounds = {};
    GetWindowRect(window, &bounds);
    RECT common = {};
    // "#32768" is the system's window class for pop-up menus. A menu is added without the overlap
    // test, as it may open wholly outside its window.
    const bool menu = wcscmp(name, L"#32768") == 0;
    // The test uses the area as widened so far, so a window that overlaps an already added one is
    // taken in as well.
    if (menu || (process == screen->process && IntersectRect(&common, &bounds, &screen->area)))
        UnionRect(&screen->area, &screen->area, &bounds);
    return TRUE;
}

// Memory in another process for the messages whose answer a pointer
// receives: a window's messages are not copied between processes.
class RemoteBuffer {
public:
    // A failure to open the process or to allocate is not reported here: address stays null, and
    // Write and Read then return false.
    RemoteBuffer(HWND window, size_t size) : size(size) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
        if (process)
            address = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteBuffer() {
        // The memory has to go before the handle that gives access to it. MEM_RELEASE requires a
        // size of 0 and frees the whole block.
        if (address)
            VirtualFreeEx(process, address, 0, MEM_RELEASE);
        if (process)
            CloseHandle(process);
    }
    // A copy would free the same memory and close the same handle a second time.
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    void* Address() const { return address; }
    bool Write(const void* data, size_t bytes, size_t offset = 0) {
        // Refuses a missing buffer and a range that runs past its end; offset counts bytes from
        // the start of the block.
        return address && offset + bytes <= size &&
               WriteProcessMemory(process, static_cast<char*>(address) + offset, data, bytes,
                                  nullptr);
    }
    bool Read(void* data, size_t bytes, size_t offset = 0) {
        return address && offset + bytes <= size &&
               ReadProcessMemory(process, static_cast<char*>(address) + offset, data, bytes,
                                 nullptr);
    }

private:
    size_t size;
    HANDLE process = nullptr;
    void* address = nullptr;
};

// Input and result of FindTab. index has a meaning just when tabs is not null.
struct TabSearch {
    const wchar_t* caption;
    HWND tabs;
    int index;
};

// The tab of the caption among the window's tab controls, at any depth.
BOOL CALLBACK FindTab(HWND child, LPARAM context) {
    auto* search = reinterpret_cast<TabSearch*>(context);
    wchar_t name[64] = L"";
    GetClassNameW(child, name, 64);
    if (wcscmp(name, WC_TABCONTROLW) != 0)
        return TRUE;
    constexpr int kTextLength = 256;
    // One block holds the item structure with room for the text right behind it: 40 + 256 * 2 =
    // 552 bytes in a 64-bit build. The structure contains pointers, so this program and the player
    // must be of the same bitness.
    RemoteBuffer remote(child, sizeof(TCITEMW) + kTextLength * sizeof(wchar_t));
    const int count = static_cast<int>(SendMessageW(child, TCM_GETITEMCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        TCITEMW item = {};
        item.mask = TCIF_TEXT;
        // The control writes the text from within its own process, so the pointer must be an
        // address there, not one of the local array.
        item.pszText =
            reinterpret_cast<wchar_t*>(static_cast<char*>(remote.Address()) + sizeof(TCITEMW));
        item.cchTextMax = kTextLength;
        wchar_t text[kTextLength] = L"";
        // Each step depends on the one before: the item and a blanked text go over, the control
        // fills in the caption, and the text comes back. Blanking for each tab keeps the caption
        // of the previous one from being matched again.
        if (remote.Write(&item, sizeof(item)) && remote.Write(text, sizeof(text), sizeof(item)) &&
            SendMessageW(child, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(remote.Address())) &&
            remote.Read(text, sizeof(text), sizeof(item)) &&
            wcsncmp(text, search->caption, kTextLength) == 0) {
            search->tabs = child;
            search->index = index;
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

bool SaveScreenArea(HWND window, const wchar_t* path) {
    if (!IsWindow(window))
        return false;
    ScreenArea screen = {ProcessOf(window), {}};
    // The window's own rectangle must be set before the enumeration, since AddShownWindow tests
    // the other windows for overlap with it.
    GetWindowRect(window, &screen.area);
    EnumWindows(AddShownWindow, reinterpret_cast<LPARAM>(&screen));
    RECT desktop = {};
    GetWindowRect(GetDesktopWindow(), &desktop);
    // Parts that hang over the edge of the desktop window are cut off before the capture.
    IntersectRect(&screen.area, &screen.area, &desktop);
    TBitmap picture;
    return ZrCaptureScreen(screen.area, &picture) && ZrSaveBitmapPng(picture, path);
}

// Posts the click to the tab control itself, so the mouse pointer stays where it is and the window
// need not be in front. False when no tab has the caption or its place cannot be read.
bool ClickTab(HWND window, const wchar_t* caption) {
    TabSearch search = {caption, nullptr, -1};
    if (IsWindow(window))
        EnumChildWindows(window, FindTab, reinterpret_cast<LPARAM>(&search));
    if (!search.tabs)
        return false;
    // The rectangle, too, comes back through a pointer, and FindTab's buffer ended with its
    // enumeration.
    RemoteBuffer remote(search.tabs, sizeof(RECT));
    RECT tab = {};
    if (!SendMessageW(search.tabs, TCM_GETITEMRECT, search.index,
                      reinterpret_cast<LPARAM>(remote.Address())) ||
        !remote.Read(&tab, sizeof(tab)))
        return false;
    // The middle of the tab in the control's client coordinates, as mouse messages expect: edges
    // at 60 and 120 give x = 90.
    const LPARAM at = MAKELPARAM((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
    return Post(search.tabs, WM_LBUTTONDOWN, MK_LBUTTON, at) &&
           Post(search.tabs, WM_LBUTTONUP, 0, at);
}

namespace {

// The window's first visible list view (the play list on its page).
HWND VisibleList(HWND window) {
    HWND list = nullptr;
    if (IsWindow(window))
        EnumChildWindows(
            window,
            [](HWND child, LPARAM found) {
                wchar_t name[64] = L"";
                GetClassNameW(child, name, 64);
                // A child counts as visible just when its parents are too, so a list on a hidden
                // page is passed over.
                if (_wcsicmp(name, WC_LISTVIEWW) != 0 || !IsWindowVisible(child))
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&list));
    return list;
}

}  // namespace

// Rows count from 0. False when there is no visible list or the list gives no rectangle for the
// row, as with a number past its end.
bool ClickListRow(HWND window, int row) {
    HWND list = VisibleList(window);
    if (!list)
        return false;
    // The part of the rectangle goes in where the rectangle comes back.
    RemoteBuffer remote(list, sizeof(RECT));
    RECT label = {};
    // LVM_GETITEMRECT reads from left which part of the row is wanted, so this must be written to
    // the remote buffer before the message is sent.
    label.left = LVIR_LABEL;
    if (!remote.Write(&label, sizeof(label)) ||
        !SendMessageW(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(remote.Address())) ||
        !remote.Read(&label, sizeof(label)))
        return false;
    // Slightly inside the label's left edge, at half its height, so that even a short text is hit.
    // A label at left 20, top 36 and bottom 54 is clicked at 26,45.
    const LPARAM at = MAKELPARAM(label.left + 6, (label.top + label.bottom) / 2);
    return Post(list, WM_LBUTTONDOWN, MK_LBUTTON, at) && Post(list, WM_LBUTTONUP, 0, at);
}

std::vector<int> SelectedListRows(HWND window) {
    std::vector<int> rows;
    HWND list = VisibleList(window);
    // The search begins after the given row, so -1 includes row 0 and -1 as the answer ends the
    // loop. With rows 2 and 5 selected it goes -1, 2, 5, -1. A missing list starts at -1 and gives
    // an empty result.
    for (LRESULT row = list ? SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) : -1;
         row >= 0; row = SendMessageW(list, LVM_GETNEXTITEM, WPARAM(row), LVNI_SELECTED))
        rows.push_back(static_cast<int>(row));
    return rows;
}

namespace {

// The window's first visible tree view; null when it has none.
HWND VisibleTree(HWND window) {
    HWND tree = nullptr;
    if (IsWindow(window))
        EnumChildWindows(
            window,
            [](HWND child, LPARAM found) {
                wchar_t name[64] = L"";
                GetClassNameW(child, name, 64);
                // The same visibility rule as in VisibleList: a tree on a hidden page does not
                // count.
                if (_wcsicmp(name, WC_TREEVIEWW) != 0 || !IsWindowVisible(child))
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&tree));
    return tree;
}

// The rectangle of a node's text in the tree's client area.
bool NodeTextRect(HWND tree, HTREEITEM node, RECT* text) {
    // The node goes in where its rectangle comes back.
    RemoteBuffer remote(tree, sizeof(RECT));
    // Two results are needed: the call's own says that the tree answered within 5 seconds, found
    // holds what it answered. The tree gives 0 for a node that is not showing, such as one under a
    // collapsed parent.
    DWORD_PTR found = 0;
    return remote.Write(&node, sizeof(node)) &&
           SendMessageTimeoutW(tree, TVM_GETITEMRECT, TRUE,
                               reinterpret_cast<LPARAM>(remote.Address()), SMTO_BLOCK, 5000,
                               &found) &&
           found && remote.Read(text, sizeof(*text));
}

}  // namespace

// Describes the selected node as the tree shows it. The fields are filled in step by step, so
// after a false result row may be partly changed.
bool SelectedTreeRow(HWND window, TreeRow* row) {
    HWND tree = VisibleTree(window);
    DWORD_PTR node = 0;
    if (!tree ||
        !SendMessageTimeoutW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0, SMTO_BLOCK, 5000, &node) ||
        !node || !NodeTextRect(tree, reinterpret_cast<HTREEITEM>(node), &row->text))
        return false;
    TVITEMW item = {};
    // The mask names the fields that the tree fills in; the handle tells it which node is meant.
    item.mask = TVIF_IMAGE | TVIF_CHILDREN;
    item.hItem = reinterpret_cast<HTREEITEM>(node);
    RemoteBuffer remote(tree, sizeof(item));
    DWORD_PTR found = 0;
    if (!remote.Write(&item, sizeof(item)) ||
        !SendMessageTimeoutW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote.Address()),
                             SMTO_BLOCK, 5000, &found) ||
        !found || !remote.Read(&item, sizeof(item)))
        return false;
    row->image = item.iImage;
    row->button = item.cChildren != 0;
    row->indent = int(SendMessageW(tree, TVM_GETINDENT, 0, 0));
    // Client area and text rectangle share the tree's client coordinates, so a caller can compare
    // them directly.
    GetClientRect(tree, &row->client);
    return true;
}

bool RightClickTreeSelection(HWND window) {
    HWND tree = VisibleTree(window);
    if (!tree)
        return false;
    const auto node =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    RECT text = {};
    if (!node || !NodeTextRect(tree, node, &text))
        return false;
    // The click goes to the middle of the node's text, so it falls on the selected node and not on
    // empty space beside it.
    const LPARAM at = MAKELPARAM((text.left + text.right) / 2, (text.top + text.bottom) / 2);
    return Post(tree, WM_RBUTTONDOWN, MK_RBUTTON, at) && Post(tree, WM_RBUTTONUP, 0, at);
}

// Gives 0 for a null or closed window, which WaitProcessEnd takes as no process.
DWORD ProcessOf(HWND window) {
    DWORD id = 0;
    if (IsWindow(window))
        GetWindowThreadProcessId(window, &id);
    return id;
}

// False when the process cannot be opened, as when it is already gone, or when it outlives the
// timeout. exitCode must point to a variable; it is written once the process has ended.
bool WaitProcessEnd(DWORD processId, DWORD timeoutMs, DWORD* exitCode) {
    HANDLE process =
        processId ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)
                  : nullptr;
    if (!process)
        return false;
    // The handle opened above stays open during the wait, which keeps the exit code readable after
    // the process has ended.
    const DWORD start = GetTickCount();
    bool ended = false;
    for (;;) {
        // Looks without blocking and leaves the waiting to Pause, so this thread still answers
        // messages while the player shuts down.
        if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            ended = GetExitCodeProcess(process, exitCode) != FALSE;
            break;
        }
        const DWORD waited = GetTickCount() - start;
        if (waited >= timeoutMs)
            break;
        // The last pause is cut to the time left: a timeout of 50 ms waits about 20, 20 and 10.
        Pause(timeoutMs - waited < 20 ? timeoutMs - waited : 20);
    }
    CloseHandle(process);
    return ended;
}

bool BoxOpen(const wchar_t* caption) {
    // "#32770" is the system's window class for dialogs, message boxes included. A null caption
    // matches any of them.
    return FindNow(L"#32770", caption) != nullptr;
}

namespace {

// Adds the caption on one line and the static texts below it for each top-level dialog, whichever
// program owns it.
BOOL CALLBACK ListBox(HWND window, LPARAM context) {
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    if (wcscmp(name, L"#32770") != 0)
        return TRUE;
    wchar_t caption[512] = L"";
    GetWindowTextW(window, caption, 512);
    std::wstring text;
    EnumChildWindows(window, CollectText, reinterpret_cast<LPARAM>(&text));
    auto* out = reinterpret_cast<std::wstring*>(context);
    *out += std::wstring(caption) + L"\n" + text + L"\n";
    return TRUE;
}

}  // namespace

// Empty when no dialog is open; otherwise the boxes follow each other in the order of the
// enumeration.
std::wstring ListBoxes() {
    std::wstring boxes;
    EnumWindows(ListBox, reinterpret_cast<LPARAM>(&boxes));
    return boxes;
}

// Waits for the box, reads its text, presses the button and waits for the box to close. True means
// that the box is gone, not merely that the press was posted.
bool AnswerBox(const wchar_t* caption, int button, DWORD timeoutMs, std::wstring* text) {
    HWND box = WaitForWindow(L"#32770", caption, timeoutMs);
    if (!box)
        return false;
    // Let the box finish laying itself out before it is read and pressed.
    Pause(100);
    // The text has to be read before the press, since its controls vanish with the box.
    if (text) {
        text->clear();
        EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(text));
    }
    // A button's control id is the command it sends, such as IDYES. When the box has no control of
    // that id, the command is still posted, without a control handle.
    HWND control = GetDlgItem(box, button);
    if (control)
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
    else
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    // The clock starts anew here, so finding the box and closing it may each take up to timeoutMs.
    const DWORD start = GetTickCount();
    while (IsWindow(box) && GetTickCount() - start < timeoutMs)
        Pause(20);
    return !IsWindow(box);
}

}  // namespace player_driver
