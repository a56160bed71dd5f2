#include "ui/hint.h"

#include <commctrl.h>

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

HWND MakeHintWindow(HWND root) {
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, root, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!tip)
        return nullptr;
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, kHintWidth);
    SetPropW(root, kHintProperty, tip);
    return tip;
}

}  // namespace

HWND ZrHintWindowOf(HWND window) {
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
    if (!tip)
        tip = MakeHintWindow(RootOf(window));
    if (!tip)
        return false;
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(Application.HintHidePause, 0));
    TOOLINFOW tool = ToolOf(window);
    std::wstring copy = text;
    tool.lpszText = &copy[0];
    // Added again: the tool tip keeps its own copy of the text.
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
}

void ZrRemoveHint(HWND window) {
    HWND tip = ZrHintWindowOf(window);
    if (!tip)
        return;
    TOOLINFOW tool = ToolOf(window);
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

std::wstring ZrShownHint(HWND window) {
    HWND tip = ZrHintWindowOf(window);
    if (!tip)
        return L"";
    wchar_t text[1024] = L"";
    TOOLINFOW tool = ToolOf(window);
    tool.lpszText = text;
    SendMessageW(tip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    return text;
}

ZrHintsQuiet::ZrHintsQuiet(HWND window) : tip(ZrHintWindowOf(window)) {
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
    if (tip && IsWindow(tip))
        SendMessageW(tip, TTM_ACTIVATE, TRUE, 0);
}
