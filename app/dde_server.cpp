#include "app/dde_server.h"

#include <commctrl.h>
#include <dde.h>

#include <cstddef>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/command_line.h"
#include "base/settings/app_init.h"
#include "base/shell/dde_link.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/host/gix_system.h"
#include "gix/host/plugin_manager.h"
#include "ui/application.h"

const wchar_t ZrDdeServiceName[] = L"Orvane Player";

namespace {

constexpr int NameChars = 1024;

ZrDdeLink* Server = nullptr;
ZrDdeServerHost* Host = nullptr;
// Command lines acknowledged and posted to the message loop, not yet handed
// to the host, in order.
std::deque<std::wstring> PostedLines;

std::wstring TakeList(wchar_t* list) {
    std::wstring text = list ? list : L"";
    free(list);
    return text;
}

std::wstring SupportedExtensions() {
    wchar_t* list = nullptr;
    if (ZrGixManagers[0])
        ZrGixManagers[0]->GetSupportedExts(&list);
    if (ZrGixManagers[0] && ZrGixManagers[1])
        ZrGixManagers[1]->GetSupportedExts(&list);
    return TakeList(list);
}

std::wstring ArchiveExtensions() {
    wchar_t* list = nullptr;
    // The list runs decoder, player, converter, output device, archive.
    if (ZrGixManagers[0] && ZrGixManagers[4])
        ZrGixManagers[4]->GetSupportedExts(&list);
    return TakeList(list);
}

// The bytes of the answer to a request for item in format, its terminating
// NUL included; false when the request gets no data.
bool RequestAnswer(const wchar_t* item, UINT format, std::string* bytes) {
    // ANSI or UTF-16 text; any other format (CF_OEMTEXT, a registered one)
    // would get bytes that are not in that format. Before the start, the list
    // and the plug-ins' types are not there yet: an answer would be wrong.
    if (!Host || (format != CF_TEXT && format != CF_UNICODETEXT) || !Host->Started())
        return false;
    std::wstring answer;
    if (!ZrAnswerDdeRequest(item, Host, &answer))
        return false;
    if (format == CF_TEXT) {
        char* ansi = nullptr;
        ZrWideToAnsiAlloc(answer.c_str(), &ansi, -1);
        if (!ansi)
            return false;
        bytes->assign(ansi, strlen(ansi) + 1);
        free(ansi);
        return true;
    }
    bytes->assign(reinterpret_cast<const char*>(answer.c_str()), (answer.size() + 1) * 2);
    return true;
}

// Whether a WM_DDE_DATA posted hands the receiver a copy of its block and
// leaves the poster's block to the poster. Wine copies the block into the
// message for every receiver, a window of the poster's own thread too, and
// frees nothing: each answer's block stayed in the player, and once its
// table of movable blocks was full (65,536) every answer failed, DDEML's
// own and its executes included. Windows passes a window of the poster's
// process the block itself, which the receiver frees. Seen once, as the
// server starts, with a post to a window of this thread.
bool PostedDataIsCopied() {
    HWND probe =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(DDEDATA));
    auto* data = static_cast<DDEDATA*>(block ? GlobalLock(block) : nullptr);
    bool copied = false;
    if (probe && data) {
        memset(data, 0, sizeof(DDEDATA));
        data->fResponse = 1;
        data->fRelease = 1;
        data->cfFormat = CF_TEXT;
        GlobalUnlock(block);
        const LPARAM packed = PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(block), 0);
        MSG message;
        if (!PostMessageW(probe, WM_DDE_DATA, reinterpret_cast<WPARAM>(probe), packed)) {
            FreeDDElParam(WM_DDE_DATA, packed);
        } else if (PeekMessageW(&message, probe, WM_DDE_DATA, WM_DDE_DATA, PM_REMOVE)) {
            UINT_PTR received = 0;
            UINT_PTR item = 0;
            UnpackDDElParam(WM_DDE_DATA, message.lParam, &received, &item);
            FreeDDElParam(WM_DDE_DATA, message.lParam);
            copied = received && received != reinterpret_cast<UINT_PTR>(block);
            if (copied)
                GlobalFree(reinterpret_cast<HGLOBAL>(received));
        }
    }
    if (block)
        GlobalFree(block);
    if (probe)
        DestroyWindow(probe);
    return copied;
}

bool PostCopiesData = false;

// An execute's command line (UTF-16 text of size bytes) taken to be carried
// out; false when it is refused.
bool TakeCommandLine(const BYTE* bytes, DWORD size);

