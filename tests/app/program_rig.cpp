/*
 * Builds a scratch copy of the player, runs it there and drives it over DDE. The constructor
 * copies the binaries named by environment variables and clears the settings, so a start finds no
 * leftovers; the destructor ends what still runs before it deletes anything. Start keeps each
 * process handle for that cleanup, StartReady polls until the player answers, and Quit waits on
 * the process in first. The program_checks helpers poll DDE answers against predicates and take
 * this process's messages between the polls.
 */
#include "tests/app/program_rig.h"

#include <shlobj.h>

#include <cstdlib>
#include <string>

#include "base/files/folders.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/tools/player_driver.h"

namespace {

const wchar_t SettingsKey[] = L"Software\\Tesmer's Soft\\ZrMIDI Player";

// An unset variable gives an empty string, because building a std::wstring from null is undefined.
std::wstring Env(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? value : L"";
}

// The folder must end with a backslash, since the name is appended directly.
void CopyInto(const std::wstring& source, const std::wstring& folder, const wchar_t* name) {
    ZrCreateFolders(folder.c_str(), true);
    CopyFileW(source.c_str(), (folder + name).c_str(), FALSE);
}

}  // namespace

ProgramRig::ProgramRig() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id and the tick count keep the folders of parallel and successive rigs apart.
    // The trailing backslash matters: the other paths are built by plain appending.
    root = std::wstring(temp) + L"orvan_app_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(GetTickCount64()) + L"\\";
    CopyInto(Env(L"ORVAN_PLAYER_EXE"), root + L"x64\\", L"Orvanplay.exe");
    CopyInto(Env(L"ORVAN_ZRMPC"), root + L"x64\\Plugins\\zrmpc\\", L"zrmpc.gix");
    CopyInto(Env(L"ORVAN_ZRWAVOUT"), root + L"x64\\Device\\zrwavout\\", L"zrwavout.gix");
    ZrCreateFolders((root + L"out").c_str(), true);
    SetDeviceRecipe("");
    DeleteSettings();
}

ProgramRig::~ProgramRig() {
    // Processes go first: Windows does not delete the file of a running program, and a live player
    // could write its settings again.
    for (HANDLE process : started) {
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process, 99);
            // TerminateProcess returns before the process is gone, so its end is awaited.
            WaitForSingleObject(process, 5000);
        }
        CloseHandle(process);
    }
    DeleteSettings();
    ZrDeleteFolderTree(root.substr(0, root.size() - 1).c_str(), true);
}

void ProgramRig::AddPlugin(const std::wstring& source, const std::wstring& relative,
                           const std::string& recipe) {
    const std::wstring target = root + L"x64\\" + relative;
    const size_t slash = target.rfind(L'\\');
    CopyInto(source, target.substr(0, slash + 1), target.c_str() + slash + 1);
    if (!recipe.empty())
        WriteBytes(target + L".recipe", recipe + "\n");
}

void ProgramRig::SetDeviceRecipe(const std::string& lines) {
    std::string folder;
    for (wchar_t c : Output())
        folder += static_cast<char>(c);
    // The depth and the output folder are written on every call, so the caller passes only the
    // additional lines.
    WriteBytes(root + L"x64\\Device\\zrwavout\\zrwavout.gix.recipe",
               "depths=16\nfolder=" + folder + "\n" + lines + "\n");
}

HANDLE ProgramRig::Start(const std::wstring& arguments) {
    std::wstring line = L"\"" + Program() + L"\"";
    if (!arguments.empty())
        line += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, hence the modifiable buffer. With no
    // application name given, the quoted first part names the program, even when the temp path has
    // spaces.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    // The rig owns the handle from here on and callers must not close it. A later StartReady may
    // replace first without losing the earlier handle.
    started.push_back(info.hProcess);
    return info.hProcess;
}

