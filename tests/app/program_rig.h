// The real player program in a scratch tree, started and driven as another
// program would drive it: <root>\x64\Orvanplay.exe with zrmpc and zrwavout
// (its recipe chosen by the test; the WAV files go to <root>\out\), and the
// registry settings and the settings folder emptied before and after. Tests using it hold the registry and desktop locks: the
// player's settings key and its single-instance names are per logon.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class ProgramRig {
public:
    ProgramRig();
    ~ProgramRig();
    ProgramRig(const ProgramRig&) = delete;
    ProgramRig& operator=(const ProgramRig&) = delete;

    // zrwavout's recipe: "clock=virtual" plays as fast as the player writes.
    void SetDeviceRecipe(const std::string& lines);
    // Another plug-in into the tree, at relative (e.g. L"UnArc\\x\\x.gix") below
    // the program's folder, with its recipe when one is given.
    void AddPlugin(const std::wstring& source, const std::wstring& relative,
                   const std::string& recipe = "");
    // Starts the program with a command line; null when it could not start.
    HANDLE Start(const std::wstring& arguments);
    // Starts it and waits until its DDE server answers; false on time-out
    // or when the program ended first (startFailure then says which).
    bool StartReady(const std::wstring& arguments);
    // The exit code, or -1 when the process did not end in time.
    static int WaitExit(HANDLE process, DWORD ms);
    // "/quit" over DDE and the exit of the first instance; its exit code.
    int Quit();

    // The test fixture songs (s1.mpc ...), as Windows paths.
    static std::wstring Fixture(const wchar_t* name);
    std::wstring Output() const { return root + L"out\\"; }
    std::wstring Program() const { return root + L"x64\\Orvanplay.exe"; }
    // The player's settings folder in the user's application data.
    static std::wstring Settings();

    // The registry value of the player's settings key (fallback when missing).
    static int ReadSetting(const wchar_t* name, int fallback);
    static void WriteSetting(const wchar_t* name, int value);
    static void WriteSetting(const wchar_t* name, const std::wstring& text);
    static void DeleteSettings();

    HANDLE first = nullptr;  // the first instance, owned
    // Why the last StartReady failed, empty after a success: the exit code
    // of a start that ended and when, and whether a player's main window was
    // there (a start that finds one hands over and ends with 1).
    std::string startFailure;

private:
    std::wstring root;
    std::vector<HANDLE> started;
};

// Checks on a running player from outside: DDE answers polled while this
// process's messages are taken (a starting player's DDE client sends its
// initiate message to every top-level window, this process's too).
namespace program_checks {

// The answer of a DDE request, or "<no data>".
std::wstring Answer(const wchar_t* item);
// Takes this process's messages for a while.
void Pump(DWORD ms);
using Holds = std::function<bool(const std::wstring&)>;
// Polls until the predicate holds on the answer; false with the last answer otherwise.
bool WaitFor(const wchar_t* item, const Holds& holds, DWORD ms, std::wstring* last);
Holds Is(const std::wstring& expected);
Holds AtLeast(long value);
Holds EndsWith(const std::wstring& tail);
std::string Narrow(const std::wstring& text);

}  // namespace program_checks
