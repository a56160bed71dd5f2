#pragma once

// A thin wrapper of the Windows DDE management library (DDEML) for one service
// and topic, UTF-16 throughout. The running player serves through a server
// link; a second start passes its command line through a client link.
// A link belongs to the thread that initialised it (DDEML's rule).

#include <windows.h>

#include <ddeml.h>

class ZrDdeLink {
public:
    // 0 on success, else the DMLERR_* code; the instance stays 0 on failure, and
    // every later operation then does nothing. A null callback answers 0 to every
    // transaction.
    UINT Initialize(PFNCALLBACK callback, const wchar_t* service, const wchar_t* topic,
                    DWORD flags);
    // A full server and client instance with the service name registered; the
    // callback receives every transaction. True when the name was registered.
    bool StartServer(PFNCALLBACK callback, const wchar_t* service, const wchar_t* topic);
    // Ends a server link (DdeUninitialize also ends the name's registration).
    void Uninitialize();
    // A pure client instance connected to service and topic; the conversation
    // stays null when no server answers.
    void Connect(PFNCALLBACK callback, const wchar_t* service, const wchar_t* topic);
    // Ends a client link: the conversation, then the instance.
    void Disconnect();
    // Sends text with its terminating NUL as one execute transaction. False
    // without text or conversation, or when DDEML reports an error; that
    // error (DMLERR_NOTPROCESSED for a refusal, DMLERR_EXECACKTIMEOUT when no
    // answer came in time) in *error when asked, else DMLERR_NO_ERROR.
    bool Execute(const wchar_t* text, DWORD timeoutMs, UINT* error = nullptr);
    // Requests item as CF_UNICODETEXT. On success *out is a new NUL-terminated
    // copy of the answer that the caller frees with free(); otherwise null.
    bool Request(wchar_t** out, const wchar_t* item, DWORD timeoutMs);
    // The text of a string handle into buffer (bytes in size); DDEML's count.
    DWORD QueryString(HSZ handle, wchar_t* buffer, DWORD bytes);
    // A data handle for an answer; returned from a callback it belongs to DDEML.
    HDDEDATA CreateDataHandle(const void* data, DWORD bytes, HSZ item, UINT format);

    DWORD instance = 0;
    HSZ service = nullptr;
    HSZ topic = nullptr;
    HCONV conversation = nullptr;  // client side only

private:
    void FreeNames();
};
