// The lengths found in the background for 300 Musepack songs (copies of a
// minute of music) in mode 2: entries per second, the longest single step
// (one song opened on the main thread), and the longest time the main thread
// served no message meanwhile (a 1 ms timer measures the gaps between its
// ticks).
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/play_list.h"
#include "app/play_list_length.h"
#include "base/files/folders.h"
#include "base/settings/app_init.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "bench/bench_clock.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "ui/application.h"

// Sets up a throwaway program folder under the temp directory, holding one decoder plug-in, the
// song copies and an .m3u that names them, and loads that list. The probe then runs over it twice:
// first from the message loop, for the rate and the stall, then one Step at a time, for the
// longest step. The decoder manager is published in ZrDecoderManager before the probe runs and
// withdrawn before it is freed. The exit code is 0 only when the first pass found a length for
// each of the songs.
int main() {
    ZrAppInit();
    ZrStringTableCreate();
    Application.Initialize();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root =
        std::wstring(temp) + L"OrvanLengthBench" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    const std::wstring plugins = root + L"x64\\Plugins\\zrmpc\\";
    const std::wstring songs = root + L"songs\\";
    ZrCreateFolders(plugins.c_str(), true);
    ZrCreateFolders(songs.c_str(), true);
    ZrCreateFolders((root + L"settings").c_str(), true);
    if (!CopyFileW(ORVAN_BENCH_ZRMPC, (plugins + L"zrmpc.gix").c_str(), FALSE)) {
        std::fprintf(stderr, "bench_play_list_length: zrmpc is not built\n");
        return 1;
    }
    ZrStrCpy(ZrProgramFolder, (root + L"x64\\").c_str(), sizeof(ZrProgramFolder));
    ZrStrCpy(ZrSettingsFolder, (root + L"settings\\").c_str(), sizeof(ZrSettingsFolder));
    auto decoders = std::make_unique<ZrDecGixManager>();
    decoders->Load(nullptr, nullptr, nullptr);
    ZrDecoderManager = decoders.get();

    constexpr int Count = 300;
    std::string text;
    for (int n = 0; n < Count; ++n) {
        const std::wstring song = songs + L"song" + std::to_wstring(n) + L".mpc";
        if (!CopyFileW(ORVAN_BENCH_MUSIC, song.c_str(), FALSE)) {
            std::fprintf(stderr, "bench_play_list_length: the music fixture is missing\n");
            return 1;
        }
        text += std::string(song.begin(), song.end()) + "\r\n";
    }
    const std::wstring listPath = root + L"songs.m3u";
    HANDLE file =
        CreateFileW(listPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    ZrPlayList list;
    list.LoadList(ZrFileName(listPath.c_str()), false);

    ZrPlayListLengthProbe probe(list, [](int* first, int* count) {
        *first = 0;
        *count = 20;
    });
    int found = 0;
    // Counts lengths found, while done() goes by lengthProbed, so a song without a findable length
    // still lets the wait end.
    probe.OnFound = [&](int) { ++found; };
    // Every entry looked at (found or not).
    auto done = [&]() {
        for (int n = 0; n < list.Count(); ++n) {
            if (!list.Get(n)->lengthProbed)
                return false;
        }
        return true;
    };
    const UINT_PTR timer = MessageGaps::Start();
    const double start = NowMs();
    probe.SetMode(2);
    // Ten minutes at most, so that an entry never probed cannot hang the run.
    while (!done() && NowMs() - start < 600000) {
        // Wakes on a message or after 5 ms, so done() is checked again even when the queue stays
        // empty.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Application.ProcessMessages();
    }
    // Ticks end here, so the second pass cannot change the longest gap printed below.
    KillTimer(nullptr, timer);
    const double elapsed = NowMs() - start;
    probe.SetMode(0);
    // Kept apart because OnFound stays attached and the second pass may raise found again.
    const int foundInBackground = found;

    // The longest step alone, measured again over the same songs.
    for (int n = 0; n < list.Count(); ++n) {
        list.Get(n)->lengthProbed = false;
        list.Get(n)->length = -1;
    }
    double longestStep = 0;
    for (;;) {  // steps taken by hand: the timer is stopped after each
        const double before = NowMs();
        probe.SetMode(2);
        const bool worked = probe.Step();
        probe.SetMode(0);
        // The call that finds no work left ends the loop before its time is compared.
        if (!worked)
            break;
        if (NowMs() - before > longestStep)
            longestStep = NowMs() - before;
    }
    std::printf("playlist_length_probe_found: %d of %d songs\n", foundInBackground, Count);
    // 300 found in 6000 ms would print 50.0 songs/s.
    std::printf("playlist_length_probe_rate: %.1f songs/s\n", foundInBackground * 1000.0 / elapsed);
    std::printf("playlist_length_probe_longest_step: %.1f ms\n", longestStep);
    std::printf("playlist_length_probe_longest_stall: %.1f ms\n", MessageGaps::longest);
    ZrDecoderManager = nullptr;
    decoders.reset();
    // root ends in a backslash, which is cut off for this call.
    ZrDeleteFolderTree(root.substr(0, root.size() - 1).c_str(), true);
    return foundInBackground == Count ? 0 : 1;
}
