// The real player asked over one held DDE conversation 100,000 times
// (argument 1: the count), as a program that speaks DDE by window messages
// asks it: "SupportExt" each time, every answer's block and atom freed; then
// as many command lines (argument 2) over one conversation of the DDE
// library's client. The figures: the time per request and per execute, those
// answered, whether a request and an execute are still taken afterwards, and
// the player's resident memory before and after each (its Unix process's,
// under Wine).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_clock.h"
#include "tests/tools/unix_process_status.h"
#include "tests/app/program_rig.h"
#include "tests/tools/player_driver.h"
#include "tests/tools/raw_dde_client.h"
#include "base/shell/dde_link.h"

int wmain(int argc, wchar_t** argv) {
    const int requests = argc > 1 ? _wtoi(argv[1]) : 100000;
    const int executes = argc > 2 ? _wtoi(argv[2]) : requests;
    _wputenv((std::wstring(L"ORVAN_PLAYER_EXE=") + ORVAN_BENCH_PLAYER).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRMPC=") + ORVAN_BENCH_ZRMPC).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRWAVOUT=") + ORVAN_BENCH_ZRWAVOUT).c_str());
    _wputenv((std::wstring(L"ORVAN_APP_FIXTURES=") + ORVAN_BENCH_FIXTURES).c_str());
    ProgramRig rig;
    if (!rig.StartReady(L"")) {
        fprintf(stderr, "bench_dde_flood: the player did not start\n");
        return 1;
    }
    const std::wstring status = UnixStatusOf(rig.Program());
    auto residentKb = [&status] { return StatusValue(ReadSmallFile(status), "RssAnon:"); };

    player_driver::RawDdeClient client;
    std::string bytes;
    if (!client.Connect() || !client.Request(L"SupportExt", CF_UNICODETEXT, &bytes, 5000)) {
        fprintf(stderr, "bench_dde_flood: no conversation\n");
        return 1;
    }
    const double before = residentKb();
    int answered = 0;
    int firstRefused = -1;
    const double start = BenchSeconds();
    for (int n = 0; n < requests; ++n) {
        if (client.Request(L"SupportExt", CF_UNICODETEXT, &bytes, 5000))
            ++answered;
        else if (firstRefused < 0)
            firstRefused = n;
        if ((n + 1) % 10000 == 0)
            fprintf(stderr, "bench_dde_flood: %d requests, %d answered, %.0f KB\n", n + 1, answered,
                    residentKb());
    }
    const double took = BenchSeconds() - start;
    const double after = residentKb();
    // As many command lines over one conversation of the library's client.
    ZrDdeLink link;
    link.Connect(nullptr, L"Orvane Player", L"Orvane Player");
    int taken = 0;
    const double executesStart = BenchSeconds();
    for (int n = 0; n < executes; ++n)
        taken += link.Execute(L"/nr1", 5000) ? 1 : 0;
    const double executesTook = BenchSeconds() - executesStart;
    link.Disconnect();
    const double afterExecutes = residentKb();
    std::wstring count;
    const bool requested = player_driver::Request(L"ListCount", &count, 5000);
    const bool executed = player_driver::Execute(L"/r1", 5000);
    printf("dde_flood_requests: %d requests\n", requests);
    printf("dde_flood_answered: %d requests\n", answered);
    printf("dde_flood_first_refused: %d\n", firstRefused);
    printf("dde_flood_time_per_request: %.1f us\n", took * 1e6 / (requests ? requests : 1));
    printf("dde_flood_request_after: %s\n", requested ? "answered" : "failed");
    printf("dde_flood_execute_after: %s\n", executed ? "taken" : "failed");
    printf("dde_flood_resident_before: %.0f KB\n", before);
    printf("dde_flood_resident_after: %.0f KB\n", after);
    printf("dde_flood_resident_growth: %.0f KB\n", after - before);
    printf("dde_flood_executes: %d executes\n", executes);
    printf("dde_flood_executes_taken: %d executes\n", taken);
    printf("dde_flood_time_per_execute: %.1f us\n", executesTook * 1e6 / (executes ? executes : 1));
    printf("dde_flood_resident_growth_executes: %.0f KB\n", afterExecutes - after);
    if (rig.Quit() != 0) {
        fprintf(stderr, "bench_dde_flood: the player did not close\n");
        return 1;
    }
    return answered == requests && taken == executes && requested && executed ? 0 : 1;
}
