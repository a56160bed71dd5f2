/*
 * Answers the help commands that arrive on the runner's channel, showing pages through the
 * system's HTML Help control. Dispatch() reads the command from the shared header, writes a record
 * line, acts on it and leaves the outcome in argument3. The control is loaded at the first page
 * that can be shown and its handle is then kept, so closing does work only once that has happened.
 * OnStop() closes the help windows, and the destructor unloads the library.
 */
#include "runner/help_server.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "gix/remote/remote_help_client.h"

namespace {

// HtmlHelpW and the two commands used of it.
using HtmlHelpProc = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
constexpr UINT HhDisplayTopic = 0x0000;
constexpr UINT HhCloseAll = 0x0012;

}  // namespace

ZrRunnerHelpServer::ZrRunnerHelpServer()
    : ZrRemoteServerBase(ZrChannelDataHelp, ZrChannelKindHelp) {}

ZrRunnerHelpServer::~ZrRunnerHelpServer() {
    if (htmlHelp)
        FreeLibrary(htmlHelp);
}

void ZrRunnerHelpServer::OnStop() {
    CloseViewer();
}

void ZrRunnerHelpServer::Record(const wchar_t* what, const wchar_t* address) {
    wchar_t path[MAX_PATH];
    // The call returns 0 for an unset or empty variable, and the needed size, which is at least
    // MAX_PATH, when the path does not fit.
    const DWORD length = GetEnvironmentVariableW(L"ORVAN_TEST_HELP_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    wchar_t line[400];
    ZrSPrintf(line, sizeof(line), L"%lu %s%s%s\n", GetCurrentProcessId(), what,
              address ? L" " : L"", address ? address : L"");
    char utf8[1200];
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8, sizeof(utf8), nullptr, nullptr);
    // The count includes the terminator: 1 means an empty text and 0 a failed conversion. The
    // write below leaves the terminator out.
    if (bytes <= 1)
        return;
    if (FILE* file = _wfopen(path, L"ab")) {
        fwrite(utf8, 1, static_cast<size_t>(bytes - 1), file);
        fclose(file);
    }
}

void ZrRunnerHelpServer::Show(const wchar_t* address) {
    // The help file is the part before "::"; without it there is nothing to show.
    const wchar_t* separator = wcsstr(address, L"::");
    if (!separator)
        return;
    wchar_t file[MAX_PATH];
    // For "C:\a.chm::/x.htm" the separator is at 8, so file becomes "C:\a.chm"; HtmlHelpW still
    // gets the whole address.
    const size_t length = static_cast<size_t>(separator - address);
    if (length == 0 || length >= MAX_PATH)
        return;
    wmemcpy(file, address, length);
    file[length] = 0;
    const DWORD attributes = GetFileAttributesW(file);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    if (!htmlHelp) {
        // From the system folder only, never by bare name.
        wchar_t library[MAX_PATH];
        if (ZrSPrintf(library, sizeof(library), L"%s\\hhctrl.ocx", ZrSystemFolder) < 0)
            return;
        htmlHelp = LoadLibraryW(library);
    }
    auto show = htmlHelp ? reinterpret_cast<HtmlHelpProc>(
                               reinterpret_cast<void*>(GetProcAddress(htmlHelp, "HtmlHelpW")))
                         : nullptr;
    if (show)
        show(GetDesktopWindow(), address, HhDisplayTopic, 0);
}

void ZrRunnerHelpServer::CloseViewer() {
    if (!htmlHelp)
        return;
    auto show = reinterpret_cast<HtmlHelpProc>(
        reinterpret_cast<void*>(GetProcAddress(htmlHelp, "HtmlHelpW")));
    if (show)
        show(nullptr, nullptr, HhCloseAll, 0);
}

void ZrRunnerHelpServer::Dispatch() {
    switch (header->command) {
    case ZrHelpReady: {
        wchar_t refuse[4];
        // Only the exact value "1" refuses: "10" returns length 2 and counts as ready.
        const bool ready = GetEnvironmentVariableW(L"ORVAN_TEST_HELP_NOT_READY", refuse, 4) != 1 ||
                           refuse[0] != L'1';
        Record(ready ? L"ready" : L"not ready", nullptr);
        header->argument3 = ready ? 1 : 0;
        break;
    }
    case ZrHelpShow: {
        wchar_t address[ZrChannelDataHelp / 2];
        // Stays 0 when the address cannot be copied out of the channel.
        header->argument3 = 0;
        if (!ZrCopyPeerText(address, sizeof(address), reinterpret_cast<const wchar_t*>(data),
                            ZrChannelDataHelp))
            break;
        Record(L"show", address);
        Show(address);
        // Means the request was taken, not that a page appeared, since Show() reports nothing
        // back.
        header->argument3 = 1;
        break;
    }
    case ZrHelpClose:
        Record(L"close", nullptr);
        CloseViewer();
        header->argument3 = 1;
        break;
    default: break;
    }
}
