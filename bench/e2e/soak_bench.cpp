// The player as a user keeps it running: song to song over a play list of
// 1,000 entries for an hour (argument 1: seconds; argument 2: seconds between
// samples, 60), a random user action through the driver every two seconds
// (next, previous, pause, stop, play, a seek; the seed is printed). Every
// sample takes the player's private bytes, handles, GDI and USER objects and
// threads; the figures are the first sample, the last one and the growth
// after the first pass of the list. Before that: start to first sound and the
// private bytes of the idle player. Under Wine another process's memory
// counters, handle, GDI and USER counts read 0: the private bytes are then
// the resident anonymous memory of the player's Unix process (its
// /proc/<pid>/status, found by its command line through drive Z:). Beside
// the actions, a status display holds one DDE conversation and asks the
// player's state, position and song every second.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_clock.h"
#include "tests/tools/unix_process_status.h"
#include "base/shell/dde_link.h"
#include "tests/app/program_rig.h"
#include "tests/tools/player_driver.h"

namespace {

struct Sample {
    double seconds = 0;
    double privateKb = 0;
    DWORD handles = 0;
    DWORD gdi = 0;
    DWORD user = 0;
    DWORD threads = 0;
};

DWORD CountThreads(DWORD processId) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    DWORD count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == processId ? 1 : 0;
    CloseHandle(snapshot);
    return count;
}

Sample Take(HANDLE process, const std::wstring& unixStatus, double since) {
    Sample sample;
    sample.seconds = BenchSeconds() - since;
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof(memory)))
        sample.privateKb = static_cast<double>(memory.PrivateUsage) / 1024.0;
    if (sample.privateKb == 0 && !unixStatus.empty())
        sample.privateKb = StatusValue(ReadSmallFile(unixStatus), "RssAnon:");
    GetProcessHandleCount(process, &sample.handles);
    sample.gdi = GetGuiResources(process, GR_GDIOBJECTS);
    sample.user = GetGuiResources(process, GR_USEROBJECTS);
    sample.threads = CountThreads(GetProcessId(process));
    return sample;
}

// Whether a WAV file in the folder holds sound (more than its header).
bool SoundWritten(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"zrwavout-*.wav").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool sound = false;
    do {
        sound = sound || found.nFileSizeLow > 4096 || found.nFileSizeHigh > 0;
    } while (!sound && FindNextFileW(search, &found));
    FindClose(search);
    return sound;
}

// The files of devices already closed; an open one refuses and stays.
void DeleteWrittenFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"zrwavout-*.wav").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

