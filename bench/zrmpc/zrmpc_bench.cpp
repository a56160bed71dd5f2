// Decoding throughput of zrmpc.gix, driven through its gix interface as the
// player drives it, against libmpcdec called directly, on the same file in
// memory. Prints seconds of audio decoded per second for both and their ratio.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_clock.h"
#include "tests/gixhost/gix_plugin_library.h"
#include "tests/gixhost/gix_test_files.h"
#include "tests/mpc_reference/mpc_reference_decoder.h"

namespace {

constexpr int kRounds = 25;
constexpr uint32_t kFramesPerRender = 4096;

// Frames decoded by libmpcdec alone, 0 on failure.
uint64_t DecodeWithLibrary(const std::vector<unsigned char>& bytes) {
    MpcReferenceDecoder decoder;
    if (!decoder.Open(bytes.data(), bytes.size()))
        return 0;
    std::vector<float> frame;
    frame.reserve(MPC_DECODER_BUFFER_LENGTH);
    uint64_t frames = 0;
    while (decoder.DecodeFrame(&frame))
        frames += frame.size() / decoder.Channels();
    return frames;
}

// Frames rendered by the plug-in from file, 0 on failure.
uint64_t DecodeWithPlugin(IGixDecoderModule* module, IGixFile* file, std::vector<double>* buffer) {
    GixOpenRequest request{};
    request.size = sizeof(request);
    IGixDecoder* decoder = nullptr;
    if (module->Open(&request, file, nullptr, &decoder) == 0)
        return 0;
    uint64_t frames = 0;
    const GixSoundInfo* info = nullptr;
    if (decoder->Select(1, &info, nullptr, 0) == 1 && info) {
        buffer->resize(size_t{kFramesPerRender} * info->channels);
        for (;;) {
            uint32_t got = decoder->Render(buffer->data(), kFramesPerRender);
            frames += got;
            if (got < kFramesPerRender)
                break;
        }
    }
    decoder->Release();
    return frames;
}

}  // namespace

int main() {
    const std::vector<unsigned char> music = ZrReadWholeFile(L"" ZRMPC_BENCH_MUSIC);
    MpcReferenceDecoder probe;
    if (music.empty() || !probe.Open(music.data(), music.size())) {
        std::fprintf(stderr, "bench_zrmpc: cannot read %s\n", ZRMPC_BENCH_MUSIC);
        return 1;
    }
    const double sampleRate = probe.Info().sample_freq;
    probe.Close();
    ZrTestPluginLibrary library;
    if (!library.Load(L"" ZRMPC_BENCH_PLUGIN)) {
        std::fprintf(stderr, "bench_zrmpc: cannot load %s\n", ZRMPC_BENCH_PLUGIN);
        return 1;
    }

    // Alternate the two, each first in every other round, so that a busy spell
    // of the machine hits both alike; keep each one's best round.
    double bestLibrary = 1e30, bestPlugin = 1e30;
    uint64_t libraryFrames = 0, pluginFrames = 0;
    std::vector<double> buffer;
    for (int round = 0; round < kRounds; ++round) {
        ZrGixMemoryFile* file = ZrMemoryFileOf(music, L"music.mpc");
        for (int turn = 0; turn < 2; ++turn) {
            const bool plugin = (round + turn) % 2 == 0;
            const double start = BenchSeconds();
            if (plugin) {
                pluginFrames = DecodeWithPlugin(library.Module(), file, &buffer);
            } else {
                libraryFrames = DecodeWithLibrary(music);
            }
            const double elapsed = BenchSeconds() - start;
            double& best = plugin ? bestPlugin : bestLibrary;
            best = std::min(best, elapsed);
        }
        file->Release();
    }
    if (libraryFrames == 0 || pluginFrames != libraryFrames) {
        std::fprintf(stderr, "bench_zrmpc: the plug-in rendered %llu frames, the library %llu\n",
                     static_cast<unsigned long long>(pluginFrames),
                     static_cast<unsigned long long>(libraryFrames));
        return 1;
    }
    const double seconds = libraryFrames / sampleRate;
    const double librarySpeed = seconds / bestLibrary;
    const double pluginSpeed = seconds / bestPlugin;
    std::printf("zrmpc_audio_decoded: %.1f s\n", seconds);
    std::printf("zrmpc_plugin_speed: %.1f audio-s/s\n", pluginSpeed);
    std::printf("zrmpc_libmpcdec_speed: %.1f audio-s/s\n", librarySpeed);
    std::printf("zrmpc_plugin_to_libmpcdec: %.3f ratio\n", pluginSpeed / librarySpeed);
    return 0;
}
