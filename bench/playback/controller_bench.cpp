// The play controller's own cost and delays, over a device on a virtual clock
// (every block is played the moment it is written):
// - the time from the controller's Play, and from the song-to-song logic's
//   open-and-play, to the device's first Write, beside the engine's figure
//   for Play on a decoder player alone;
// - the next-song hand-over: the main thread's time for the gapless switch
//   (message 0x8065 with lParam 3) and the time from it to the next song's
//   first block at the device;
// - CPU ms per second of audio for a play list of three Musepack songs played
//   through the song-to-song logic and the controller (the window's play
//   monitor ticking at its period), beside the same songs on a decoder player
//   alone, and their ratio (aim: within 5 %), with the controller's main-thread
//   part of it (opens, pre-open, the monitor's ticks, switches);
// - what a listener hears on zrwavout's real clock with a 100-ms and a
//   1000-ms device buffer (blocks of half of it): frames a song loses at its
//   end (aim: 0), the longest silence between two songs of different rates,
//   which cannot be handed over (aim: under one block), and the error of a
//   cross-fade's overlap in heard time (aim: within one block);
// - the controller stress at length over zrwavout, on its virtual clock and
//   (a tenth of the operations) on its real clock: operations, the longest
//   one and what the process holds after it compared with before.
// Every figure but the stress's is the median of five runs.
// ORVAN_CONTROLLER_OPERATIONS and ORVAN_CONTROLLER_SEED set the stress run.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/play_control.h"
#include "bench/playback/playback_bench_support.h"
#include "gix/files/local_file.h"
#include "playback/decode_context.h"
#include "playback/gix_player.h"
#include "playback/media_player.h"
#include "tests/playback/controller_rig.h"
#include "tests/playback/controller_stress.h"
#include "tests/playback/list_host.h"
#include "tests/playback/real_clock_runs.h"

namespace {

constexpr int kRuns = 5;
constexpr int kCpuRuns = 5;
constexpr int Pcm16 = 4;
constexpr double MusicSeconds = 64.0;        // the fixture's length
constexpr uint64_t FirstSongFrames = 88200;  // the hand-over's first song, 2 s

// Waits until the device host's newest device got its first block; its time,
// or -1 after 10 s.
double FirstWriteAfter(InstantDeviceHost& host, double began) {
    while (NowMs() - began < 10000) {
        InstantDevice* device = host.last.load();
        if (device && device->firstWriteMs.load() > 0)
            return device->firstWriteMs.load() - began;
        Sleep(0);
    }
    return -1;
}

double EnginePlayToFirstWrite(InstantDeviceHost& host, const std::wstring& path) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        ZrGixLocalFile* file = new ZrGixLocalFile;
        file->Open(path.c_str());
        ZrDecodeContext* context = new ZrDecodeContext;
        const bool opened = context->OpenByExt(file, nullptr, nullptr, nullptr) &&
                            context->SelectSong(1, nullptr) == 1;
        file->Release();
        if (!opened) {
            delete context;
            return -1;
        }
        ZrGixPlayer player;
        player.QueueNextSong(context, nullptr);
        host.last = nullptr;
        const double began = NowMs();
        if (!player.Play(0, 0, 0))
            return -1;
        const double took = FirstWriteAfter(host, began);
        player.Stop();
        if (took < 0)
            return -1;
        runs.push_back(took);
    }
    return Median(runs);
}

double ControllerPlayToFirstWrite(InstantDeviceHost& host, ZrMediaPlayer& controller,
                                  const ZrFileName& song) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        if (!controller.Open(song, nullptr, false, nullptr))
            return -1;
        host.last = nullptr;
        const double began = NowMs();
        if (!controller.Play(0, false, -1))
            return -1;
        const double took = FirstWriteAfter(host, began);
        controller.Close(false);
        if (took < 0)
            return -1;
        runs.push_back(took);
    }
    return Median(runs);
}

