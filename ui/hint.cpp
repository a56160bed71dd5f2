#include "ui/hint.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "ui/application.h"

namespace {

// The top-level window's property that holds its tool-tip window.
constexpr wchar_t kHintProperty[] = L"ZrHintWindow";
// Wide enough for a path; a width makes the tool tip break lines at "\r\n".
constexpr int kHintWidth = 800;

HWND RootOf(HWND window) {
    return window ? GetAncestor(window, GA_ROOT) : nullptr;
}

TOOLINFOW ToolOf(HWND window) {
    TOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = RootOf(window);
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    return tool;
}

// Whether a tool tip was ever made: until one is, no window has one to be
// looked for (a trip to the window server for each hint given).
bool anyTipMade = false;

HWND MakeHintWindow(HWND root) {
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, root, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tip)
        return nullptr;
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, kHintWidth);
    SetPropW(root, kHintProperty, tip);
    anyTipMade = true;
    return tip;
}

bool AddTool(HWND tip, HWND window, const std::wstring& text, int hidePause) {
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(hidePause, 0));
    TOOLINFOW tool = ToolOf(window);
    std::wstring copy = text;
    tool.lpszText = &copy[0];
    // Added again: the tool tip keeps its own copy of the text.
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

// A tool tip is a top-level window, under Wine one that the window server
// makes: the hints of a top-level window that has none yet wait here, each of
// their windows watched for the mouse, until the mouse first moves over one.
struct WaitingHint {
    HWND window;
    std::wstring text;
    int hidePause;  // the application's when the hint was given
};
std::vector<WaitingHint> waiting;

// Top-level windows whose hints are kept down (a ZrHintsQuiet lives).
std::vector<HWND> quietRoots;

constexpr UINT_PTR kWatchId = 1;
LRESULT CALLBACK WatchForMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR);

std::vector<WaitingHint>::iterator WaitingOf(HWND window) {
    return std::find_if(waiting.begin(), waiting.end(),
                        [window](const WaitingHint& hint) { return hint.window == window; });
}

void StopWaiting(HWND window) {
    auto hint = WaitingOf(window);
    if (hint == waiting.end())
        return;
    waiting.erase(hint);
    RemoveWindowSubclass(window, WatchForMouse, kWatchId);
}

// The tool tip of the window's top-level window made, with every hint
// waiting for it; the move that made it counts for the tool tip.
void MakeWaitingHints(HWND window, const MSG& move) {
    HWND root = RootOf(window);
    HWND tip = ZrHintWindowOf(window);
    if (!tip)
        tip = MakeHintWindow(root);
    if (!tip)
        return;
    if (std::find(quietRoots.begin(), quietRoots.end(), root) != quietRoots.end())
        SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    std::vector<WaitingHint> ready;
    for (auto hint = waiting.begin(); hint != waiting.end();) {
        if (RootOf(hint->window) == root) {
            ready.push_back(*hint);
            RemoveWindowSubclass(hint->window, WatchForMouse, kWatchId);
            hint = waiting.erase(hint);
        } else {
            ++hint;
        }
    }
    for (const WaitingHint& hint : ready)
        AddTool(tip, hint.window, hint.text, hint.hidePause);
    MSG relayed = move;
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

LRESULT CALLBACK WatchForMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
    if (message == WM_MOUSEMOVE) {
        MSG move = {};
        move.hwnd = window;
        move.message = message;
        move.wParam = wParam;
        move.lParam = lParam;
        move.time = GetMessageTime();
        const DWORD at = GetMessagePos();
        move.pt = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
        MakeWaitingHints(window, move);
    } else if (message == WM_NCDESTROY) {
        StopWaiting(window);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

HWND ZrHintWindowOf(HWND window) {
    if (!anyTipMade)
        return nullptr;
    HWND root = RootOf(window);
    if (!root)
        return nullptr;
    HWND tip = static_cast<HWND>(GetPropW(root, kHintProperty));
    // The property outlives a tool tip destroyed by other means.
    return tip && IsWindow(tip) ? tip : nullptr;
}

bool ZrSetHint(HWND window, const std::wstring& text) {
    if (!window)
        return false;
    HWND tip = ZrHintWindowOf(window);
    if (text.empty()) {
        ZrRemoveHint(window);
        return true;
    }
    if (tip) {
        StopWaiting(window);
        return AddTool(tip, window, text, Application.HintHidePause);
    }
    // Last the hint given last, whose hide pause the tool tip keeps.
    auto hint = WaitingOf(window);
    if (hint != waiting.end())
        waiting.erase(hint);
    else if (!SetWindowSubclass(window, WatchForMouse, kWatchId, 0))
        return false;
    waiting.push_back({window, text, Application.HintHidePause});
    return true;
}

void ZrRemoveHint(HWND window) {
    StopWaiting(window);
    HWND tip = ZrHintWindowOf(window);
    if (!tip)
        return;
    TOOLINFOW tool = ToolOf(window);
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring ZrShownHint(HWND window) {
    auto hint = WaitingOf(window);
    if (hint != waiting.end())
        return hint->text;
    HWND tip = ZrHintWindowOf(window);
    if (!tip)
        return L"";
    wchar_t text[1024] = L"";
    TOOLINFOW tool = ToolOf(window);
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    return text;
}

ZrHintsQuiet::ZrHintsQuiet(HWND window) : root(RootOf(window)) {
    quietRoots.push_back(root);
    HWND tip = ZrHintWindowOf(window);
    if (!tip)
        return;
    SendMessageW(tip, TTM_POP, 0, 0);
    SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
    // The pointer told to have left every tool: a hint whose delay still
    // runs does not come up when it ends (a deactivation alone lets it).
    MSG left = {};
    left.hwnd = tip;
    left.message = WM_MOUSEMOVE;
    GetCursorPos(&left.pt);
    left.time = GetMessageTime();
    SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&left));
}

ZrHintsQuiet::~ZrHintsQuiet() {
    quietRoots.erase(std::find(quietRoots.begin(), quietRoots.end(), root));
    // Made meanwhile or not, the tool tip comes up again unless another
    // keeps it down.
    HWND tip = ZrHintWindowOf(root);
    if (tip && std::find(quietRoots.begin(), quietRoots.end(), root) == quietRoots.end())
        SendMessageW(tip, TTM_ACTIVATE, TRUE, 0);
}
