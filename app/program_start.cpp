#include "app/program_start.h"

#include <windows.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dde_server.h"
#include "app/frm_midi.h"
#include "base/files/command_line.h"
#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/settings/reg_key.h"
#include "base/shell/dde_link.h"
#include "base/shell/message_box.h"
#include "resources/string_ids.h"
#include "ui/application.h"

namespace {

const wchar_t MutexName[] = L"Orvane Player";
const wchar_t MutexName64[] = L"Orvane Player64";
// One look whether the player answers.
constexpr DWORD ProbeMs = 2000;
// The player acknowledges a command line from its message loop; a close that
// releases slow plug-ins, or a machine busy with a burst of starts, keeps it
// from its loop for seconds. An execute not acknowledged may still be taken,
// so it is never counted as taken, nor sent again.
constexpr DWORD HandOverMs = 20000;
constexpr DWORD CloseWaitMs = 5000;
// A player is offered to be ended only when it answered nothing for this
// long and has no box of its own up: one busy for a few seconds is alive.
constexpr DWORD HungMs = 15000;
constexpr int TextChars = 1024;
// A start that waits (its line refused, no window yet, a player that does not
// answer at once) looks again after 0.25 s, then after twice the pause before,
// up to 4 s; an end of the player meanwhile ends the pause at once. So a
// burst of waiting starts does not keep the player it waits for from running.
constexpr DWORD FirstRetryMs = 250;
constexpr DWORD LastRetryMs = 4000;
// The files a box names at most; the others are counted.
constexpr int ListedFilesMax = 20;
// A command line that names no file is shown up to this many characters.
constexpr size_t ListedCharsMax = 200;
// A second start's exit codes: its command line was handed over, or was not.
constexpr int ExitHandedOver = 1;
constexpr int ExitNotHandedOver = 2;

// A string-table text of the program, read directly from its module (the
// string table of the plug-in system does not exist yet).
std::wstring ModuleText(UINT id) {
    wchar_t text[TextChars] = L"";
    LoadStringW(GetModuleHandleW(nullptr), id, text, TextChars);
    return text;
}

int Ask(const std::wstring& text, UINT type) {
    return ZrMessageBoxes.show(nullptr, text.c_str(), L"Warning", type);
}

bool AskReset() {
    std::wstring text = ModuleText(IDS_ASK_RESET_AFTER_ABNORMAL_END);
    const size_t mark = text.find(L"%s");
    if (mark != std::wstring::npos)
        text.replace(mark, 2, ZrSettingsFolder);
    if (Ask(text, MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return false;
    return Ask(ModuleText(IDS_ASK_LOSE_ALL_SETTINGS), MB_YESNO | MB_DEFBUTTON2) == IDYES;
}

// What became of a hand-over.
enum class HandOverResult {
    Taken,
    // Not taken: no conversation (the player's door is not open yet or no
    // more), or the player refused the line (its lines are full, or it closes).
    Refused,
    // No answer in the time: the line is on its way and the player takes or
    // refuses it when it comes to it; sent again, it could be carried out twice.
    Unanswered,
};

HandOverResult HandOver(const wchar_t* arguments) {
    ZrAppInit();
    ZrDdeLink link;
    link.Connect(nullptr, ZrDdeServiceName, ZrDdeServiceName);
    UINT error = DMLERR_NO_ERROR;
    const bool taken =
        link.Execute(arguments && arguments[0] ? arguments : L"/restore", HandOverMs, &error);
    ZrAppDone();
    link.Disconnect();
    if (taken)
        return HandOverResult::Taken;
    return error == DMLERR_EXECACKTIMEOUT ? HandOverResult::Unanswered : HandOverResult::Refused;
}

// True when the hung instance was ended at the user's word.
bool AskAboutHungInstance(HWND running) {
    DWORD processId = 0;
    GetWindowThreadProcessId(running, &processId);
    if (processId == 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return false;
    bool ended = false;
    // Enter keeps the player: it may only be slow.
    if (Ask(ModuleText(IDS_ASK_END_HUNG_INSTANCE), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
        IDYES)
        ended = TerminateProcess(process, 0) != FALSE;
    Ask(ModuleText(IDS_HUNG_INSTANCE_HINT), MB_OK | MB_ICONWARNING);
    CloseHandle(process);
    return ended;
}

// True when the process runs a program file of this program's name (a copy
// in another folder shares the single-instance names).
bool IsThisProgram(DWORD processId) {
    wchar_t own[MAX_PATH] = L"";
    if (!GetModuleFileNameW(nullptr, own, MAX_PATH))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    wchar_t path[MAX_PATH] = L"";
    DWORD chars = MAX_PATH;
    const bool same = QueryFullProcessImageNameW(process, 0, path, &chars) &&
                      lstrcmpiW(ZrGetFileName(path), ZrGetFileName(own)) == 0;
    CloseHandle(process);
    return same;
}

struct AskingPlayer {
    DWORD process = 0;  // the player's process; 0: any of this program
    bool found = false;
};

BOOL CALLBACK FindAskingPlayer(HWND window, LPARAM search) {
    auto* asking = reinterpret_cast<AskingPlayer*>(search);
    wchar_t className[16] = L"";
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == GetCurrentProcessId() || !IsWindowVisible(window) ||
        !GetClassNameW(window, className, 16) || lstrcmpW(className, L"#32770") != 0 ||
        (asking->process && processId != asking->process))
        return TRUE;
    if (!asking->process) {
        if (!IsThisProgram(processId))
            return TRUE;
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, ProbeMs,
                                 &answer))
            return TRUE;
    }
    asking->found = true;
    return FALSE;
}

// True when a box of this program (of the player before its window is made:
// whether to reset the settings) is up and answers; with a process, when
// that player has a box up (it waits for the user, it does not hang).
bool PlayerAsks(DWORD process = 0) {
    AskingPlayer asking;
    asking.process = process;
    EnumWindows(FindAskingPlayer, reinterpret_cast<LPARAM>(&asking));
    return asking.found;
}

// The pauses of a waiting start.
class RetryPauses {
public:
    DWORD Next() {
        const DWORD now = pause;
        pause = pause * 2 < LastRetryMs ? pause * 2 : LastRetryMs;
        return now;
    }

private:
    DWORD pause = FirstRetryMs;
};

// Tells the user which files of the command line the running instance did
// not take (the command line itself when it names none). The exit code.
int NotHandedOver(const wchar_t* arguments) {
    std::wstring list;
    int listed = 0;
    int left = 0;
    ZrArgList parts(arguments);
    for (int n = 0;; ++n) {
        const wchar_t* argument = parts.Get(n);
        if (!argument[0])
            break;
        if (argument[0] == L'/')
            continue;
        if (listed == ListedFilesMax) {
            ++left;
            continue;
        }
        std::vector<wchar_t> item(wcslen(argument) + 1, 0);
        ZrUnquoteArgument(argument, item.data(), static_cast<int>(item.size() * 2));
        list += item.data();
        list += L"\r\n";
        ++listed;
    }
    if (left)
        list += L"... (+" + std::to_wstring(left) + L")";
    if (list.empty()) {
        list = arguments && arguments[0] ? arguments : L"/restore";
        if (list.size() > ListedCharsMax)
            list = list.substr(0, ListedCharsMax) + L"...";
    }
    std::wstring text = ModuleText(IDS_FILES_NOT_HANDED_OVER);
    const size_t mark = text.find(L"%s");
    if (mark != std::wstring::npos)
        text.replace(mark, 2, list);
    ZrMessageBoxes.show(nullptr, text.c_str(), L"Error", MB_OK | MB_ICONERROR);
    return ExitNotHandedOver;
}

// The single-instance names, held by the first instance from its start until
// its message loop ends.
struct InstanceNames {
    HANDLE first = nullptr;
    HANDLE second = nullptr;
    // A second start's wait for a running instance that is closing: true
    // when it ended within the time and this start holds the names now.
    bool Take(DWORD ms) {
        const DWORD result = second ? WaitForSingleObject(second, ms) : WAIT_FAILED;
        if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED)
            return false;
        if (first)
            WaitForSingleObject(first, 0);
        return true;
    }
    // Given up (a start waiting for them takes them at once) and closed.
    void Release() {
        for (HANDLE name : {second, first}) {
            if (name) {
                ReleaseMutex(name);
                CloseHandle(name);
            }
        }
        first = second = nullptr;
    }
};

int RunFirstInstance(InstanceNames& names);

// A start while the player runs hands its command line over and is not lost
// while the player answers: a line refused (the player's waiting lines are
// full, its door is not open yet, or it closes) is sent again, and a player
// that asks something before its window is made, or while it closes, is
// waited for however long the user takes. A player that closes is waited for
// and this start is then the player with its own command line; a line that
// asks to quit ends with the player that closed instead, and is not sent to
// the next one. Only a player that answers nothing for long with no box up,
// or one that keeps the names without a window or a question for a while,
// leaves the line untaken, as does one that refuses it for the time of a
// hand-over while it asks nothing: the user is told and the exit code says
// so. The exit code 1 says the line was taken.
int RunSecondStart(InstanceNames& names) {
    const wchar_t* arguments = ZrGetCommandArgs();
    const bool quits = ZrCommandLineAsksToQuit(arguments);
    // The names are free: the player ended. A quit has nothing left to do.
    const auto playerEnded = [&names, quits] {
        return quits ? ExitHandedOver : RunFirstInstance(names);
    };
    // When the player was last seen making its window, asking or answering.
    DWORD seen = GetTickCount();
    // The player that refused the line; a quit is for it alone.
    DWORD refusedBy = 0;
    // Since when the player refuses the line while it asks nothing.
    bool refusing = false;
    DWORD refusedSince = 0;
    RetryPauses pauses;
    for (;;) {
        // With no window, the running instance is still making it (several
        // files opened at once start the program once for each), asks whether
        // to reset the settings first, or is ending.
        const HWND running = FindWindowW(ZrMainFormClassName, nullptr);
        if (!running) {
            const DWORD pause = pauses.Next();
            if (names.Take(pause))
                return playerEnded();
            // Its question may have been answered right after the last look.
            if (PlayerAsks())
                seen = GetTickCount();
            else if (GetTickCount() - seen >= CloseWaitMs + pause)
                return NotHandedOver(arguments);
            continue;
        }
        DWORD process = 0;
        GetWindowThreadProcessId(running, &process);
        if (quits && refusedBy && process != refusedBy)
            return ExitHandedOver;
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(running, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, ProbeMs,
                                 &answer)) {
            // Busy (a close saving its settings and releasing its song and
            // plug-ins, a burst of starts) or hung.
            if (names.Take(pauses.Next()))
                return playerEnded();
            const bool waits = !IsWindow(running) || PlayerAsks(process);
            if (waits)
                seen = GetTickCount();
            if (waits || GetTickCount() - seen < HungMs)
                continue;
            if (AskAboutHungInstance(running) && names.Take(CloseWaitMs))
                return playerEnded();
            return NotHandedOver(arguments);
        }
        seen = GetTickCount();
        switch (HandOver(arguments)) {
        case HandOverResult::Taken: return ExitHandedOver;
        case HandOverResult::Unanswered:
            // It may still be taken: not sent again. Taken by a player that
            // ends, it is in the list the next player restores.
            if (names.Take(CloseWaitMs))
                return playerEnded();
            return NotHandedOver(arguments);
        case HandOverResult::Refused: refusedBy = process; break;
        }
        // A player that goes on refusing with no box of its own up (its door
        // broken, or its lines held by something that does not end) is given
        // the time of one hand-over from its first refusal; one that asks
        // the user is waited for.
        if (PlayerAsks(process) || !refusing) {
            refusing = true;
            refusedSince = GetTickCount();
        }
        const DWORD pause = pauses.Next();
        if (GetTickCount() - refusedSince + pause >= HandOverMs)
            return NotHandedOver(arguments);
        if (names.Take(pause))
            return playerEnded();
    }
}