double OpenAndPlayToFirstWrite(InstantDeviceHost& host, ZrMediaPlayer& controller,
                               const ZrFileName& song) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        ListHost list;
        list.Add(song);
        ZrPlayControl control(&controller, &list);
        list.control = &control;
        host.last = nullptr;
        const double began = NowMs();
        if (!control.OpenEntry(song, false, true, false))
            return -1;
        const double took = FirstWriteAfter(host, began);
        control.StopPlayback();
        controller.Close(false);
        if (took < 0)
            return -1;
        runs.push_back(took);
    }
    return Median(runs);
}

// The time of every play monitor tick that RunWindow made.
std::vector<double> monitorTicks;

// Runs the window's message loop: the play monitor ticks at its period and
// the posted messages are handled, a gapless switch by onGapless when one is
// given; until the list ended or done() says so. False after 10 minutes.
bool RunWindow(ListHost& list, ZrMediaPlayer& controller,
               const std::function<bool()>& done = nullptr,
               const std::function<void()>& onGapless = nullptr) {
    double nextTick = NowMs();
    const double began = NowMs();
    while (NowMs() - began < 600000) {
        if (done && done())
            return true;
        const double now = NowMs();
        if (list.period && now >= nextTick) {
            const double tickBegan = NowMs();
            list.control->PlayMonitorTick();
            monitorTicks.push_back(NowMs() - tickBegan);
            nextTick = now + list.period;
        }
        if (onGapless && !list.posted.empty() && list.posted.front() == ZrAdvanceGapless) {
            list.posted.pop_front();
            onGapless();
        }
        list.HandlePosted();
        if (list.Idle() && controller.GetState() == 3)
            return true;
        // Like the window, asleep until its next timer tick.
        const double wait = list.period ? nextTick - NowMs() : 1;
        Sleep(wait < 1 ? 1 : static_cast<DWORD>(wait));
    }
    return false;
}

struct HandOver {
    double mainThreadMs = -1;
    double toFirstBlockMs = -1;
};

// Two songs of 2 s: the main thread's time for the gapless switch, and the
// time from it until the device has more than the first song's frames.
HandOver MeasureHandOver(InstantDeviceHost& host, ZrMediaPlayer& controller,
                         const ZrFileName& first, const ZrFileName& second) {
    std::vector<double> mainThread, toBlock;
    for (int run = 0; run < kRuns; ++run) {
        ListHost list;
        list.Add(first);
        list.Add(second);
        ZrPlayControl control(&controller, &list);
        list.control = &control;
        if (!control.OpenEntry(first, false, true, false))
            return {};
        InstantDevice* device = host.last.load();
        bool switched = false;
        const bool ran = RunWindow(
            list, controller, [&] { return switched; },
            [&] {
                const double began = NowMs();
                control.OnAdvance(ZrAdvanceGapless);
                mainThread.push_back(NowMs() - began);
                while (NowMs() - began < 10000 && device->played.load() <= FirstSongFrames)
                    Sleep(0);
                if (device->played.load() > FirstSongFrames && host.last.load() == device)
                    toBlock.push_back(NowMs() - began);
                switched = true;
            });
        control.StopPlayback();
        controller.Close(false);
        if (!ran || !switched) {
            fprintf(stderr, "bench_controller: no gapless switch in run %d\n", run);
            return {};
        }
    }
    if (toBlock.size() != mainThread.size()) {
        fprintf(stderr, "bench_controller: a switch opened another device\n");
        return {};
    }
    return {Median(mainThread), Median(toBlock)};
}

// CPU ms per second of audio: the play list through the controller, once;
// *mainThread: the part the main thread used (the opens, the pre-open, the
// play monitor's ticks and the switches).
double ControllerCpuPerSecond(ZrMediaPlayer& controller, const std::vector<ZrFileName>& songs,
                              double* mainThread) {
    ListHost list;
    for (const ZrFileName& song : songs)
        list.Add(song);
    ZrPlayControl control(&controller, &list);
    list.control = &control;
    const double before = ProcessCpuMs();
    const double mainBefore = ProcessCpuMs() - WorkerCpuMs();
    if (!control.OpenEntry(songs[0], false, true, false) || !RunWindow(list, controller))
        return -1;
    const double used = ProcessCpuMs() - before;
    *mainThread = (ProcessCpuMs() - WorkerCpuMs() - mainBefore) /
                  (MusicSeconds * static_cast<double>(songs.size()));
    controller.Close(false);
    if (list.opened.size() != songs.size()) {
        fprintf(stderr, "bench_controller: %zu of %zu songs played\n", list.opened.size(),
                songs.size());
        return -1;
    }
    return used / (MusicSeconds * static_cast<double>(songs.size()));
}

