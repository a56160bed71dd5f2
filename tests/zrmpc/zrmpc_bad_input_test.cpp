// Files that are not sound Musepack streams: Open refuses them or rendering
// ends early; the plug-in never crashes and never hangs.
#include <gtest/gtest.h>

#include <random>

#include "tests/gixhost/gix_test_files.h"
#include "tests/gixhost/gix_render.h"
#include "tests/zrmpc/zrmpc_test_support.h"

namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class ZrmpcBadInput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(ZrmpcModule(), nullptr) << Narrow(PluginPath()); }
};

// Opens bytes, and when the plug-in takes them, plays them to the end and
// seeks about; returns the songs Open reported and the frames rendered.
struct Outcome {
    uint32_t songs = 0;
    uint64_t frames = 0;
    bool wellBehaved = true;
};

Outcome Exercise(std::vector<unsigned char> bytes, uint64_t frameLimit, uint32_t seed) {
    Outcome outcome;
    GixRef<ZrGixMemoryFile> file(ZrMemoryFileOf(bytes, L"input.mpc"));
    GixOpenRequest request{};
    request.size = sizeof(request);
    GixRef<IGixDecoder> decoder;
    outcome.songs = ZrmpcModule()->Open(&request, file.get(), nullptr, decoder.out());
    if (outcome.songs == 0) {
        outcome.wellBehaved = decoder.get() == nullptr;
        return outcome;
    }
    const GixSoundInfo* info = nullptr;
    if (decoder->Select(1, &info, nullptr, 0) != 1 || !info || info->channels < 1 ||
        info->channels > 2) {
        outcome.wellBehaved = false;
        return outcome;
    }
    std::vector<double> rendered;
    ZrRenderResult result =
        ZrRenderRest(decoder.get(), info->channels, 8192, &rendered, frameLimit);
    outcome.frames = result.frames;
    outcome.wellBehaved = !result.overrun && !result.tooLong;
    // Seeks into a damaged stream restart it or play on; either way they end.
    std::mt19937 random(seed);
    for (int i = 0; i < 3 && outcome.wellBehaved; ++i) {
        const uint64_t target = random() % (result.frames + 2000);
        const uint64_t reached = decoder->Seek(target, 0);
        rendered.clear();
        ZrRenderResult again =
            ZrRenderRest(decoder.get(), info->channels, 4096, &rendered, frameLimit);
        outcome.wellBehaved = reached <= target && !again.overrun && !again.tooLong;
    }
    return outcome;
}

TEST_F(ZrmpcBadInput, RefusedOrEndedEarly) {
    const struct {
        const wchar_t* name;
        bool opens;
    } cases
        [] =
            {
                {L"not_musepack.mpc", false}, {L"empty.mpc", false},
                {L"random_bytes.mpc", false}, {L"header_only.mpc", false},
                {L"truncated.mpc", true},  // 30011 frames promised, about half there
            };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        std::vector<unsigned char> bytes = ZrReadWholeFile(FixturePath(c.name));
        Outcome outcome = Exercise(bytes, 100000, 1);
        EXPECT_TRUE(outcome.wellBehaved);
        EXPECT_EQ(outcome.songs, c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_GT(outcome.frames, 0u);
            EXPECT_LT(outcome.frames, 30011u);
        }
        // The same through a file on disk.
        GixRef<IGixDecoder> decoder(OpenOnDisk(FixturePath(c.name)));
        EXPECT_EQ(static_cast<bool>(decoder), c.opens);
    }
}

TEST_F(ZrmpcBadInput, MutatedCopiesOfGoodFiles) {
    // A thousand damaged copies of a version-8 fixture and, when the shared data
    // is there, of a genuine version-7 file: bytes changed, runs overwritten,
    // the file cut short.
    std::vector<std::wstring> sources = {FixturePath(L"sine44_stereo.mpc")};
    std::vector<std::wstring> sv7 = SharedSv7Paths();
    if (!sv7.empty())
        sources.push_back(sv7.front());
    for (const std::wstring& source : sources) {
        SCOPED_TRACE(Narrow(FileNameOf(source)));
        const std::vector<unsigned char> original = ZrReadWholeFile(source);
        ASSERT_GT(original.size(), 100u);
        std::mt19937 random(20261214);
        int opened = 0;
        for (int copy = 0; copy < 1000; ++copy) {
            SCOPED_TRACE(copy);
            std::vector<unsigned char> bytes = original;
            // The header is where most damage changes what the library believes.
            const size_t span = random() % 2 ? 64 : bytes.size();
            switch (random() % 4) {
            case 0:
            case 1:
                for (int n = 1 + random() % 8; n > 0; --n)
                    bytes[random() % span] ^= 1 << (random() % 8);
                break;
            case 2: {
                const size_t at = random() % span;
                for (size_t n = 1 + random() % 32; n > 0 && at + n <= bytes.size(); --n)
                    bytes[at + n - 1] = static_cast<unsigned char>(random());
                break;
            }
            case 3: bytes.resize(random() % bytes.size()); break;
            }
            Outcome outcome = Exercise(std::move(bytes), 1000000, static_cast<uint32_t>(copy));
            ASSERT_TRUE(outcome.wellBehaved);
            opened += outcome.songs != 0;
        }
        // Most damage leaves a stream that still opens: the decoding paths ran.
        EXPECT_GT(opened, 100);
    }
}

}  // namespace
