// The real player asked over one held DDE conversation 100,000 times
// (argument 1: the count), as a program that speaks DDE by window messages
// asks it: "SupportExt" each time, every answer's block and atom freed. The
// figures: the time per request, the requests answered, whether a request
// and an execute of the library's clients are still taken afterwards, and the
// player's resident memory before and after (its Unix process's, under Wine).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_clock.h"
#include "tests/tools/unix_process_status.h"
#include "tests/app/program_rig.h"
#include "tests/tools/player_driver.h"
#include "tests/tools/raw_dde_client.h"

int wmain(int argc, wchar_t** argv) {
    const int requests = argc > 1 ? _wtoi(argv[1]) : 100000;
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
    if (rig.Quit() != 0) {
        fprintf(stderr, "bench_dde_flood: the player did not close\n");
        return 1;
    }
    return answered == requests && requested && executed ? 0 : 1;
}