ZrDecodeContext* OpenContext(const ZrFileName& song) {
    ZrGixLocalFile* file = new ZrGixLocalFile;
    file->Open(song.full);
    ZrDecodeContext* context = new ZrDecodeContext;
    const bool opened =
        context->OpenByExt(file, nullptr, nullptr, nullptr) && context->SelectSong(1, nullptr) == 1;
    file->Release();
    if (!opened) {
        delete context;
        return nullptr;
    }
    return context;
}

// The same songs on one decoder player alone, each queued without a gap when
// decoding of the one before has ended, once.
double EngineCpuPerSecond(const std::vector<ZrFileName>& songs) {
    const double before = ProcessCpuMs();
    ZrGixPlayer player;
    player.endWait = 1;
    ZrDecodeContext* context = OpenContext(songs[0]);
    if (!context || !player.QueueNextSong(context, nullptr) || !player.Play(0, 0, 0))
        return -1;
    // Polled as often as the window's play monitor would.
    for (size_t next = 1; next < songs.size(); ++next) {
        uint32_t buffered = 0;
        while (!player.IsDecodeFinished(&buffered) || !player.CanQueueNextSong())
            Sleep(25);
        // Selecting the queued song lets the play thread go on with it.
        context = OpenContext(songs[next]);
        if (!context || !player.QueueNextSong(context, nullptr) ||
            player.SelectSong(1, nullptr) != 1)
            return -1;
    }
    player.endWait = 0;
    while (player.status.state.load() != 3 && player.status.state.load() != 0)
        Sleep(50);
    return (ProcessCpuMs() - before) / (MusicSeconds * static_cast<double>(songs.size()));
}

void PrintHeardFigures() {
    for (const int32_t bufferMs : {100, 1000}) {
        const std::string buffer = "_" + std::to_string(bufferMs) + "ms_buffer";
        const uint64_t block = 4 * static_cast<uint64_t>(bufferMs);  // frames at 8 kHz
        printf("heard_block%s: %d ms\n", buffer.c_str(), bufferMs / 2);
        {
            // Two song ends that cannot hand over: another rate, then the
            // list's end at an unplayable entry.
            ControllerRig rig;
            // Over a second each: a song that ended sooner still counts as
            // playing for its first second.
            rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=" +
                                           std::to_string(std::max<uint64_t>(block * 7 / 2, 9600)));
            rig.AddDecoder(L"cnc.gix", "exts=.cnc\nformat=-64\nrate=16000\nframes=" +
                                           std::to_string(std::max<uint64_t>(block * 6, 19200)));
            StartRealClockRig(rig, bufferMs);
            ListHost host;
            host.Add(rig.Song(L"a.cnt"));
            host.Add(rig.Song(L"c.cnc"));
            host.Add(ZrFileName(rig.tree.Root(L"gone.cnt").c_str()));
            const bool ended = PlayListToEnd(host);
            const HeardTimeline heard = ReadRigTimeline(rig);
            Print(("heard_lost_at_song_end" + buffer).c_str(),
                  ended ? static_cast<double>(heard.discarded) / 2.0 : -1, "frames per song");
            Print(("heard_longest_silence_between_songs" + buffer).c_str(),
                  ended ? heard.longestSilenceUs / 1000.0 : -1, "ms");
        }
        double worst = 0;
        for (const int32_t overlapMs : {300, -300}) {
            ControllerRig rig;
            rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=80000");
            rig.AddDecoder(L"cnb.gix", "exts=.cnb\nformat=-64\nrate=8000\nframes=" +
                                           std::to_string(8 * (bufferMs + 1200)));
            StartRealClockRig(rig, bufferMs);
            const HeardCrossFade heard = RunHeardCrossFade(rig, 800, 1000, overlapMs);
            if (!heard.problem.empty()) {
                fprintf(stderr, "bench_controller: %s\n", heard.problem.c_str());
                worst = -1;
                break;
            }
            worst = std::max(worst, std::abs(heard.overlapUs / 1000.0 - overlapMs));
        }
        Print(("heard_cross_fade_overlap_error" + buffer).c_str(), worst, "ms");
        fflush(stdout);
    }
}

