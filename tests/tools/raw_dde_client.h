// A DDE conversation with the player held without the DDE management
// library, as a program that speaks the protocol by window messages holds
// it: one initiate, then requests posted one after another, each answer's
// data block and item atom freed as the client's part of the protocol, and a
// terminate at the end. All on the calling thread.
#pragma once

#include <windows.h>

#include <string>

namespace player_driver {

class RawDdeClient {
public:
    RawDdeClient();
    ~RawDdeClient();
    RawDdeClient(const RawDdeClient&) = delete;
    RawDdeClient& operator=(const RawDdeClient&) = delete;

    // Asks every top-level window for the service and topic "Orvane Player"
    // and keeps the first server that answers; false when none did.
    bool Connect(DWORD timeoutMs = 5000);
    // A request for item in format, naming named (the client's own window
    // when null) as the window to answer: the answer's bytes; false on a
    // refusal or when nothing came to the client's windows within the time.
    bool Request(const wchar_t* item, UINT format, std::string* bytes, DWORD timeoutMs,
                 HWND named = nullptr);
    // A second window of the client that is not its end of the conversation.
    HWND Bystander() const { return bystander; }
    HWND Server() const { return server; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND window = nullptr;
    HWND bystander = nullptr;
    HWND server = nullptr;
};

}  // namespace player_driver
