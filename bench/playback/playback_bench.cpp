// The sound path's cost and its delays, over a device on a virtual clock (it
// plays every block the moment it is written, so the play and decode-ahead
// threads run as fast as they can):
// - CPU ms per second of audio of the two threads (the process's CPU time
//   less the waiting main thread's) while a song of at least 60 s plays to
//   its end: the null source (the test decoder's counter, nearly free to
//   make) at 64-bit float and 16-bit output, zrmpc on a minute of music at
//   both depths, and the null source with echo, volume 150 % and speed 120 %;
// - the time from Play to the device's first Write;
// - seek latency: from Play with a new position, while playing, to the first
//   block the device gets after the seek, at 10, 60 and 300 s of a seekable
//   decoder (and at 10 and 60 s of zrmpc), the device then paced at 25
//   times real time (a device just opened or reset has room at once);
// - a thousand random control operations from a printed seed (replay a seed
//   with the engine test's ORVAN_ENGINE_SEED): the longest one.
// Every timed figure is the median of five runs.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/files/local_file.h"
#include "gix/files/memory_file.h"
#include "playback/decode_context.h"
#include "playback/device_record.h"
#include "playback/gix_player.h"
#include "playback/out_device_host.h"
#include "playback/pitch_scaler.h"
#include "bench/playback/playback_bench_support.h"
#include "tests/playback/control_sequences.h"

