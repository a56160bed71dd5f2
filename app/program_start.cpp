#include "app/program_start.h"

#include <windows.h>

#include <string>

#include "app/dde_server.h"
#include "app/frm_midi.h"
#include "base/files/command_line.h"
#include "base/files/folders.h"
#include "base/settings/app_init.h"
#include "base/settings/reg_key.h"
#include "base/shell/dde_link.h"
#include "base/shell/message_box.h"
#include "resources/string_ids.h"
#include "ui/application.h"

namespace {

const wchar_t MutexName[] = L"Orvane Player";
const wchar_t MutexName64[] = L"Orvane Player64";
constexpr DWORD ProbeMs = 2000;
constexpr DWORD HandOverMs = 3000;
constexpr DWORD RestoreMs = 1000;
constexpr DWORD CloseWaitMs = 5000;
constexpr DWORD WindowLookMs = 100;
constexpr int TextChars = 1024;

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

// True when the running instance took the command line.
bool HandOver(const wchar_t* arguments) {
    ZrAppInit();
    ZrDdeLink link;
    link.Connect(nullptr, ZrDdeServiceName, ZrDdeServiceName);
    const bool taken = arguments && arguments[0] ? link.Execute(arguments, HandOverMs)
                                                 : link.Execute(L"/restore", RestoreMs);
    ZrAppDone();
    link.Disconnect();
    return taken;
}

void AskAboutHungInstance(HWND running) {
    DWORD processId = 0;
    GetWindowThreadProcessId(running, &processId);
    if (processId == 0)
        return;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (!process)
        return;
    if (Ask(ModuleText(IDS_ASK_END_HUNG_INSTANCE), MB_YESNO | MB_ICONWARNING) == IDYES)
        TerminateProcess(process, 0);
    Ask(ModuleText(IDS_HUNG_INSTANCE_HINT), MB_OK | MB_ICONWARNING);
    CloseHandle(process);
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

// A running instance that does not answer or takes no command line is
// closing or hung: one that closes (saving its settings, releasing its song
// and plug-ins) ends within a few seconds, and this start is then the
// player, so that it is not lost; only one still there is asked about.
int RunSecondStart(InstanceNames& names) {
    // With no window, the running instance is still making it (several files
    // opened at once start the program once for each) or is ending: its
    // window is waited for as its end is.
    HWND running = FindWindowW(ZrMainFormClassName, nullptr);
    const DWORD start = GetTickCount();
    while (!running) {
        if (names.Take(WindowLookMs))
            return RunFirstInstance(names);
        if (GetTickCount() - start >= CloseWaitMs)
            return 1;
        running = FindWindowW(ZrMainFormClassName, nullptr);
    }
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(running, WM_NULL, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, ProbeMs,
                            &answer)) {
        if (!HandOver(ZrGetCommandArgs()) && names.Take(CloseWaitMs))
            return RunFirstInstance(names);
    } else if (names.Take(CloseWaitMs)) {
        return RunFirstInstance(names);
    } else {
        AskAboutHungInstance(running);
    }
    return 1;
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
