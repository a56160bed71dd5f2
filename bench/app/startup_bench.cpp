// The player program's start and close, driven from this process as another
// program would: from CreateProcess to the main window shown, to the DDE
// server answering, and from "/quit" to the process end. The first start of
// the run (plug-in caches not written yet) and the mean of the later ones
// (caches written by the previous close, Wine's files warm). Beside the
// later ones, the start of a program of one bare window to that window
// shown, made just before each of them: the floor of the start.
//
// The close is that of a started player, whose main window answers at once:
// for a while after the DDE server's first answer the window still lists and
// paints the explorer's first folder (the shell's icons are loaded then), and
// a "/quit" in that time waits for it. That close, sent the moment the server
// answers, is measured apart.
//
// Last, one DDE execute of 10,000 switches sent to a settled player, to the
// answer of the request sent after it: the main thread reads the whole line
// meanwhile.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/bench_clock.h"
#include "tests/app/program_rig.h"
#include "tests/tools/player_driver.h"

namespace {

constexpr int WarmStarts = 5;

struct Figures {
    double shown = 0;
    double ready = 0;
    double closed = 0;
};

// Until the window has answered every probe within a few milliseconds for a
// fifth of a second: its start-up work is over. Gives up after ten seconds,
// saying so (the close is then measured anyway).
void WaitUntilSettled(HWND window) {
    constexpr double ProbeGapMs = 20;
    constexpr double PromptMs = 10;
    constexpr int PromptAnswersInARow = 10;
    const double start = NowMs();
    int inARow = 0;
    while (inARow < PromptAnswersInARow && NowMs() - start < 10000) {
        const double sent = NowMs();
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
        inARow = NowMs() - sent <= PromptMs ? inARow + 1 : 0;
        Sleep(DWORD(ProbeGapMs));
    }
    if (inARow < PromptAnswersInARow)
        fprintf(stderr, "bench_app: the window did not settle within ten seconds\n");
}

bool Measure(ProgramRig& rig, bool settle, Figures* out) {
    const double start = NowMs();
    rig.first = rig.Start(L"");
    if (!rig.first) {
        fprintf(stderr, "bench_app: the program did not start\n");
        return false;
    }
    HWND window = nullptr;
    for (;;) {
        window = FindWindowW(L"TFrmMIDI", nullptr);
        if (window && IsWindowVisible(window))
            break;
        if (NowMs() - start > 30000) {
            fprintf(stderr, "bench_app: no main window shown\n");
            return false;
        }
        Sleep(1);
    }
    out->shown = NowMs() - start;
    std::wstring answer;
    while (!player_driver::Request(L"Version", &answer, 1000)) {
        if (NowMs() - start > 30000) {
            fprintf(stderr, "bench_app: no DDE answer\n");
            return false;
        }
        Sleep(1);
    }
    out->ready = NowMs() - start;
    if (settle)
        WaitUntilSettled(window);
    const double close = NowMs();
    const int exitCode = rig.Quit();
    if (exitCode != 0) {
        fprintf(stderr, "bench_app: the close ended with %d\n", exitCode);
        return false;
    }
    out->closed = NowMs() - close;
    return true;
}

// A start of the one-window program to its window shown, the floor of the
// player's: how long Wine takes to start a program and show a window.
bool MeasureBareStart(double* shown) {
    std::wstring line = std::wstring(L"\"") + ORVAN_BENCH_BARE_WINDOW + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const double start = NowMs();
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        fprintf(stderr, "bench_app: the bare window program did not start\n");
        return false;
    }
    CloseHandle(process.hThread);
    HWND window = nullptr;
    while (!(window = FindWindowW(L"TOrvanBareWindow", nullptr)) || !IsWindowVisible(window)) {
        if (NowMs() - start > 30000 || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            fprintf(stderr, "bench_app: the bare window program showed no window\n");
            CloseHandle(process.hProcess);
            return false;
        }
        Sleep(1);
    }
    *shown = NowMs() - start;
    PostMessageW(window, WM_CLOSE, 0, 0);
    const bool ended = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return ended;
}

// One execute of kSwitches switches that change nothing lasting, then a
// request: from the execute sent to the request answered.
bool MeasureManySwitches(ProgramRig& rig, double* ms) {
    constexpr int kSwitches = 10000;
    if (!rig.StartReady(L"")) {
        fprintf(stderr, "bench_app: the program did not start for the long execute\n");
        return false;
    }
    WaitUntilSettled(FindWindowW(L"TFrmMIDI", nullptr));
    const wchar_t* const kinds[] = {L"/np", L"/na", L"/nr1", L"/noactivate"};
    std::wstring line;
    for (int i = 0; i < kSwitches; ++i)
        line += std::wstring(i ? L" " : L"") + kinds[i % 4];
    const double start = NowMs();
    std::wstring answer;
    const bool answered = player_driver::Execute(line.c_str(), 60000) &&
                          player_driver::Request(L"Status", &answer, 60000);
    *ms = NowMs() - start;
    if (!answered)
        fprintf(stderr, "bench_app: the long execute or the request after it got no answer\n");
    return rig.Quit() == 0 && answered;
}

}  // namespace

int wmain() {
    // The rig reads these through the C run time's copy of the environment.
    _wputenv((std::wstring(L"ORVAN_PLAYER_EXE=") + ORVAN_BENCH_PLAYER).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRMPC=") + ORVAN_BENCH_ZRMPC).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRWAVOUT=") + ORVAN_BENCH_ZRWAVOUT).c_str());
    ProgramRig rig;
    Figures first;
    if (!Measure(rig, true, &first)) {
        fprintf(stderr, "bench_app: the first start did not come up or close\n");
        return 1;
    }
    // Settled and unsettled closes alternate, so that both meet the same
    // state of the machine.
    Figures warm;
    double closedWhileStarting = 0;
    double bareShown = 0;
    for (int n = 0; n < 2 * WarmStarts; ++n) {
        const bool settle = n % 2 == 0;
        // The floor, started just before each of the player's starts.
        double bare = 0;
        if (!MeasureBareStart(&bare))
            return 1;
        bareShown += bare / (2 * WarmStarts);
        Figures one;
        if (!Measure(rig, settle, &one)) {
            fprintf(stderr, "bench_app: start %d did not come up or close\n", n + 2);
            return 1;
        }
        warm.shown += one.shown / (2 * WarmStarts);
        warm.ready += one.ready / (2 * WarmStarts);
        if (settle)
            warm.closed += one.closed / WarmStarts;
        else
            closedWhileStarting += one.closed / WarmStarts;
    }
    double manySwitches = 0;
    if (!MeasureManySwitches(rig, &manySwitches))
        return 1;
    printf("app_start_to_window_first: %.1f ms\n", first.shown);
    printf("app_start_to_dde_ready_first: %.1f ms\n", first.ready);
    printf("app_close_to_exit_first: %.1f ms\n", first.closed);
    printf("app_start_to_window_warm: %.1f ms\n", warm.shown);
    printf("app_bare_program_start_to_window_warm: %.1f ms\n", bareShown);
    printf("app_start_to_window_warm_to_bare_program: %.2f ratio\n", warm.shown / bareShown);
    printf("app_start_to_dde_ready_warm: %.1f ms\n", warm.ready);
    printf("app_close_to_exit_warm: %.1f ms\n", warm.closed);
    printf("app_close_at_dde_ready_to_exit_warm: %.1f ms\n", closedWhileStarting);
    printf("app_dde_execute_10000_switches_to_next_answer: %.1f ms\n", manySwitches);
    return 0;
}
