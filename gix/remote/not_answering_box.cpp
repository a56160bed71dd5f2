/*
 * Shows a modal question on a second thread while the calling thread waits for the answer or for
 * one of the given handles. The box thread's data lives on the caller's stack, so the function
 * joins that thread before it returns.
 */
#include "gix/remote/not_answering_box.h"

#include <process.h>

#include <atomic>

#include "gix/remote/not_answering_box_seam.h"

namespace {

int WINAPI_MessageBox(const wchar_t* text, const wchar_t* title, UINT flags) {
    return MessageBoxW(nullptr, text, title, flags);
}

struct BoxThread {
    const wchar_t* text;
    const wchar_t* title;
    UINT flags;
    std::atomic<bool> started{false};
    int answer = 0;
};

unsigned __stdcall BoxMain(void* argument) {
    BoxThread* box = static_cast<BoxThread*>(argument);
    MSG message;
    // Peeking creates this thread's message queue. It must exist before started is set, because a
    // quit message posted to a thread without a queue is lost.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    box->started = true;
    box->answer = ZrNotAnsweringBoxSeam(box->text, box->title, box->flags);
    return 0;
}

}  // namespace

ZrNotAnsweringBoxProc ZrNotAnsweringBoxSeam = &WINAPI_MessageBox;

int ZrShowNotAnsweringBox(const wchar_t* text, const wchar_t* title, UINT flags,
                          const HANDLE* handles, DWORD count, DWORD* index) {
    if (index)
        *index = WAIT_TIMEOUT;
    // waits has room for eight handles and the box thread.
    if (count > 8)
        return -1;
    BoxThread box;
    box.text = text;
    box.title = title;
    box.flags = flags;
    unsigned threadId = 0;
    HANDLE thread =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &BoxMain, &box, 0, &threadId));
    if (!thread)
        return -1;
    HANDLE waits[9];
    for (DWORD i = 0; i < count; ++i)
        waits[i] = handles[i];
    waits[count] = thread;
    // The thread stands last, so a handle signalled at the same moment wins. With two handles,
    // results 0 and 1 are theirs and 2 is the box.
    const DWORD result = WaitForMultipleObjects(count + 1, waits, FALSE, INFINITE);
    int answer = -1;
    if (result == WAIT_OBJECT_0 + count) {
        answer = box.answer;
    } else {
        // A result outside the handles' range, such as a failed wait, is reported as index 0.
        if (index)
            *index = result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count
                         ? result - WAIT_OBJECT_0
                         : 0;
        while (!box.started)
            Sleep(1);
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
    }
    // box must outlive the thread that reads and writes it.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return answer;
}