bool ProgramRig::StartReady(const std::wstring& arguments) {
    startFailure.clear();
    first = Start(arguments);
    if (!first) {
        startFailure = "the program did not start (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    const DWORD start = GetTickCount();
    std::wstring answer;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    while (GetTickCount() - start < 30000) {
        if (player_driver::Request(L"Version", &answer, 1000))
            return true;
        // This wait is also the pause between two requests; any result but a time-out ends the
        // polling early.
        if (WaitForSingleObject(first, 50) != WAIT_TIMEOUT) {
            DWORD code = 0;
            GetExitCodeProcess(first, &code);
            startFailure = "the program ended within " + std::to_string(GetTickCount() - start) +
                           " ms of its start with exit code " + std::to_string(code) +
                           (FindWindowW(L"TFrmMIDI", nullptr) ? ", a player's main window there"
                                                              : ", no player's main window there");
            return false;
        }
    }
    startFailure = "no DDE answer within 30 s of the start";
    return false;
}

int ProgramRig::WaitExit(HANDLE process, DWORD ms) {
    // Messages are taken while waiting: a starting player's DDE client sends
    // its initiate message to every top-level window, this process's too.
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD waited = GetTickCount() - start;
        if (waited >= ms)
            return -1;
        // The check above keeps ms - waited over zero; it would otherwise wrap to a huge wait. The
        // rest is computed anew because each message ends the wait.
        const DWORD result =
            MsgWaitForMultipleObjects(1, &process, FALSE, ms - waited, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0)
            break;
        MSG message;
        // The queue is emptied completely, since the wait wakes only for new input, not for
        // messages already seen.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

// The result of the execute is not looked at: a player that stays open shows up as -1 after 30 s.
int ProgramRig::Quit() {
    player_driver::Execute(L"/quit");
    return WaitExit(first, 30000);
}

std::wstring ProgramRig::Fixture(const wchar_t* name) {
    return Env(L"ORVAN_APP_FIXTURES") + L"\\" + name;
}

int ProgramRig::ReadSetting(const wchar_t* name, int fallback) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // A value of another type gives the fallback too, as only a DWORD is accepted.
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return fallback;
    return static_cast<int>(value);
}

void ProgramRig::WriteSetting(const wchar_t* name, int value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    // A negative number survives the round trip: -1 is stored as 0xFFFFFFFF and ReadSetting casts
    // it back to -1.
    const DWORD data = static_cast<DWORD>(value);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    RegCloseKey(key);
}

void ProgramRig::WriteSetting(const wchar_t* name, const std::wstring& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    // The size counts bytes and includes the terminator: "abc" takes 8.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void ProgramRig::DeleteSettings() {
    // Subkeys such as Effect go as well. A missing key only returns an error, so repeated calls do
    // no harm.
    RegDeleteTreeW(HKEY_CURRENT_USER, SettingsKey);
    const std::wstring folder = Settings();
    ZrDeleteFolderTree(folder.substr(0, folder.size() - 1).c_str(), true);
}

std::wstring ProgramRig::Settings() {
    wchar_t appData[MAX_PATH] = L"";
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, FALSE);
    return std::wstring(appData) + L"\\Tesmer's Soft\\Orvane Player\\";
}

namespace program_checks {

std::wstring Answer(const wchar_t* item) {
    std::wstring answer = L"<no data>";
    player_driver::Request(item, &answer);
    return answer;
}

void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        // With no handles this sleeps until a message arrives or the time is over.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - (GetTickCount() - start), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
}

// The item is asked at least once, even with ms 0, and last always receives the newest answer for
// the failure message.
bool WaitFor(const wchar_t* item, const Holds& holds, DWORD ms, std::wstring* last) {
    const DWORD start = GetTickCount();
    do {
        *last = Answer(item);
        if (holds(*last))
            return true;
        Pump(50);
    } while (GetTickCount() - start < ms);
    return false;
}

// The text is captured by value, as the predicate outlives the temporary it was made from.
Holds Is(const std::wstring& expected) {
    return [expected](const std::wstring& answer) { return answer == expected; };
}

Holds AtLeast(long value) {
    return [value](const std::wstring& answer) {
        // "<no data>" must be ruled out first: wcstol would read it as 0 and AtLeast(0) would
        // hold.
        return !answer.empty() && answer[0] != L'<' && wcstol(answer.c_str(), nullptr, 10) >= value;
    };
}

Holds EndsWith(const std::wstring& tail) {
    return [tail](const std::wstring& answer) {
        // The size check keeps the pointer below from starting before the text. Case is ignored,
        // so LONG.MPC matches long.mpc.
        return answer.size() >= tail.size() &&
               _wcsicmp(answer.c_str() + answer.size() - tail.size(), tail.c_str()) == 0;
    };
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

}  // namespace program_checks
