#include "ui/application.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "base/shell/message_box.h"
#include "base/threads/message_pump.h"
#include "base/threads/window_timer.h"
#include "ui/disabled_windows.h"
#include "ui/form.h"

TApplication Application;

namespace {

// Posted to the post window: run the closures that wait.
constexpr UINT kRunPosted = WM_APP + 1;
// Posted to the post window by Terminate: end the system's modal loop that
// the main thread may be in.
constexpr UINT kEndModalLoops = WM_APP + 2;

}  // namespace

void TApplication::Initialize() {
    if (postWindow)
        return;
    mainThread = GetCurrentThreadId();
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    postWindow = ZrCreateHiddenWindow(PostWindowProc);
}

LRESULT CALLBACK TApplication::PostWindowProc(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    if (message == kRunPosted) {
        Application.RunPosted();
        return 0;
    }
    if (message == kEndModalLoops) {
        Application.EndModalLoops();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool TApplication::Post(std::function<void()> closure) {
    if (!closure)
        return false;
    std::lock_guard<std::mutex> guard(postLock);
    if (!postWindow)
        return false;
    bool wake = posted.empty();
    posted.push_back(std::move(closure));
    if (wake && !PostMessageW(postWindow, kRunPosted, 0, 0)) {
        posted.pop_back();
        return false;
    }
    return true;
}

void TApplication::RunPosted() {
    // Runs what waits now; closures posted while they run wake the window again.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> guard(postLock);
        batch.swap(posted);
    }
    for (auto& closure : batch)
        closure();
}

void TApplication::Terminate() {
    terminated = true;
    // Wakes a loop that waits for a message. The main thread may be inside a
    // loop of the system's (a menu, a window moved or sized), which takes this
    // message too: it ends that loop, or Run would end only once the user
    // did, and a move with no window manager to end it lasts for ever.
    if (postWindow)
        PostMessageW(postWindow, kEndModalLoops, 0, 0);
}

void TApplication::EndModalLoops() {
    if (!terminated)
        return;
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetGUIThreadInfo(mainThread, &info))
        return;
    if (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE))
        EndMenu();
    if ((info.flags & GUI_INMOVESIZE) && info.hwndMoveSize) {
        // The key that ends a move or a size: the window goes back where it was.
        PostMessageW(info.hwndMoveSize, WM_KEYDOWN, VK_ESCAPE, 0);
    } else if (info.hwndCapture) {
        // A drag of the program's own ends as when the system takes the mouse.
        SendMessageW(info.hwndCapture, WM_CANCELMODE, 0, 0);
    }
}

bool TApplication::Dispatch(MSG& message) {
    if (message.message == WM_QUIT) {
        terminated = true;
        return false;
    }
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        if (TForm* form = TForm::FromChild(message.hwnd)) {
            if (form->IsShortCut(message))
                return true;
        }
    }
    if (TForm* form = TForm::FromChild(message.hwnd)) {
        if (form->DialogKeys() && IsDialogMessageW(form->Handle(), &message))
            return true;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

void TApplication::HandleMessage() {
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        Dispatch(message);
        return;
    }
    bool done = true;
    if (OnIdle)
        OnIdle(&done);
    if (done && !terminated)
        WaitMessage();
}

void TApplication::ProcessMessages() {
    ZrPumpWaitingMessages([this](MSG& message) { return Dispatch(message); });
}

void TApplication::AnswerSentMessages() {
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void TApplication::Run() {
    Initialize();
    while (!terminated)
        HandleMessage();
}

void TApplication::SetMainForm(TForm* form) {
    mainForm = form;
}

HWND TApplication::MainFormHandle() const {
    return mainForm ? mainForm->Handle() : nullptr;
}

int TApplication::MessageBox(const wchar_t* text, const wchar_t* caption, UINT flags) {
    HWND owner = GetActiveWindow();
    if (!owner)
        owner = MainFormHandle();
    TModalScope modal;
    // The box is modal to every window of the program, not to its owner
    // alone: a click in the detached explorer meanwhile would be lost.
    TDisabledWindows others(owner);
    NormalizeTopMosts();
    int answer = ZrMessageBoxes.show(owner, text, caption, flags);
    RestoreTopMosts();
    return answer;
}

namespace {

struct TopMostSearch {
    HWND mainForm;
    std::vector<HWND>* found;
};

BOOL CALLBACK CollectTopMost(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<TopMostSearch*>(context);
    if (window != search->mainForm && IsWindowVisible(window) &&
        (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST))
        search->found->push_back(window);
    return TRUE;
}

}  // namespace

void TApplication::NormalizeTopMosts() {
    if (topMostLevel++ > 0)
        return;
    topMosts.clear();
    TopMostSearch search{MainFormHandle(), &topMosts};
    EnumThreadWindows(GetCurrentThreadId(), CollectTopMost, reinterpret_cast<LPARAM>(&search));
    for (HWND window : topMosts)
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void TApplication::RestoreTopMosts() {
    if (topMostLevel == 0 || --topMostLevel > 0)
        return;
    for (HWND window : topMosts) {
        if (IsWindow(window))
            SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    }
    topMosts.clear();
}

bool TApplication::HelpContext(int64_t context) {
    return OnHelp && OnHelp(HELP_CONTEXT, context);
}
