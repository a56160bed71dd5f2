// Windows' end of a session as the system gives it to a running program's
// window from outside: its question whether the session may end, then the
// end itself or its cancel.
#pragma once

#include <windows.h>

namespace session_end_messages {

// The question whether the session may end (a log-off); false when the
// window did not answer within 10 s, else its answer in *answer.
inline bool Query(HWND window, LRESULT* answer) {
    DWORD_PTR result = 0;
    const bool answered = SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                                              SMTO_BLOCK, 10000, &result) != 0;
    *answer = static_cast<LRESULT>(result);
    return answered;
}

// The end of the session (ending) or its cancel. The process may end before
// it answers.
inline void End(HWND window, bool ending) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_ENDSESSION, ending, ENDSESSION_LOGOFF, SMTO_BLOCK, 10000,
                        &result);
}

}  // namespace session_end_messages
