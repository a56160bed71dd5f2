// A full play list through a close and a start: the working list of
// 1,048,576 entries of long paths (about 300 MB, past the 128 MB the list
// reader once took) written as the player writes it, then the real player
// started on it, with its state and again with its state damaged. Figures:
// the time from the start until the list is back whole, and the close that
// writes it again. Ends with 1 when the list did not come back whole.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/files/folders.h"
#include "bench/bench_clock.h"
#include "tests/app/program_rig.h"
#include "tests/e2e/working_list_files.h"

int wmain() {
    _wputenv((std::wstring(L"ORVAN_PLAYER_EXE=") + ORVAN_BENCH_PLAYER).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRMPC=") + ORVAN_BENCH_ZRMPC).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRWAVOUT=") + ORVAN_BENCH_ZRWAVOUT).c_str());
    _wputenv((std::wstring(L"ORVAN_APP_FIXTURES=") + ORVAN_BENCH_FIXTURES).c_str());
    constexpr uint32_t Count = 1048576;
    ProgramRig rig;
    const std::wstring settings = ProgramRig::Settings();
    if (!ZrCreateFolders(working_list_files::CacheFolder(settings).c_str(), true) ||
        !working_list_files::Write(settings, Count)) {
        fprintf(stderr, "bench_full_list: the working list could not be written\n");
        return 1;
    }
    const struct {
        const char* name;
        bool damaged;
    } starts[] = {{"with_state", false}, {"with_damaged_state", true}};
    for (const auto& start : starts) {
        if (start.damaged && !working_list_files::Damage(settings)) {
            fprintf(stderr, "bench_full_list: the state could not be damaged\n");
            return 1;
        }
        const double begin = NowMs();
        if (!rig.StartReady(L"")) {
            fprintf(stderr, "bench_full_list: the player did not start\n");
            return 1;
        }
        std::wstring last;
        if (!program_checks::WaitFor(L"ListCount", program_checks::Is(std::to_wstring(Count)),
                                     300000, &last)) {
            fprintf(stderr, "bench_full_list: %s: the list came back with %s entries\n", start.name,
                    program_checks::Narrow(last).c_str());
            rig.Quit();
            return 1;
        }
        printf("full_list_back_%s: %.0f ms\n", start.name, NowMs() - begin);
        const double closing = NowMs();
        if (rig.Quit() != 0) {
            fprintf(stderr, "bench_full_list: the player did not close\n");
            return 1;
        }
        printf("full_list_close_%s: %.0f ms\n", start.name, NowMs() - closing);
    }
    return 0;
}
