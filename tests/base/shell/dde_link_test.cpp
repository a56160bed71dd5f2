// A DDE server link in this process answers a client link in a second process
// (dde_client_helper), as the running player answers a second start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/shell/dde_link.h"

namespace {

// Runs a DDE server link in this process against client links in a helper process, and tries links
// that have no server or were never initialised. RunClient passes the commands to the helper,
// dispatches this thread's messages so that ServerCallback gets called, and returns the printed
// lines. Requests are checked by those lines; executes are checked also by the bytes that the
// callback collects in g_executes. The server link and that list are globals because the callback
// receives no pointer to an object of the test.
const wchar_t kService[] = L"OrvanDdeTest";

ZrDdeLink g_server;
std::vector<std::vector<BYTE>> g_executes;

HDDEDATA CALLBACK ServerCallback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA data,
                                 ULONG_PTR, ULONG_PTR) {
    switch (type) {
    case XTYP_CONNECT:
        // DdeCmpStringHandles gives 0 for equal strings, so the comparison turns into the nonzero
        // result that accepts the conversation.
        return reinterpret_cast<HDDEDATA>(
            static_cast<ULONG_PTR>(DdeCmpStringHandles(topic, g_server.topic) == 0));
    case XTYP_REQUEST: {
        wchar_t name[64] = {};
        g_server.QueryString(item, name, sizeof(name));
        // A null result tells the client that there is no data, and its Request fails.
        if (format != CF_UNICODETEXT)
            return nullptr;
        if (wcscmp(name, L"state") == 0) {
            return g_server.CreateDataHandle(L"playing", sizeof(L"playing"), item, CF_UNICODETEXT);
        }
        if (wcscmp(name, L"odd") == 0) {
            // Five bytes: two whole characters and half of a third.
            return g_server.CreateDataHandle(L"ABC", 5, item, CF_UNICODETEXT);
        }
        return nullptr;
    }
    case XTYP_EXECUTE: {
        // The first call, without a buffer, returns the size; the second copies the bytes.
        std::vector<BYTE> bytes(DdeGetData(data, nullptr, 0, 0));
        DdeGetData(data, bytes.data(), static_cast<DWORD>(bytes.size()), 0);
        g_executes.push_back(bytes);
        // This acknowledgement is what the client's Execute reports as success.
        return reinterpret_cast<HDDEDATA>(DDE_FACK);
    }
    default: return nullptr;
    }
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps the last backslash, so the helper's name can follow directly. The helper has to lie
    // beside the test program.
    return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// Runs the client helper with the commands while this thread keeps serving
// DDE; returns its output lines.
std::vector<std::string> RunClient(const std::vector<std::wstring>& commands) {
    std::wstring line =
        L"\"" + ProgramFolder() + L"dde_client_helper.exe\" " + kService + L" " + kService;
    for (const auto& command : commands) {
        // The quotes keep a command with spaces in one argument. A command must not contain a
        // quote or end in a backslash, which would escape the closing quote.
        line += L" \"" + command + L"\"";
    }
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {};
    // Leaves the write end as the pipe's one inheritable handle.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    // While this process held a write end, the reads below would never see the end of the pipe.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return {};
    }
    DWORD deadline = GetTickCount() + 60000;
    for (;;) {
        // The unsigned difference, read as signed, survives the wrap of the tick count: a deadline
        // of 10 seen at 0xFFFFFFF0 leaves 26 ms.
        DWORD left = deadline - GetTickCount();
        if (static_cast<LONG>(left) <= 0)
            break;
        DWORD wait = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, left, QS_ALLINPUT);
        // Anything but "a message waits" ends the loop: the helper has exited, the time is up or
        // the wait failed.
        if (wait != WAIT_OBJECT_0 + 1)
            break;
        MSG message;
        // Empties the queue before the next wait, which would not wake for messages already seen.
        // Dispatching them is what lets DDEML call ServerCallback.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    std::string output;
    char buffer[512];
    DWORD got = 0;
    // Reading starts only after the wait, so the helper's output has to fit in the pipe's buffer.
    while (ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
        output.append(buffer, got);
    }
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(readEnd);
    std::vector<std::string> lines;
    size_t start = 0;
    // Text after the last newline is dropped.
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string text = output.substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        lines.push_back(text);
    }
    return lines;
}

// Includes the final NUL, as the server receives it.
std::vector<BYTE> Utf16Bytes(const wchar_t* text) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
    return std::vector<BYTE>(bytes, bytes + (wcslen(text) + 1) * sizeof(wchar_t));
}

TEST(ZrDdeLink, ServerAnswersAClientInAnotherProcess) {
    ASSERT_TRUE(g_server.StartServer(ServerCallback, kService, kService));
    ASSERT_NE(g_server.instance, 0u);

    std::vector<std::string> lines = RunClient({
        L"x:/play Z:\\music\\song one.mp3",
        L"x:",
        L"r:state",
        L"r:odd",
        L"r:unknown",
    });
    std::vector<std::string> expected = {
        "execute 1",      "execute 1", "request 1 7 playing",
        "request 1 2 AB",  // the NUL sits at byte 4
        "request 0 -1 ",
    };
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(g_executes.size(), 2u);
    EXPECT_EQ(g_executes[0], Utf16Bytes(L"/play Z:\\music\\song one.mp3"));
    EXPECT_EQ(g_executes[1], Utf16Bytes(L""));  // the NUL alone: two bytes

    // Ending the server link ends the name's registration.
    g_server.Uninitialize();
    EXPECT_EQ(RunClient({L"x:/restore"}), std::vector<std::string>{"execute 0"});
    // The count is still two, so the late command did not reach the callback.
    EXPECT_EQ(g_executes.size(), 2u);
}

TEST(ZrDdeLink, ConnectWithoutAServerLeavesNoConversation) {
    ZrDdeLink link;
    link.Connect(nullptr, L"OrvanNobodyServesThis", L"OrvanNobodyServesThis");
    EXPECT_NE(link.instance, 0u);
    EXPECT_EQ(link.conversation, nullptr);
    EXPECT_FALSE(link.Execute(L"/restore", 1000));
    // Starts as a non-null value, so the null found afterwards shows that a failed Request clears
    // the pointer.
    wchar_t* text = reinterpret_cast<wchar_t*>(1);
    EXPECT_FALSE(link.Request(&text, L"state", 1000));
    EXPECT_EQ(text, nullptr);
    // The instance exists even though nobody answered, so the link still has to be closed.
    link.Disconnect();
    EXPECT_EQ(link.instance, 0u);
}

TEST(ZrDdeLink, AnUninitialisedLinkDoesNothing) {
    ZrDdeLink link;
    EXPECT_FALSE(link.Execute(L"/restore", 1000));
    EXPECT_FALSE(link.Execute(nullptr, 1000));
    EXPECT_FALSE(link.Request(nullptr, L"state", 1000));
    wchar_t* text = nullptr;
    EXPECT_FALSE(link.Request(&text, L"state", 1000));
    EXPECT_EQ(text, nullptr);
    // Both calls have to leave a link that never started unchanged, one after the other.
    link.Uninitialize();
    link.Disconnect();
    EXPECT_EQ(link.instance, 0u);
}

}  // namespace
