// Walking a command line of 10,000 switches argument by argument, as a DDE
// execute of that many switches is read (the main thread is busy meanwhile
// and the next DDE transaction waits). Prints the median of a few rounds.
#include "base/files/command_line.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_clock.h"

namespace {

constexpr int kSwitches = 10000;
constexpr int kRounds = 5;

}  // namespace

int main() {
    const wchar_t* const kinds[] = {L"/np", L"/r1", L"/nr1", L"/seek:1:30", L"/na"};
    std::wstring text;
    for (int i = 0; i < kSwitches; ++i)
        text += std::wstring(i ? L" " : L"") + kinds[i % 5];
    std::vector<double> times;
    int walked = 0;
    for (int round = 0; round < kRounds; ++round) {
        const double start = NowMs();
        ZrArgList arguments(text.c_str());
        walked = 0;
        while (arguments.Get(walked)[0])
            ++walked;
        times.push_back(NowMs() - start);
    }
    std::sort(times.begin(), times.end());
    printf("arg_list_10000_switches: %.2f ms\n", times[times.size() / 2]);
    if (walked != kSwitches) {
        fprintf(stderr, "bench_base_arg_list: %d arguments walked\n", walked);
        return 1;
    }
    return 0;
}