namespace {

constexpr int kRuns = 5;

struct Source {
    const char* name;
    std::wstring path;  // a file on disk, or a memory file of the test decoder
    double seconds;
};

ZrDecodeContext* OpenSong(const Source& source) {
    IGixFile* file;
    if (source.path.find(L':') != std::wstring::npos) {
        ZrGixLocalFile* local = new ZrGixLocalFile;
        local->Open(source.path.c_str());
        file = local;
    } else {
        static const char bytes[16] = {};
        file = new ZrGixMemoryFile(bytes, sizeof(bytes), source.path.c_str());
    }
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

bool WaitStopped(ZrGixPlayer& player) {
    for (int waited = 0; waited < 600000; ++waited) {
        if (player.status.state.load() == 3 || player.status.state.load() == 0)
            return player.status.state.load() == 3;
        Sleep(1);
    }
    return false;
}

// CPU ms per second of audio while the song plays to its end.
double CpuPerSecond(InstantDeviceHost& host, const Source& source,
                    const std::function<void(ZrGixPlayer&)>& setUp) {
    std::vector<double> runs;
    host.waitMs = 0;
    for (int run = 0; run < kRuns; ++run) {
        ZrDecodeContext* context = OpenSong(source);
        if (!context)
            return -1;
        ZrGixPlayer player;
        player.endWait = 0;
        player.QueueNextSong(context, nullptr);
        if (setUp)
            setUp(player);
        const double before = WorkerCpuMs();
        if (!player.Play(0, 0, 0) || !WaitStopped(player))
            return -1;
        runs.push_back((WorkerCpuMs() - before) / source.seconds);
    }
    return Median(runs);
}

double PlayToFirstWrite(InstantDeviceHost& host, const Source& source) {
    std::vector<double> runs;
    host.waitMs = 20;
    for (int run = 0; run < kRuns; ++run) {
        ZrDecodeContext* context = OpenSong(source);
        if (!context)
            return -1;
        ZrGixPlayer player;
        player.QueueNextSong(context, nullptr);
        host.last = nullptr;
        const double began = NowMs();
        if (!player.Play(0, 0, 0))
            return -1;
        InstantDevice* device = nullptr;
        while (NowMs() - began < 10000) {
            device = host.last.load();
            if (device && device->firstWriteMs.load() > 0)
                break;
            Sleep(0);
        }
        if (!device || device->firstWriteMs.load() <= 0) {
            fprintf(stderr, "bench_playback: no write after Play (%s)\n", source.name);
            return -1;
        }
        runs.push_back(device->firstWriteMs.load() - began);
        player.Stop();
    }
    return Median(runs);
}

// From Play at the target, while playing, to the first block after the seek.
double SeekLatency(InstantDeviceHost& host, const Source& source, uint32_t targetMs) {
    std::vector<double> runs;
    host.waitMs = 20;  // 25 times as fast as real time: the song lasts
    ZrDecodeContext* context = OpenSong(source);
    if (!context)
        return -1;
    ZrGixPlayer player;
    player.QueueNextSong(context, nullptr);
    if (!player.Play(0, 0, 0))
        return -1;
    for (int run = 0; run < kRuns; ++run) {
        Sleep(50);
        InstantDevice* device = host.last.load();
        device->armed = false;
        device->firstWriteMs = 0;
        const double began = NowMs();
        if (!player.Play(targetMs, 0, 0))
            return -1;
        while (NowMs() - began < 10000 && device->firstWriteMs.load() <= 0)
            Sleep(0);
        if (device->firstWriteMs.load() <= 0 || player.GetPosition() < targetMs) {
            fprintf(stderr, "bench_playback: seek to %u ms: %s, position %u ms, state %d\n",
                    targetMs, device->firstWriteMs.load() > 0 ? "written" : "nothing written",
                    player.GetPosition(), player.GetState());
            return -1;
        }
        runs.push_back(device->firstWriteMs.load() - began);
        if (!player.Play(0, 0, 0))  // back to the start for the next run
            return -1;
    }
    player.Stop();
    return Median(runs);
}

}  // namespace

int main() {
    ZrAppInit();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root =
        std::wstring(temp) + L"playback_bench_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    const std::wstring plugins = root + L"x64\\Plugins\\";
    ZrCreateFolders((plugins + L"zrmpc").c_str(), true);
    ZrCreateFolders((root + L"settings").c_str(), true);
    const std::wstring testDecoder = Wide(PLAYBACK_BENCH_TEST_DECODER);
    // 44100-Hz stereo counters: 60 s at 64-bit float, and 400 s that seeks.
    CopyFileW(testDecoder.c_str(), (plugins + L"null.gix").c_str(), FALSE);
    WriteText(plugins + L"null.gix.recipe", "exts=.null\nrate=44100\nframes=2646000\nformat=-64\n");
    CopyFileW(testDecoder.c_str(), (plugins + L"long.gix").c_str(), FALSE);
    CopyFileW(testDecoder.c_str(), (plugins + L"two.gix").c_str(), FALSE);
    WriteText(plugins + L"two.gix.recipe",
              "exts=.two\nrate=8000\nframes=40000\nformat=-32\nsongs=2\n");
    WriteText(plugins + L"long.gix.recipe",
              "exts=.long\nrate=44100\nframes=17640000\nformat=-64\nseek=1\n");
    if (!CopyFileW(Wide(PLAYBACK_BENCH_ZRMPC).c_str(), (plugins + L"zrmpc\\zrmpc.gix").c_str(),
                   FALSE)) {
        fprintf(stderr, "bench_playback: zrmpc is not installed\n");
        return 1;
    }
    // The time-stretch library is loaded from the program's folder.
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    *wcsrchr(program, L'\\') = 0;
    CopyFileW(Wide(PLAYBACK_BENCH_PITCHSCALER).c_str(),
              (std::wstring(program) + L"\\pitchscaler.dll").c_str(), FALSE);
    ZrStrCpy(ZrProgramFolder, (root + L"x64\\").c_str(), sizeof(ZrProgramFolder));
    ZrStrCpy(ZrSettingsFolder, (root + L"settings\\").c_str(), sizeof(ZrSettingsFolder));
    ZrDecGixManager decoders;
    decoders.Load(nullptr, nullptr, nullptr);
    ZrDecoderManager = &decoders;
    InstantDeviceHost host;
    ZrSetOutDeviceHost(&host);

    const Source null = {"null source", L"song.null", 60.0};
    const Source music = {"zrmpc", Wide(PLAYBACK_BENCH_MUSIC), 64.0};
    const Source seekable = {"seekable", L"song.long", 400.0};
    constexpr int Float64 = 0, Pcm16 = 4;
    struct CpuCase {
        const char* name;
        const Source& source;
        int depth;
        std::function<void(ZrGixPlayer&)> setUp;
    };
    const CpuCase cpuCases[] = {
        {"playback_cpu_null_float64", null, Float64, nullptr},
        {"playback_cpu_null_16bit", null, Pcm16, nullptr},
        {"playback_cpu_zrmpc_float64", music, Float64, nullptr},
        {"playback_cpu_zrmpc_16bit", music, Pcm16, nullptr},
        {"playback_cpu_null_16bit_echo", null, Pcm16,
         [](ZrGixPlayer& player) { player.SetEcho(250, 400); }},
        {"playback_cpu_null_16bit_volume150", null, Pcm16,
         [](ZrGixPlayer& player) { player.SetVolume(150); }},
        {"playback_cpu_null_16bit_speed120", null, Pcm16,
         [](ZrGixPlayer& player) {
             ZrSetScalerQuality(3);
             player.SetSpeed(120);
         }},
    };
    for (const CpuCase& c : cpuCases) {
        UseDepth(c.depth);
        ZrSetScalerQuality(0);
        Print(c.name, CpuPerSecond(host, c.source, c.setUp), "ms CPU per s of audio");
    }
    ZrSetScalerQuality(0);

    UseDepth(Pcm16);
    Print("playback_play_to_first_write_null", PlayToFirstWrite(host, null), "ms");
    Print("playback_play_to_first_write_zrmpc", PlayToFirstWrite(host, music), "ms");
    for (uint32_t seconds : {10u, 60u, 300u}) {
        const std::string name = "playback_seek_" + std::to_string(seconds) + "s_seekable";
        Print(name.c_str(), SeekLatency(host, seekable, seconds * 1000), "ms");
    }
    for (uint32_t seconds : {10u, 60u}) {
        const std::string name = "playback_seek_" + std::to_string(seconds) + "s_zrmpc";
        Print(name.c_str(), SeekLatency(host, music, seconds * 1000), "ms");
    }

    // A thousand random control operations: none may hang.
    {
        host.waitMs = 1;
        const unsigned seed = GetTickCount();
        ZrGixPlayer player;
        player.QueueNextSong(OpenSong({"two songs", L"song.two", 5.0}), nullptr);
        int step = -1;
        const double longest = RunControlSequences(player, seed, 1000, &step);
        player.Stop();
        printf("playback_control_sequences_1000_longest: %.2f ms (seed %u, step %d, state %d)\n",
               longest, seed, step, player.GetState());
    }

    ZrSetOutDeviceHost(nullptr);
    ZrDecoderManager = nullptr;
    ZrFreePitchScaler();
    ZrDeleteFolderTree(root.substr(0, root.size() - 1).c_str(), true);
    return 0;
}
