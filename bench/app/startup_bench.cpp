// The player program's start and close, driven from this process as another
// program would: from CreateProcess to the main window shown, to the DDE
// server answering, and from "/quit" to the process end. The first start of
// the run (plug-in caches not written yet) and the mean of the later ones
// (caches written by the previous close, Wine's files warm).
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

bool Measure(ProgramRig& rig, Figures* out) {
    const double start = NowMs();
    rig.first = rig.Start(L"");
    if (!rig.first) {
        fprintf(stderr, "bench_app: the program did not start\n");
        return false;
    }
    for (;;) {
        HWND window = FindWindowW(L"TFrmMIDI", nullptr);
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
    const double close = NowMs();
    const int exitCode = rig.Quit();
    if (exitCode != 0) {
        fprintf(stderr, "bench_app: the close ended with %d\n", exitCode);
        return false;
    }
    out->closed = NowMs() - close;
    return true;
}

}  // namespace

int wmain() {
    // The rig reads these through the C run time's copy of the environment.
    _wputenv((std::wstring(L"ORVAN_PLAYER_EXE=") + ORVAN_BENCH_PLAYER).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRMPC=") + ORVAN_BENCH_ZRMPC).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRWAVOUT=") + ORVAN_BENCH_ZRWAVOUT).c_str());
    ProgramRig rig;
    Figures first;
    if (!Measure(rig, &first)) {
        fprintf(stderr, "bench_app: the first start did not come up or close\n");
        return 1;
    }
    Figures warm;
    for (int n = 0; n < WarmStarts; ++n) {
        Figures one;
        if (!Measure(rig, &one)) {
            fprintf(stderr, "bench_app: start %d did not come up or close\n", n + 2);
            return 1;
        }
        warm.shown += one.shown / WarmStarts;
        warm.ready += one.ready / WarmStarts;
        warm.closed += one.closed / WarmStarts;
    }
    printf("app_start_to_window_first: %.1f ms\n", first.shown);
    printf("app_start_to_dde_ready_first: %.1f ms\n", first.ready);
    printf("app_close_to_exit_first: %.1f ms\n", first.closed);
    printf("app_start_to_window_warm: %.1f ms\n", warm.shown);
    printf("app_start_to_dde_ready_warm: %.1f ms\n", warm.ready);
    printf("app_close_to_exit_warm: %.1f ms\n", warm.closed);
    return 0;
}