HANDLE Watch(HANDLE process) {
    HANDLE copy = nullptr;
    DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &copy,
                    PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, 0);
    return copy;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const double seconds = argc > 1 ? _wtof(argv[1]) : 3600.0;
    const double interval = argc > 2 ? _wtof(argv[2]) : 60.0;
    _wputenv((std::wstring(L"ORVAN_PLAYER_EXE=") + ORVAN_BENCH_PLAYER).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRMPC=") + ORVAN_BENCH_ZRMPC).c_str());
    _wputenv((std::wstring(L"ORVAN_ZRWAVOUT=") + ORVAN_BENCH_ZRWAVOUT).c_str());
    _wputenv((std::wstring(L"ORVAN_APP_FIXTURES=") + ORVAN_BENCH_FIXTURES).c_str());
    ProgramRig rig;

    // The idle player: started with nothing to play.
    if (!rig.StartReady(L"")) {
        fprintf(stderr, "bench_soak: the player did not start\n");
        return 1;
    }
    program_checks::Pump(3000);
    HANDLE idle = Watch(rig.first);
    const Sample idleSample = Take(idle, UnixStatusOf(rig.Program()), BenchSeconds());
    CloseHandle(idle);
    if (rig.Quit() != 0) {
        fprintf(stderr, "bench_soak: the idle player did not close\n");
        return 1;
    }

    // The list: the three short songs over and over (about 33 minutes a pass).
    const std::wstring songs[] = {ProgramRig::Fixture(L"s1.mpc"), ProgramRig::Fixture(L"s2.mpc"),
                                  ProgramRig::Fixture(L"s3.mpc")};
    std::string lines;
    for (int i = 0; i < 1000; ++i)
        lines += program_checks::Narrow(songs[i % 3]) + "\r\n";
    const std::wstring list = rig.Output() + L"soak.m3u";
    HANDLE file = CreateFileW(list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    CloseHandle(file);
    const double started = BenchSeconds();
    rig.first = rig.Start(L"\"" + list + L"\"");
    while (!SoundWritten(rig.Output())) {
        if (BenchSeconds() - started > 60) {
            fprintf(stderr, "bench_soak: no sound within a minute\n");
            return 1;
        }
        program_checks::Pump(1);
    }
    const double firstSound = BenchSeconds() - started;
    HWND window = player_driver::WaitForWindow(L"TFrmMIDI", nullptr, 10000);
    HANDLE watched = Watch(rig.first);
    if (!window || !watched) {
        fprintf(stderr, "bench_soak: no main window\n");
        return 1;
    }

    // A status display beside the player (a chat client's now-playing line):
    // one conversation held for the whole run, the state, position and song
    // asked every second.
    ZrDdeLink display;
    display.Connect(nullptr, L"Orvane Player", L"Orvane Player");
    int polls = 0;
    int unanswered = 0;
    auto poll = [&] {
        for (const wchar_t* item : {L"Status", L"Position", L"FileName"}) {
            wchar_t* text = nullptr;
            if (!display.Request(&text, item, 2000))
                ++unanswered;
            free(text);
            ++polls;
        }
    };

    const unsigned seed = GetTickCount();
    fprintf(stderr, "bench_soak: seed %u\n", seed);
    srand(seed);
    const std::wstring unixStatus = UnixStatusOf(rig.Program());
    std::vector<Sample> samples = {Take(watched, unixStatus, started)};
    const double end = started + seconds;
    double nextSample = started + interval;
    int actions = 0;
    while (BenchSeconds() < end) {
        if (WaitForSingleObject(watched, 0) == WAIT_OBJECT_0) {
            fprintf(stderr, "bench_soak: the player ended after %.0f s\n",
                    BenchSeconds() - started);
            return 1;
        }
        // Hot key ids: 0 play, 1 pause, 2 stop, 3 previous, 4 next. Mostly
        // next, so that the list moves on; a stopped player is started again.
        const int roll = rand() % 10;
        if (program_checks::Answer(L"Status") == L"Stop")
            player_driver::Post(window, WM_HOTKEY, 0, 0);
        else if (roll < 5)
            player_driver::Post(window, WM_HOTKEY, 4, 0);
        else if (roll == 5)
            player_driver::Post(window, WM_HOTKEY, 3, 0);
        else if (roll == 6 || roll == 7)
            player_driver::Post(window, WM_HOTKEY, 1, 0);
        else if (roll == 8)
            player_driver::Post(window, WM_HOTKEY, 2, 0);
        else
            player_driver::Execute(L"/seek:0:01");
        ++actions;
        for (int second = 0; second < 2; ++second) {
            poll();
            program_checks::Pump(1000);
        }
        // A pause left on would hold the list: resume it.
        if (program_checks::Answer(L"Status") == L"Pause")
            player_driver::Post(window, WM_HOTKEY, 1, 0);
        if (BenchSeconds() >= nextSample) {
            samples.push_back(Take(watched, unixStatus, started));
            const Sample& last = samples.back();
            fprintf(stderr,
                    "bench_soak: %6.0f s  private %.0f KB  handles %lu  gdi %lu  user %lu"
                    "  threads %lu\n",
                    last.seconds, last.privateKb, static_cast<unsigned long>(last.handles),
                    static_cast<unsigned long>(last.gdi), static_cast<unsigned long>(last.user),
                    static_cast<unsigned long>(last.threads));
            DeleteWrittenFiles(rig.Output());
            nextSample += interval;
        }
    }
    samples.push_back(Take(watched, unixStatus, started));
    CloseHandle(watched);
    display.Disconnect();
    const double closeStart = BenchSeconds();
    player_driver::Execute(L"/quit");
    // A changed list is offered for saving on the way out: not saved.
    while (ProgramRig::WaitExit(rig.first, 200) < 0 && BenchSeconds() - closeStart < 30) {
        if (HWND box = player_driver::WaitForWindow(L"#32770", nullptr, 0))
            player_driver::AnswerBox(player_driver::Caption(box).c_str(), IDNO, 5000);
    }

    // Growth after the first pass (at 2,000 s of songs of about two
    // seconds); a shorter run measures from its first sample.
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    Sample base = first;
    for (const Sample& sample : samples) {
        if (sample.seconds <= 2000 && last.seconds > 2000)
            base = sample;
    }
    printf("soak_start_to_first_sound: %.0f ms\n", firstSound * 1000);
    printf("soak_idle_private: %.0f KB\n", idleSample.privateKb);
    printf("soak_idle_threads: %lu threads\n", static_cast<unsigned long>(idleSample.threads));
    printf("soak_time: %.0f s\n", last.seconds);
    printf("soak_actions: %d actions\n", actions);
    printf("soak_private_first: %.0f KB\n", first.privateKb);
    printf("soak_private_last: %.0f KB\n", last.privateKb);
    printf("soak_private_growth_after_first_pass: %.0f KB\n", last.privateKb - base.privateKb);
    printf("soak_dde_requests: %d requests\n", polls);
    printf("soak_dde_unanswered: %d requests\n", unanswered);
    printf("soak_threads_first: %lu threads\n", static_cast<unsigned long>(first.threads));
    printf("soak_threads_last: %lu threads\n", static_cast<unsigned long>(last.threads));
    printf("soak_handles_first: %lu handles\n", static_cast<unsigned long>(first.handles));
    printf("soak_handles_last: %lu handles\n", static_cast<unsigned long>(last.handles));
    printf("soak_gdi_first: %lu objects\n", static_cast<unsigned long>(first.gdi));
    printf("soak_gdi_last: %lu objects\n", static_cast<unsigned long>(last.gdi));
    printf("soak_user_first: %lu objects\n", static_cast<unsigned long>(first.user));
    printf("soak_user_last: %lu objects\n", static_cast<unsigned long>(last.user));
    return 0;
}
