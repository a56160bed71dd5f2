// zrmpc decoding the same file in process and through the runner, in one
// run: seconds of audio per second for both and their ratio (the medians of
// five interleaved runs, with the lowest and highest ratio of the runs; the
// first song either way is played before them and its time printed apart), the
// read commands the runner sends per render unit, and where the time of a
// song goes on either side (select, seek, the first render call and the
// others, and through the runner the calls that fetched a new unit against
// those served from the unit held); then the round trip of an empty command
// to the runner in microseconds; then decoders in four threads through
// runners for 30 seconds with the handle count before and after.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/settings/app_init.h"
#include "bench/bench_clock.h"
#include "gix/abi/gix_module_factory.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/files/local_file.h"
#include "gix/remote/remote_channel.h"
#include "gix/remote/remote_decoder_client.h"
#include "gix/remote/remote_pool.h"
#include "tests/gix/runner/process_counts.h"

namespace {

// The paths come from the build as narrow literals.
#define RUNNER_BENCH_WIDE2(text) L##text
#define RUNNER_BENCH_WIDE(text)  RUNNER_BENCH_WIDE2(text)
const wchar_t* const MusicPath = RUNNER_BENCH_WIDE(RUNNER_BENCH_MUSIC);
const wchar_t* const PluginPath = RUNNER_BENCH_WIDE(RUNNER_BENCH_PLUGIN);

constexpr uint32_t FramesPerRender = 8192;

// Where the time of one song goes, in milliseconds: opening it (through a
// runner: taking the pooled runner, loading the plug-in and opening the
// file), selecting it, seeking to its start, the first render call (the
// first unit through a runner) and every render call after it. Of the
// calls after the first, those that start a new render unit (through a
// runner: ask for the next unit, wait for it and copy the part asked for)
// are also counted apart from those that only copy from the unit held.
struct SongTimes {
    double open = 0;
    double select = 0;
    double seek = 0;
    double first = 0;
    double rest = 0;
    double unitStarts = 0;
    int units = 0;
};

// Frames of song 1, -1 on failure; seconds of audio in *seconds and, when
// asked, where the time went in *times.
// Through a runner, client is the decoder's client: its units are counted.
int64_t DecodeAll(IGixDecoder* decoder, double* seconds, SongTimes* times = nullptr,
                  const ZrRemoteDecoderClient* client = nullptr) {
    SongTimes spent;
    double mark = NowMs();
    const auto lap = [&mark](double* into) {
        const double now = NowMs();
        *into += now - mark;
        mark = now;
    };
    const GixSoundInfo* info = nullptr;
    if (decoder->Select(1, &info, nullptr, 0) != 1 || !info)
        return -1;
    lap(&spent.select);
    // A decoder played before is at its end: start again from the first frame.
    decoder->Seek(0, 0);
    lap(&spent.seek);
    const uint32_t frameBytes = ZrDecoderFrameBytes(info->sampleFormat, info->channels);
    const uint32_t rate = info->sampleRate;
    std::vector<unsigned char> buffer(static_cast<size_t>(FramesPerRender) * frameBytes);
    int64_t frames = 0;
    for (;;) {
        const double before = mark;
        const uint64_t fetched = client ? client->UnitsFetched() : 0;
        const uint32_t got = decoder->Render(buffer.data(), FramesPerRender);
        lap(frames ? &spent.rest : &spent.first);
        if (frames && client && client->UnitsFetched() != fetched) {
            spent.unitStarts += mark - before;
            ++spent.units;
        }
        frames += got;
        if (got < FramesPerRender)
            break;
    }
    *seconds = rate ? static_cast<double>(frames) / rate : 0;
    if (times)
        *times = spent;
    return frames;
}

// The music file, counting the reads that reach it (each read command of
// the runner is one).
std::atomic<int64_t> musicReads{0};
class CountingFile : public ZrGixUnknownImpl<IGixFile> {
public:
    explicit CountingFile(IGixFile* inner) : inner(inner) { inner->AddRef(); }
    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override {
        ++musicReads;
        return inner->Read(buffer, bytes);
    }
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override {
        return inner->Seek(offset, origin);
    }
    int64_t GIX_CALL GetSize() override { return inner->GetSize(); }
    uint32_t GIX_CALL Clone(IGixFile** out) override {
        IGixFile* copy = nullptr;
        if (!inner->Clone(&copy) || !copy)
            return 0;
        *out = new CountingFile(copy);
        copy->Release();
        return 1;
    }
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override {
        return inner->GetFileName(buffer, bytes);
    }
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override {
        return inner->GetRealFileW(path);
    }
    uint32_t GIX_CALL GetRealFileA(const char** path) override { return inner->GetRealFileA(path); }
    uint32_t GIX_CALL GetBuffer(const void** out, uint64_t* size) override {
        return inner->GetBuffer(out, size);
    }
    uint32_t GIX_CALL Abort() override { return inner->Abort(); }

protected:
    ~CountingFile() override { inner->Release(); }

private:
    IGixFile* inner;
};

IGixFile* OpenMusic() {
    ZrGixLocalFile* file = new ZrGixLocalFile;
    if (!file->Open(MusicPath)) {
        file->Release();
        return nullptr;
    }
    IGixFile* counted = new CountingFile(file);
    file->Release();
    return counted;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ZrRemoteDecoderClient* OpenInRunner() {
    ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
    IGixFile* file = OpenMusic();
    if (!file || !client->Load(nullptr, PluginPath, L"", 64, nullptr) ||
        !client->Open(nullptr, file, nullptr)) {
        if (file)
            file->Release();
        client->Release();
        return nullptr;
    }
    file->Release();
    return client;
}

}  // namespace

int main(int argc, char** argv) {
    const double stressSeconds = argc > 1 ? atof(argv[1]) : 30.0;
    ZrAppInit();
    ZrRemoteInit();
    HMODULE library = LoadLibraryW(PluginPath);
    auto entry = library ? reinterpret_cast<GixCreateInstanceProc>(reinterpret_cast<void*>(
                               GetProcAddress(library, GIX_CREATE_INSTANCE_NAME)))
                         : nullptr;
    IGixDecoderModule* module = nullptr;
    if (!entry || ZrCreateDecoderModule(entry, nullptr, &module) != GixOk || !module) {
        fprintf(stderr, "bench_runner: zrmpc cannot be loaded\n");
        return 1;
    }
    // One song played each way from its open: its decoding seconds and
    // where the time went.
    const auto playInProcess = [&module](double* seconds, SongTimes* times) {
        double opened = NowMs();
        IGixFile* file = OpenMusic();
        IGixDecoder* decoder = nullptr;
        if (!file || !module->Open(nullptr, file, nullptr, &decoder)) {
            fprintf(stderr, "bench_runner: the music cannot be opened\n");
            exit(1);
        }
        file->Release();
        opened = NowMs() - opened;
        const double start = BenchSeconds();
        DecodeAll(decoder, seconds, times);
        const double spent = BenchSeconds() - start;
        times->open = opened;
        decoder->Release();
        return spent;
    };
    double readsPerUnit = 0;
    const auto playViaRunner = [&readsPerUnit](double* seconds, SongTimes* times) {
        double opened = NowMs();
        ZrRemoteDecoderClient* client = OpenInRunner();
        if (!client) {
            fprintf(stderr, "bench_runner: the runner cannot decode the music\n");
            exit(1);
        }
        opened = NowMs() - opened;
        musicReads = 0;
        const double start = BenchSeconds();
        const int64_t frames = DecodeAll(client, seconds, times, client);
        const double spent = BenchSeconds() - start;
        times->open = opened;
        if (frames > 0)
            readsPerUnit =
                static_cast<double>(musicReads.load()) / static_cast<double>(times->units + 1);
        client->Release();
        return spent;
    };
    // The first song either way is played before the runs and printed
    // apart: the first through a runner started for it pays once for the
    // runner's first touches of its memory and of the plug-in's code (some
    // 30 ms in the first seek and render), which would otherwise weigh on
    // the first run alone and make it the lowest every time.
    double coldSeconds = 0;
    SongTimes coldTimes;
    const double coldInProcess = playInProcess(&coldSeconds, &coldTimes) * 1000;
    const double coldViaRunner = playViaRunner(&coldSeconds, &coldTimes) * 1000;
    // Interleaved, so that both ways see the same machine load; each run's
    // ratio is taken, and the medians printed. A run plays the song a few
    // times each way, one after the other, and lasts about a second: one
    // play of the one-minute song takes about a tenth of a second, over
    // which a virtual machine's speed alone varies by a tenth.
    constexpr int SongsPerRun = 4;
    std::vector<double> localRates;
    std::vector<double> remoteRates;
    std::vector<double> ratios;
    std::vector<SongTimes> localTimes;
    std::vector<SongTimes> remoteTimes;
    for (int round = 0; round < 5; ++round) {
        double localSeconds = 0;
        double localTime = 0;
        double remoteSeconds = 0;
        double remoteTime = 0;
        for (int song = 0; song < SongsPerRun; ++song) {
            double seconds = 0;
            SongTimes times;
            localTime += playInProcess(&seconds, &times);
            localSeconds += seconds;
            localTimes.push_back(times);
            remoteTime += playViaRunner(&seconds, &times);
            remoteSeconds += seconds;
            remoteTimes.push_back(times);
        }
        const double local = localSeconds / localTime;
        const double remote = remoteSeconds / remoteTime;
        localRates.push_back(local);
        remoteRates.push_back(remote);
        ratios.push_back(remote / local);
    }
    printf("runner_zrmpc_in_process_speed: %.1f audio-s/s\n", Median(localRates));
    printf("runner_zrmpc_via_runner_speed: %.1f audio-s/s\n", Median(remoteRates));
    printf("runner_zrmpc_via_runner_to_in_process: %.3f ratio\n", Median(ratios));
    printf("runner_zrmpc_via_runner_to_in_process_lowest: %.3f ratio\n",
           *std::min_element(ratios.begin(), ratios.end()));
    printf("runner_zrmpc_via_runner_to_in_process_highest: %.3f ratio\n",
           *std::max_element(ratios.begin(), ratios.end()));
    printf("runner_first_song_in_process: %.3f ms\n", coldInProcess);
    printf("runner_first_song_via_runner: %.3f ms\n", coldViaRunner);
    printf("runner_read_commands_per_unit: %.2f commands\n", readsPerUnit);
    // Where the time of a song goes on either side (medians of the songs).
    const auto print = [](const char* name, const std::vector<SongTimes>& times,
                          double SongTimes::*part) {
        std::vector<double> values;
        for (const SongTimes& one : times)
            values.push_back(one.*part);
        printf("runner_song_%s: %.3f ms\n", name, Median(values));
    };
    print("open_in_process", localTimes, &SongTimes::open);
    print("open_via_runner", remoteTimes, &SongTimes::open);
    print("select_in_process", localTimes, &SongTimes::select);
    print("select_via_runner", remoteTimes, &SongTimes::select);
    print("seek_in_process", localTimes, &SongTimes::seek);
    print("seek_via_runner", remoteTimes, &SongTimes::seek);
    print("first_render_in_process", localTimes, &SongTimes::first);
    print("first_render_via_runner", remoteTimes, &SongTimes::first);
    print("other_renders_in_process", localTimes, &SongTimes::rest);
    print("other_renders_via_runner", remoteTimes, &SongTimes::rest);
    // Through the runner, per unit after the first: the call that fetched
    // it (the wait for the runner and the first copy) and, for the other
    // calls of the unit, the copies alone.
    std::vector<double> fetches;
    std::vector<double> copies;
    for (const SongTimes& one : remoteTimes) {
        if (!one.units)
            continue;
        fetches.push_back(one.unitStarts / one.units);
        copies.push_back((one.rest - one.unitStarts) / one.units);
    }
    if (!fetches.empty()) {
        printf("runner_unit_fetch_via_runner: %.3f ms\n", Median(fetches));
        printf("runner_unit_copies_via_runner: %.3f ms\n", Median(copies));
    }

    // The empty command: the idle command that stops the idle timer, which
    // the runner answers without calling into the plug-in.
    ZrRemoteDecoderClient* client = OpenInRunner();
    if (!client) {
        fprintf(stderr, "bench_runner: the runner cannot decode the music\n");
        return 1;
    }
    const int calls = 20000;
    const double start = BenchSeconds();
    for (int i = 0; i < calls; ++i)
        client->Call(-1, 1, 0, 0);
    printf("runner_empty_command_round_trip: %.1f us\n", (BenchSeconds() - start) / calls * 1e6);
    client->Release();

    // Ten decoders, each in a runner of its own, played over and over by four
    // threads for a while; handles and mapped views counted around it.
    ZrShutdownRemotePool();
    const ProcessCounts before = CountProcessObjects();
    constexpr int Decoders = 10;
    std::vector<ZrRemoteDecoderClient*> opened(Decoders);
    for (ZrRemoteDecoderClient*& one : opened)
        one = OpenInRunner();
    std::atomic<int> songs{0};
    std::atomic<int> failures{0};
    const double end = BenchSeconds() + stressSeconds;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (BenchSeconds() < end) {
                for (int i = t; i < Decoders; i += 4) {
                    double seconds = 0;
                    if (!opened[i] || DecodeAll(opened[i], &seconds) <= 0)
                        ++failures;
                    ++songs;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (ZrRemoteDecoderClient* one : opened) {
        if (one)
            one->Release();
    }
    ZrShutdownRemotePool();
    // The serving threads of the files served to the runners end a moment
    // after the runners: what is left after two seconds is a leak.
    ProcessCounts after = CountProcessObjects();
    for (int wait = 0;
         wait < 40 && (after.handles > before.handles || after.mappedViews > before.mappedViews);
         ++wait) {
        Sleep(50);
        after = CountProcessObjects();
    }
    printf("runner_stress_decoders: %d decoders in 4 threads\n", Decoders);
    printf("runner_stress_time: %.0f s\n", stressSeconds);
    printf("runner_stress_songs: %d songs\n", songs.load());
    printf("runner_stress_failed: %d songs\n", failures.load());
    printf("runner_stress_handles_before: %lu handles\n",
           static_cast<unsigned long>(before.handles));
    printf("runner_stress_handles_after: %lu handles\n", static_cast<unsigned long>(after.handles));
    printf("runner_stress_views_before: %lu views\n",
           static_cast<unsigned long>(before.mappedViews));
    printf("runner_stress_views_after: %lu views\n", static_cast<unsigned long>(after.mappedViews));
    const bool clean = failures.load() == 0 && after.handles <= before.handles &&
                       after.mappedViews <= before.mappedViews;
    module->Release();
    ZrRemoteDone();
    return clean ? 0 : 1;
}