void SetEnvironment(const char* name, const char* value) {
    _putenv_s(name, value);
}

}  // namespace

int main() {
    SetEnvironment("ORVAN_TEST_PLUGINS", CONTROLLER_BENCH_TEST_PLUGINS);
    SetEnvironment("ORVAN_ZRWAVOUT", CONTROLLER_BENCH_ZRWAVOUT);
    SetEnvironment("ORVAN_PITCHSCALER", CONTROLLER_BENCH_PITCHSCALER);
    {
        ControllerRig rig;
        // 44100-Hz stereo counters: 60 s, and 2 s for the hand-over.
        rig.AddDecoder(L"null.gix", "exts=.null\nrate=44100\nframes=2646000\nformat=-64");
        rig.AddDecoder(L"short.gix", "exts=.cnt\nrate=44100\nframes=88200\nformat=-64");
        rig.tree.Add(Wide(CONTROLLER_BENCH_ZRMPC), L"Plugins\\zrmpc\\zrmpc.gix", "");
        rig.Start();
        std::vector<ZrFileName> music;
        for (const wchar_t* name : {L"a.mpc", L"b.mpc", L"c.mpc"}) {
            const std::wstring path = rig.tree.Root(name);
            if (!CopyFileW(Wide(CONTROLLER_BENCH_MUSIC).c_str(), path.c_str(), FALSE)) {
                fprintf(stderr, "bench_controller: the music fixture is missing\n");
                return 1;
            }
            music.push_back(ZrFileName(path.c_str()));
        }
        const ZrFileName null = rig.Song(L"song.null");
        const ZrFileName first = rig.Song(L"first.cnt");
        const ZrFileName second = rig.Song(L"second.cnt");

        InstantDeviceHost host;
        ZrSetOutDeviceHost(&host);
        const ZrDeviceRecord record = InstantRecord(Pcm16);
        record.MakeCurrent();
        {
            ZrMediaPlayer controller;
            controller.SetDeviceRecord(record);

            host.waitMs = 20;
            Print("controller_engine_play_to_first_write_zrmpc",
                  EnginePlayToFirstWrite(host, music[0].full), "ms");
            Print("controller_play_to_first_write_null",
                  ControllerPlayToFirstWrite(host, controller, null), "ms");
            Print("controller_play_to_first_write_zrmpc",
                  ControllerPlayToFirstWrite(host, controller, music[0]), "ms");
            Print("controller_open_and_play_to_first_write_zrmpc",
                  OpenAndPlayToFirstWrite(host, controller, music[0]), "ms");

            host.waitMs = 0;
            host.noOverlap = true;
            const HandOver handOver = MeasureHandOver(host, controller, first, second);
            Print("controller_hand_over_main_thread", handOver.mainThreadMs, "ms");
            Print("controller_hand_over_to_next_block", handOver.toFirstBlockMs, "ms");

            // Taken in turns, so that the load of the machine weighs on both alike.
            // Both must play every frame of the three songs.
            std::vector<double> engineRuns, throughRuns, mainThreadRuns;
            monitorTicks.clear();
            for (int run = 0; run < kCpuRuns; ++run) {
                host.framesPlayed = 0;
                engineRuns.push_back(EngineCpuPerSecond(music));
                const uint64_t engineFrames = host.framesPlayed.exchange(0);
                double mainThread = -1;
                throughRuns.push_back(ControllerCpuPerSecond(controller, music, &mainThread));
                mainThreadRuns.push_back(mainThread);
                const uint64_t throughFrames = host.framesPlayed.exchange(0);
                if (engineFrames != throughFrames) {
                    fprintf(stderr,
                            "bench_controller: %llu frames alone, %llu through the controller\n",
                            static_cast<unsigned long long>(engineFrames),
                            static_cast<unsigned long long>(throughFrames));
                    engineRuns.back() = -1;
                }
            }
            const double engine = *std::min_element(engineRuns.begin(), engineRuns.end()) < 0
                                      ? -1
                                      : Median(engineRuns);
            const double through = *std::min_element(throughRuns.begin(), throughRuns.end()) < 0
                                       ? -1
                                       : Median(throughRuns);
            Print("controller_cpu_engine_alone_zrmpc_16bit", engine, "ms CPU per s of audio");
            Print("controller_cpu_play_list_zrmpc_16bit", through, "ms CPU per s of audio");
            Print("controller_cpu_play_list_main_thread_zrmpc_16bit", Median(mainThreadRuns),
                  "ms CPU per s of audio");
            // What the monitor costs a song playing in real time: its ticks
            // at 20 to 40 a second.
            Print("controller_monitor_tick_median",
                  monitorTicks.empty() ? -1 : Median(monitorTicks) * 1000.0, "us");
            Print("controller_monitor_tick_longest",
                  monitorTicks.empty()
                      ? -1
                      : *std::max_element(monitorTicks.begin(), monitorTicks.end()) * 1000.0,
                  "us");
            Print("controller_cpu_play_list_over_engine",
                  engine > 0 && through >= 0 ? 100.0 * through / engine : -1, "%");
        }
        ZrSetOutDeviceHost(nullptr);
    }

    PrintHeardFigures();

    // The stress at length, over zrwavout on its virtual clock, then on its
    // real clock (a tenth of the operations: songs take their time there).
    for (const bool realClock : {false, true}) {
        const char* countText = std::getenv("ORVAN_CONTROLLER_OPERATIONS");
        const char* seedText = std::getenv("ORVAN_CONTROLLER_SEED");
        const int operations = (countText ? atoi(countText) : 10000) / (realClock ? 10 : 1);
        const std::string name = realClock ? "controller_stress_real_clock" : "controller_stress";
        const uint32_t seed = seedText ? static_cast<uint32_t>(strtoul(seedText, nullptr, 10))
                                       : static_cast<uint32_t>(GetTickCount());
        ControllerRig rig;
        ControllerStress::AddPlugins(rig);
        rig.Start(realClock ? "clock=real" : "");
        ControllerStress stress(rig);
        stress.WarmUp();
        const ProcessResources before = ProcessResources::Take();
        const double began = NowMs();
        stress.Run(seed, operations);
        const double seconds = (NowMs() - began) / 1000.0;
        stress.Settle();
        const ProcessResources after = ProcessResources::Take();
        printf("%s_operations: %d operations (seed %u)\n", name.c_str(), stress.operationsDone,
               seed);
        Print((name + "_operations_per_second").c_str(), stress.operationsDone / seconds,
              "operations/s");
        printf("%s_longest_operation: %.2f ms (%s)\n", name.c_str(), stress.longestMs,
               stress.longestOperation.c_str());
        printf("%s_handles_after_less_before: %d handles\n", name.c_str(),
               after.handles - before.handles);
        printf("%s_threads_after_less_before: %d threads\n", name.c_str(),
               after.threads - before.threads);
        printf("%s_mapped_views_after_less_before: %d views\n", name.c_str(),
               after.mappedViews - before.mappedViews);
        printf("%s_committed_after_less_before: %.0f KiB\n", name.c_str(),
               (static_cast<double>(after.committedBytes) -
                static_cast<double>(before.committedBytes)) /
                   1024.0);
        fflush(stdout);
    }
    return 0;
}