// The window is gone from the screen and the settings are saved; what is
// left (threads, plug-ins, caches) can take seconds, during which a start is
// already the next player. The exit code.
int EndFirstInstance(InstanceNames& names, TFrmMIDI* form) {
    Application.OnEndSession = nullptr;
    names.Release();
    delete form;
    ZrAppDone();
    return 0;
}

int RunFirstInstance(InstanceNames& names) {
    Application.Initialize();
    ZrAppInit();
    ZrCountProgramStart();
    Application.MainFormOnTaskBar = true;
    TFrmMIDI* form = new TFrmMIDI();
    Application.SetMainForm(form);
    // The end of the session closed the window: Windows may end the process
    // as soon as it is answered, so the program ends here and now.
    Application.OnEndSession = [&names, form] { ExitProcess(EndFirstInstance(names, form)); };
    form->ShowMain();
    Application.Run();
    return EndFirstInstance(names, form);
}

}  // namespace

void ZrCountProgramStart() {
    ZrRegKey key;
    key.Open(L"", true);
    int count = key.GetInt(L"ExitSuccess", 1);
    if (count < 0) {
        if (AskReset()) {
            ZrDeleteSettingsFolder();
            key.DeleteAllSettings();
            key.Open(L"", true);
        }
        count = 1;
    }
    key.SetInt(L"ExitSuccess", count - 1);
    key.Close();
}

int ZrRunPlayer() {
    InstanceNames names;
    names.first = CreateMutexW(nullptr, TRUE, MutexName);
    names.second = CreateMutexW(nullptr, TRUE, MutexName64);
    const bool running = GetLastError() != 0;
    const int exitCode = running ? RunSecondStart(names) : RunFirstInstance(names);
    names.Release();
    return exitCode;
}