// An execute of the conversation's partner, answered as the DDE protocol has
// it: the acknowledgement gives the command's block back. Through DDEML,
// Wine's library made a data handle of the command for the callback and
// never freed it: every execute left a block in the player, as the answers
// to requests did. A block copied for this process by the post is freed
// once the acknowledgement is on its way.
void AnswerExecute(HWND window, HWND client, HGLOBAL commands) {
    const DWORD size = commands ? static_cast<DWORD>(GlobalSize(commands)) : 0;
    const void* text = size ? GlobalLock(commands) : nullptr;
    const bool taken = TakeCommandLine(static_cast<const BYTE*>(text), text ? size : 0);
    if (text)
        GlobalUnlock(commands);
    const LPARAM packed =
        PackDDElParam(WM_DDE_ACK, taken ? DDE_FACK : 0, reinterpret_cast<UINT_PTR>(commands));
    if (!PostMessageW(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window), packed))
        FreeDDElParam(WM_DDE_ACK, packed);
    if (PostCopiesData && commands)
        GlobalFree(commands);
}

// Wine's DDE library answers a request with its data and then with a
// positive acknowledgement as well, which a client that holds the
// conversation takes for the answer to its next request: that one failed,
// and a client that does not compare items took the answer to the request
// before it. Each conversation's window therefore answers requests itself,
// as the DDE protocol has it: the data alone, or a negative acknowledgement;
// and executes too (see AnswerExecute).
// Only the conversation's partner window is answered: an answer to any
// other window, the player's own main window for one, is a block that no
// client frees.
LRESULT CALLBACK ConversationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR partner) {
    if (message != WM_DDE_REQUEST && message != WM_DDE_EXECUTE)
        return DefSubclassProc(window, message, wParam, lParam);
    const HWND client = reinterpret_cast<HWND>(wParam);
    if (message == WM_DDE_EXECUTE) {
        auto* commands = reinterpret_cast<HGLOBAL>(lParam);
        if (client == reinterpret_cast<HWND>(partner))
            AnswerExecute(window, client, commands);
        else if (PostCopiesData && commands)
            GlobalFree(commands);
        return 0;
    }
    if (client != reinterpret_cast<HWND>(partner))
        return 0;
    const UINT format = LOWORD(lParam);
    const ATOM itemAtom = HIWORD(lParam);
    wchar_t item[NameChars] = L"";
    GlobalGetAtomNameW(itemAtom, item, NameChars);
    std::string bytes;
    if (RequestAnswer(item, format, &bytes)) {
        // The client frees its block (fRelease) and the item's atom.
        HGLOBAL memory =
            GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, offsetof(DDEDATA, Value) + bytes.size());
        if (auto* data = static_cast<DDEDATA*>(memory ? GlobalLock(memory) : nullptr)) {
            memset(data, 0, offsetof(DDEDATA, Value));
            data->fResponse = 1;
            data->fRelease = 1;
            data->cfFormat = static_cast<short>(format);
            memcpy(data->Value, bytes.data(), bytes.size());
            GlobalUnlock(memory);
            const LPARAM packed =
                PackDDElParam(WM_DDE_DATA, reinterpret_cast<UINT_PTR>(memory), itemAtom);
            if (PostMessageW(client, WM_DDE_DATA, reinterpret_cast<WPARAM>(window), packed)) {
                // The client has a copy of its own.
                if (PostCopiesData)
                    GlobalFree(memory);
                return 0;
            }
            FreeDDElParam(WM_DDE_DATA, packed);
        }
        if (memory)
            GlobalFree(memory);
    }
    const LPARAM packed = PackDDElParam(WM_DDE_ACK, 0, itemAtom);
    if (!PostMessageW(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window), packed)) {
        FreeDDElParam(WM_DDE_ACK, packed);
        GlobalDeleteAtom(itemAtom);
    }
    return 0;
}

HDDEDATA Answer(const wchar_t* item, HSZ itemName, UINT format) {
    std::string bytes;
    if (!RequestAnswer(item, format, &bytes))
        return nullptr;
    return Server->CreateDataHandle(bytes.data(), static_cast<DWORD>(bytes.size()), itemName,
                                    format);
}

bool TakeCommandLine(const BYTE* bytes, DWORD size) {
    if (!Host)
        return false;
    std::vector<wchar_t> buffer(size / 2 + 1, 0);
    if (size)
        memcpy(buffer.data(), bytes, size / 2 * 2);
    if (Host->Closing()) {
        // A quit asked of a player that closes ends with it: sent on to the
        // next player (the sender waiting for this one's end), it would
        // close that one as well.
        return ZrCommandLineAsksToQuit(buffer.data());
    }
    if (static_cast<int>(PostedLines.size()) + Host->WaitingCommandLines() >=
        ZrWaitingCommandLinesMax)
        return false;
    if (size == 0)
        return true;
    // The command line runs from the message loop after this transaction is
    // acknowledged. Run here, a box it opens (a song that is not found) or a
    // long addition would keep the sender waiting until its time-out, and
    // the sender's end of the conversation, taken in by the box's message
    // loop, would free the conversation that DDEML answers once this returns.
    // Posted now, it still runs before any later transaction of the sender.
    // A close that ends the program first takes the lines still posted.
    PostedLines.emplace_back(buffer.data());
    const bool posted = Application.Post([] {
        if (PostedLines.empty())
            return;
        const std::wstring text = std::move(PostedLines.front());
        PostedLines.pop_front();
        if (Host)
            Host->ProcessCommandLine(text.c_str());
    });
    if (!posted) {
        const std::wstring text = std::move(PostedLines.back());
        PostedLines.pop_back();
        Host->ProcessCommandLine(text.c_str());
    }
    return true;
}

