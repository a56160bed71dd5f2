// zrmpc decoding the same file in process and through the runner, in one
// run: seconds of audio per second for both and their ratio; then the round
// trip of an empty command to the runner in microseconds; then decoders in
// four threads through runners for 30 seconds with the handle count before
// and after.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "base/settings/app_init.h"
#include "bench/bench_clock.h"
#include "gix/abi/gix_module_factory.h"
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

// Frames of song 1, -1 on failure; seconds of audio in *seconds.
int64_t DecodeAll(IGixDecoder* decoder, double* seconds) {
    const GixSoundInfo* info = nullptr;
    if (decoder->Select(1, &info, nullptr, 0) != 1 || !info)
        return -1;
    // A decoder played before is at its end: start again from the first frame.
    decoder->Seek(0, 0);
    const uint32_t frameBytes = ZrDecoderFrameBytes(info->sampleFormat, info->channels);
    const uint32_t rate = info->sampleRate;
    std::vector<unsigned char> buffer(static_cast<size_t>(FramesPerRender) * frameBytes);
    int64_t frames = 0;
    for (;;) {
        const uint32_t got = decoder->Render(buffer.data(), FramesPerRender);
        frames += got;
        if (got < FramesPerRender)
            break;
    }
    *seconds = rate ? static_cast<double>(frames) / rate : 0;
    return frames;
}

IGixFile* OpenMusic() {
    ZrGixLocalFile* file = new ZrGixLocalFile;
    if (!file->Open(MusicPath)) {
        file->Release();
        return nullptr;
    }
    return file;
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
    double bestLocal = 0;
    double bestRemote = 0;
    for (int round = 0; round < 5; ++round) {
        IGixFile* file = OpenMusic();
        IGixDecoder* decoder = nullptr;
        if (!file || !module->Open(nullptr, file, nullptr, &decoder)) {
            fprintf(stderr, "bench_runner: the music cannot be opened\n");
            return 1;
        }
        file->Release();
        double seconds = 0;
        double start = BenchSeconds();
        DecodeAll(decoder, &seconds);
        double rate = seconds / (BenchSeconds() - start);
        bestLocal = rate > bestLocal ? rate : bestLocal;
        decoder->Release();

        ZrRemoteDecoderClient* client = OpenInRunner();
        if (!client) {
            fprintf(stderr, "bench_runner: the runner cannot decode the music\n");
            return 1;
        }
        start = BenchSeconds();
        DecodeAll(client, &seconds);
        rate = seconds / (BenchSeconds() - start);
        bestRemote = rate > bestRemote ? rate : bestRemote;
        client->Release();
    }
    printf("runner_zrmpc_in_process_speed: %.1f audio-s/s\n", bestLocal);
    printf("runner_zrmpc_via_runner_speed: %.1f audio-s/s\n", bestRemote);
    printf("runner_zrmpc_via_runner_to_in_process: %.3f ratio\n", bestRemote / bestLocal);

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
    const ProcessCounts after = CountProcessObjects();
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
