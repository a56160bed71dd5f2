/*
 * Runs an older plug-in's settings call and finds out, by comparing this thread's windows before
 * and after, whether it left any open. If so, the calling thread keeps pumping messages, which
 * those windows need to work and close, while WaitBox shows a message box on a pooled thread. The
 * two threads share only WaitBox's atomics and its release event. The wait ends when the last
 * opened window is gone or the user cancels.
 */
#include "gix/host/old_config_wait.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/shell/message_box.h"
#include "base/threads/thread_pool.h"

namespace {

const wchar_t WaitText[] = L"プラグインの設定画面が閉じられるのを待っています。\r\n"
                           L"キャンセルを選択すると強制的にプログラムを続行します。\r\n"
                           L"キャンセルを選択するのは設定画面を閉じることが出来なかったり、\r\n"
                           L"閉じてもこのメッセージが表示され続ける場合だけにして下さい。\r\n"
                           L"プログラムが正常動作しなくなる恐れがあります。";

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::vector<HWND> ThreadWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool Holds(const std::vector<HWND>& list, HWND window) {
    return std::find(list.begin(), list.end(), window) != list.end();
}

// The waiting box on a pooled thread. The thread stays until it is finished,
// so a WM_QUIT meant for the box never reaches the next work of the worker.
class WaitBox {
public:
    // Manual reset: once set, the event stays set until Start clears it for the next box.
    WaitBox() : release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~WaitBox() {
        Finish();
        if (release)
            CloseHandle(release);
    }
    WaitBox(const WaitBox&) = delete;
    WaitBox& operator=(const WaitBox&) = delete;

    // Ends the previous box first, so one object can show several in turn. If no thread can be
    // had, Answered stays false and the wait simply goes on without a box.
    void Start() {
        Finish();
        started = false;
        answered = false;
        answer = 0;
        ResetEvent(release);
        thread = ZrThreadPoolBeginThread(Main, this, &threadId, &worker);
        if (thread)
            ResumeThread(thread);
    }
    // The button pressed, or 0 while the box is shown (or could not be made).
    int Answer() const { return answered ? answer.load() : 0; }
    bool Answered() const { return answered; }
    // Ends a box still shown and gives the thread back.
    void Finish() {
        if (!thread)
            return;
        // Before started is set the thread may have no message queue, and a posted WM_QUIT would
        // be lost.
        while (!started)
            Sleep(1);
        if (!answered)
            PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        SetEvent(release);
        // Main uses this object until it returns, so the thread must be done before the object is
        // reused or destroyed.
        WaitForSingleObject(ZrThreadPoolGetWaitHandle(thread, worker), INFINITE);
        ZrThreadPoolEndThread(thread, worker);
        thread = nullptr;
        worker = nullptr;
    }

private:
    static unsigned __stdcall Main(void* argument) {
        WaitBox* self = static_cast<WaitBox*>(argument);
        MSG message;
        // Peeking makes the system create this thread's message queue, which Finish needs for its
        // post.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        self->started = true;
        self->answer = ZrMessageBoxes.show(nullptr, WaitText, L"", MB_OKCANCEL | MB_SYSTEMMODAL);
        // Set after answer, so whoever sees answered true also reads the final button.
        self->answered = true;
        WaitForSingleObject(self->release, INFINITE);
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        return 0;
    }

    HANDLE release;
    HANDLE thread = nullptr;
    ZrPoolWorker* worker = nullptr;
    DWORD threadId = 0;
    std::atomic<bool> started{false};
    std::atomic<bool> answered{false};
    std::atomic<int> answer{0};
};

}  // namespace

int32_t ZrCallOldConfigWindow(HuxConfigProc config) {
    const std::vector<HWND> before = ThreadWindows();
    config(nullptr, nullptr, 0);
    std::vector<HWND> opened;
    for (HWND window : ThreadWindows()) {
        if (before.empty() || !Holds(before, window))
            opened.push_back(window);
    }
    if (opened.empty())
        return 3;

    WaitBox box;
    box.Start();
    bool cancelled = false;
    for (;;) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            // The 10 ms limit makes the window check below run even when no message arrives.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        const std::vector<HWND> now = ThreadWindows();
        if (std::none_of(opened.begin(), opened.end(),
                         [&now](HWND window) { return Holds(now, window); }))
            break;
        if (box.Answered()) {
            if (box.Answer() == IDCANCEL) {
                cancelled = true;
                break;
            }
            box.Start();  // answered OK: the wait goes on with a new box
        }
    }
    box.Finish();
    if (!cancelled)
        return 3;
    // Listed anew, because some of the opened windows may have closed by themselves since the last
    // check.
    const std::vector<HWND> left = ThreadWindows();
    for (HWND window : opened) {
        if (Holds(left, window))
            DestroyWindow(window);
    }
    return 0;
}