HDDEDATA Execute(HDDEDATA data) {
    const DWORD size = DdeGetData(data, nullptr, 0, 0);
    std::vector<BYTE> bytes(size);
    if (size)
        DdeGetData(data, bytes.data(), size, 0);
    return TakeCommandLine(bytes.data(), size) ? reinterpret_cast<HDDEDATA>(DDE_FACK) : nullptr;
}

}  // namespace

bool ZrAnswerDdeRequest(const wchar_t* item, ZrDdeServerHost* host, std::wstring* answer) {
    if (ZrStrCmpI(item, L"Position") == 0) {
        *answer = std::to_wstring(host->PlayPosition());
    } else if (ZrStrCmpI(item, L"Status") == 0) {
        switch (host->PlayState()) {
        case 1: *answer = L"Playing"; break;
        case 2: *answer = L"Pause"; break;
        case 4: *answer = L"Seeking"; break;
        case 0:
        case 3: *answer = L"Stop"; break;
        default: return false;
        }
    } else if (ZrStrCmpI(item, L"FileName") == 0) {
        *answer = host->CurrentSongPath();
    } else if (ZrStrCmpI(item, L"SupportExt") == 0) {
        *answer = SupportedExtensions();
    } else if (ZrStrCmpI(item, L"SupportArc") == 0) {
        *answer = ArchiveExtensions();
    } else if (ZrStrCmpI(item, L"Length") == 0) {
        const int64_t length = host->PlayLength();
        *answer = length > 0 ? std::to_wstring(length) : L"-1";
    } else if (ZrStrCmpI(item, L"ListCount") == 0) {
        *answer = std::to_wstring(host->ListCount());
    } else if (ZrStrCmpI(item, L"ListFileName") == 0) {
        *answer = host->ListFileName();
    } else if (ZrStrCmpI(item, L"ExeName") == 0) {
        *answer = ZrModulePath;
    } else if (ZrStrCmpI(item, L"Version") == 0) {
        *answer = ZrProgramVersionText();
    } else {
        *answer = host->TagValue(item);
        return !answer->empty();
    }
    return true;
}

bool ZrStartDdeServer(ZrDdeServerHost* host) {
    if (Server)
        return true;
    PostCopiesData = PostedDataIsCopied();
    Server = new ZrDdeLink();
    Host = host;
    return Server->StartServer(ZrDdeServerCallback, ZrDdeServiceName, ZrDdeServiceName);
}

int ZrPostedDdeCommandLines() {
    return static_cast<int>(PostedLines.size());
}

std::vector<std::wstring> ZrTakePostedDdeCommandLines() {
    std::vector<std::wstring> lines(PostedLines.begin(), PostedLines.end());
    PostedLines.clear();
    return lines;
}

void ZrSetDdeServerHost(ZrDdeServerHost* host) {
    Host = host;
}

void ZrStopDdeServer() {
    if (!Server)
        return;
    Server->Uninitialize();
    delete Server;
    Server = nullptr;
    Host = nullptr;
}

HDDEDATA CALLBACK ZrDdeServerCallback(UINT type, UINT format, HCONV conversation, HSZ string1,
                                      HSZ string2, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    if (!Server || !Host)
        return nullptr;
    switch (type) {
    case XTYP_CONNECT: {
        wchar_t name[NameChars];
        Server->QueryString(string2, name, sizeof(name));
        if (wcscmp(name, ZrDdeServiceName) != 0)
            return nullptr;
        Server->QueryString(string1, name, sizeof(name));
        if (wcscmp(name, ZrDdeServiceName) != 0)
            return nullptr;
        return reinterpret_cast<HDDEDATA>(TRUE);
    }
    case XTYP_CONNECT_CONFIRM: {
        CONVINFO info = {};
        info.cb = sizeof(info);
        if (DdeQueryConvInfo(conversation, QID_SYNC, &info) && info.hwnd)
            SetWindowSubclass(info.hwnd, ConversationProc, 1,
                              reinterpret_cast<DWORD_PTR>(info.hwndPartner));
        return nullptr;
    }
    case XTYP_EXECUTE: return Execute(data);
    case XTYP_REQUEST: {
        // A conversation whose window could not be taken over.
        wchar_t item[NameChars];
        Server->QueryString(string2, item, sizeof(item));
        return Answer(item, string2, format);
    }
    default: return nullptr;
    }
}
