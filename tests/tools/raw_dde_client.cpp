/*
 * Speaks the client side of DDE in plain window messages, all on one thread. The constructor makes
 * two message-only windows; Connect broadcasts the initiate, and Proc records the first server
 * while that broadcast is still running. Request then posts to this server and takes the reply
 * straight out of the message queue instead of having it dispatched to Proc. The destructor
 * exchanges terminates before the windows go. Without a successful Connect, Request returns false
 * at once.
 */
#include "tests/tools/raw_dde_client.h"

#include <dde.h>

#include <cstddef>

namespace player_driver {

namespace {

const wchar_t ClassName[] = L"OrvanRawDdeClient";
const wchar_t Service[] = L"Orvane Player";

}  // namespace

RawDdeClient::RawDdeClient() {
    WNDCLASSW type = {};
    type.lpfnWndProc = Proc;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = ClassName;
    RegisterClassW(&type);
    window = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             type.hInstance, this);
    // Shares the class but carries no user data, so Proc finds no client behind it and answers an
    // acknowledge sent here with a terminate.
    bystander = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                type.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

RawDdeClient::~RawDdeClient() {
    if (server && IsWindow(server)) {
        // The window has to outlive this exchange, because the server posts its own terminate back
        // to it. The wait gives up after 2000 ms.
        PostMessageW(server, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
        // The server's terminate in return.
        const DWORD start = GetTickCount();
        MSG message;
        while (GetTickCount() - start < 2000) {
            if (PeekMessageW(&message, window, WM_DDE_TERMINATE, WM_DDE_TERMINATE, PM_REMOVE))
                break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
    }
    DestroyWindow(bystander);
    DestroyWindow(window);
}

LRESULT CALLBACK RawDdeClient::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The answers to the initiate come sent, with the server's atoms, which
    // the client deletes; the first server is kept, the others let go.
    if (message == WM_DDE_ACK) {
        auto* client = reinterpret_cast<RawDdeClient*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        GlobalDeleteAtom(LOWORD(lParam));
        GlobalDeleteAtom(HIWORD(lParam));
        if (client && !client->server)
            client->server = reinterpret_cast<HWND>(wParam);
        else
            PostMessageW(reinterpret_cast<HWND>(wParam), WM_DDE_TERMINATE,
                         reinterpret_cast<WPARAM>(window), 0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RawDdeClient::Connect(DWORD timeoutMs) {
    const ATOM service = GlobalAddAtomW(Service);
    // Service and topic are the same string, so the global atom is counted twice and needs both
    // deletes below.
    const ATOM topic = GlobalAddAtomW(Service);
    DWORD_PTR result = 0;
    // Not blocking: the answers come as messages sent to this thread.
    SendMessageTimeoutW(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(window),
                        MAKELPARAM(service, topic), SMTO_ABORTIFHUNG, timeoutMs, &result);
    GlobalDeleteAtom(topic);
    GlobalDeleteAtom(service);
    return server != nullptr;
}

bool RawDdeClient::Request(const wchar_t* item, UINT format, std::string* bytes, DWORD timeoutMs,
                           HWND named) {
    bytes->clear();
    if (!server)
        return false;
    const ATOM atom = GlobalAddAtomW(item);
    if (!PostMessageW(server, WM_DDE_REQUEST, reinterpret_cast<WPARAM>(named ? named : window),
                      MAKELPARAM(format, atom))) {
        // Nobody received the message, so the atom is still this side's to delete.
        GlobalDeleteAtom(atom);
        return false;
    }
    const DWORD start = GetTickCount();
    MSG message;
    for (;;) {
        // The range holds just the acknowledge and the data message; a terminate stays queued for
        // the destructor.
        if (PeekMessageW(&message, nullptr, WM_DDE_ACK, WM_DDE_DATA, PM_REMOVE) &&
            (message.hwnd == window || message.hwnd == bystander)) {
            UINT_PTR low = 0;
            UINT_PTR high = 0;
            UnpackDDElParam(message.message, message.lParam, &low, &high);
            FreeDDElParam(message.message, message.lParam);
            GlobalDeleteAtom(static_cast<ATOM>(high));
            // An acknowledge in place of data means the server refused the request.
            if (message.message != WM_DDE_DATA)
                return false;
            auto* memory = reinterpret_cast<HGLOBAL>(low);
            auto* data = static_cast<DDEDATA*>(memory ? GlobalLock(memory) : nullptr);
            if (!data)
                return false;
            const size_t size = GlobalSize(memory);
            // Read while the block is still locked, since data must not be used after the unlock.
            const bool release = data->fRelease != 0;
            // Value follows a 4-byte header, so a 20-byte block gives 16 bytes. A block with
            // nothing past the header leaves bytes empty and still counts as an answer.
            if (size > offsetof(DDEDATA, Value))
                bytes->assign(reinterpret_cast<const char*>(data->Value),
                              size - offsetof(DDEDATA, Value));
            GlobalUnlock(memory);
            if (release)
                GlobalFree(memory);
            return true;
        }
        const DWORD waited = GetTickCount() - start;
        if (waited >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - waited, QS_POSTMESSAGE);
    }
}

}  // namespace player_driver
