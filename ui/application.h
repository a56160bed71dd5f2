#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

class TForm;

// The program object of the forms: the message loop of the main thread, the
// main form, the modal counter, closures posted to the main thread and the
// program's message boxes (through the message-box seam). Initialize, Run,
// ProcessMessages, HandleMessage, the modal counter, MessageBox and the
// top-most helpers belong to the main thread (the one that called
// Initialize); Post and Terminate may be called from any thread.
class TApplication {
public:
    // Remembers the calling thread as the main thread and makes the window
    // that runs posted closures. Later calls do nothing.
    void Initialize();
    // Runs the message loop until Terminate (or WM_QUIT).
    void Run();
    // Ends Run at the next turn of the loop, and first the modal loop of the
    // system's that the main thread is in (a menu, a move or size of a window,
    // a drag that holds the mouse); any thread.
    void Terminate();
    bool Terminated() const { return terminated.load(); }
    // Dispatches every message waiting now and those they cause (a WM_QUIT
    // marks the application terminated) and returns; a timer that falls due
    // again meanwhile is dispatched once more and ends the call.
    void ProcessMessages();
    // Answers the messages that other threads and programs sent to this
    // thread's windows and wait for their answer (a WM_NULL that asks
    // whether the program answers, a DDE request); nothing posted or typed
    // is taken. For long work that must not run other commands meanwhile.
    void AnswerSentMessages();
    // Dispatches one message, or, when none waits, calls OnIdle and waits for
    // the next message unless OnIdle cleared *done.
    void HandleMessage();
    // Called when the queue is empty; *done starts true.
    std::function<void(bool* done)> OnIdle;

    // The main form: closing it ends the application.
    TForm* MainForm() const { return mainForm; }
    void SetMainForm(TForm* form);
    // The main form's window, null before it exists.
    HWND MainFormHandle() const;
    // True: the main form has the task-bar button and the other forms are
    // owned by it (they stay above it and have no button of their own).
    bool MainFormOnTaskBar = false;

    // The number of message boxes, modal forms and long operations in
    // progress. Raise it with a TModalScope so that every exit path lowers it.
    int ModalLevel() const { return modalLevel; }
    void BeginModal() { ++modalLevel; }
    void EndModal() { --modalLevel; }

    // Runs the closure on the main thread from its message loop (in posting
    // order). False when it cannot be delivered (Initialize has not run); the
    // closure is then dropped. Closures still waiting at exit are dropped.
    bool Post(std::function<void()> closure);

    // A message box owned by the active window (or the main form), through
    // the message-box seam, with the modal counter raised and the program's
    // top-most windows put below it meanwhile. The button pressed.
    int MessageBox(const wchar_t* text, const wchar_t* caption, UINT flags);

    // Takes the top-most flag from the program's visible top-level windows
    // (other than the main form) so that a box can come above them; nested
    // calls count. RestoreTopMosts gives it back when the count returns to 0.
    void NormalizeTopMosts();
    void RestoreTopMosts();

    // Windows ends the session (the main form got WM_ENDSESSION with TRUE,
    // after its close query allowed it and its OnClose ran): the process may
    // be ended as soon as that message is answered, so what the program does
    // after Run is done here, at once. Null: Run only returns later.
    std::function<void()> OnEndSession;

    // Help requests of the program's windows: the command (HELP_CONTEXT for
    // HelpContext) and its data; true when the request was handled.
    std::function<bool(WORD command, int64_t data)> OnHelp;
    // Asks OnHelp for the page of a help context; false without a handler.
    bool HelpContext(int64_t context);

    // How long a hint stays up, in milliseconds (ui/hint.h); hints set
    // afterwards take a new value.
    int HintHidePause = 2500;

    // Free for the program's own use (the main form keeps a once-only flag here).
    intptr_t Tag = 0;

    DWORD MainThreadId() const { return mainThread; }

private:
    friend class TApplicationTestAccess;
    static LRESULT CALLBACK PostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RunPosted();
    void EndModalLoops();
    bool Dispatch(MSG& message);

    DWORD mainThread = 0;
    HWND postWindow = nullptr;
    std::atomic<bool> terminated{false};
    TForm* mainForm = nullptr;
    int modalLevel = 0;
    std::mutex postLock;  // guards posted; taken by no other lock's holder
    std::deque<std::function<void()>> posted;
    int topMostLevel = 0;
    std::vector<HWND> topMosts;
};

extern TApplication Application;

// Raises the modal counter for its lifetime.
class TModalScope {
public:
    TModalScope() { Application.BeginModal(); }
    ~TModalScope() { Application.EndModal(); }
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;
};
