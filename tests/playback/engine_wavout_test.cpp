// The whole sound path into zrwavout on its virtual clock: what the test
// decoder renders arrives in the WAV file exactly, at every depth, through
// the volume, and with fades exact to the frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/audio/pcm_convert.h"
#include "gix/gix_system.h"
#include "gix/out_device_manager.h"
#include "playback/decode_context.h"
#include "playback/device_record.h"
#include "playback/gix_player.h"
#include "tests/gix/host/wav_file_reader.h"
#include "tests/playback/engine_test_support.h"

namespace {

std::wstring FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class WavOutTest : public ::testing::Test {
protected:
    void SetUp() override { ZrGetCurrentDeviceRecord(&savedRecord); }
    void TearDown() override {
        if (devices) {
            ZrDeviceManager = savedManager;
            delete devices;
        }
        savedRecord.MakeCurrent();
    }

    // zrwavout on its virtual clock, accepting the depths given, as the
    // current device; the test decoder renders the counter at 64-bit float.
    void Prepare(const std::string& depths, const std::string& decoder) {
        const std::wstring root = plugins.folders.root();
        const std::wstring target = root + L"x64\\Device\\zrwavout\\zrwavout.gix";
        ZrCreateFolders((root + L"x64\\Device\\zrwavout").c_str(), true);
        ASSERT_TRUE(CopyFileW(FromEnv("ORVAN_ZRWAVOUT").c_str(), target.c_str(), FALSE));
        WriteBytes(target + L".recipe", "clock=virtual\ndepths=" + depths +
                                            "\nfolder=" + Narrow(root + L"out") +
                                            "\nlog=" + Narrow(root + L"wavout.log") + "\n");
        devices = new ZrDevGixManager;
        devices->Load(nullptr, nullptr, nullptr);
        ASSERT_EQ(devices->GetCount(), 1);
        savedManager = ZrDeviceManager;
        ZrDeviceManager = devices;
        ZrDeviceRecord record;
        record.Init(devices->GetAt(0)->GetRelativePath());
        record.bufferMs = 100;
        for (int i = 0; i < ZrDepthCount; ++i)
            record.allowed[i] = 1;
        record.MakeCurrent();
        plugins.Add(L"counter.gix", "exts=.cnt\nformat=-64\n" + decoder);
        plugins.Load();
    }

    // Plays the song to its end; the WAV file it made.
    WavContents PlaySong(const std::function<void(ZrGixPlayer&)>& setUp = nullptr,
                         uint32_t fadeInMs = 0, int fileNumber = 1) {
        IGixFile* file = SongFile(L"song.cnt");
        ZrDecodeContext* context = new ZrDecodeContext;
        EXPECT_EQ(context->OpenByExt(file, nullptr, nullptr, nullptr), 1u);
        EXPECT_EQ(context->SelectSong(1, nullptr), 1u);
        {
            ZrGixPlayer player;
            EXPECT_TRUE(player.QueueNextSong(context, nullptr));
            if (setUp)
                setUp(player);
            EXPECT_TRUE(player.Play(0, fadeInMs, 0));
            for (int waited = 0; waited < 20000 && player.status.state.load() != 3; ++waited)
                Sleep(1);
            EXPECT_EQ(player.status.state, 3);
        }
        file->Release();
        return ParseWav(ReadBytes(plugins.folders.root() + L"out\\zrwavout-" +
                                  std::to_wstring(fileNumber) + L".wav"));
    }

    DecoderPlugins plugins;
    ZrDevGixManager* devices = nullptr;
    ZrDevGixManager* savedManager = nullptr;
    ZrDeviceRecord savedRecord;
};

std::vector<double> Counter(size_t frames) {
    std::vector<double> samples(frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        samples[2 * f] = CounterSample(f);
        samples[2 * f + 1] = 0.5;
    }
    return samples;
}

std::string Converted(const std::vector<double>& samples, int32_t bits) {
    std::string bytes(samples.size() * 8, '\0');
    ZrPcmFromDouble(bytes.data(), samples.data(), static_cast<int>(samples.size() / 2), bits, 2);
    bytes.resize(samples.size() * static_cast<size_t>(bits < 0 ? -bits : bits) / 8);
    return bytes;
}

TEST_F(WavOutTest, TheCounterArrivesUnchangedAtEveryDepthTheDeviceAllows) {
    Prepare("-64,-32,32,24,16,8", "rate=44100\nframes=30000");
    const int32_t depths[ZrDepthCount] = {-64, -32, 32, 24, 16, 8};
    for (int d = 0; d < ZrDepthCount; ++d) {
        const int32_t bits = depths[d];
        SCOPED_TRACE(bits);
        ZrDeviceRecord record;
        ZrGetCurrentDeviceRecord(&record);
        for (int i = 0; i < ZrDepthCount; ++i)
            record.allowed[i] = i == d;
        record.MakeCurrent();
        const WavContents wav = PlaySong(nullptr, 0, d + 1);
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.rate, 44100u);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_TRUE(wav.data == Converted(Counter(30000), bits));
        EXPECT_EQ(wav.data.size(), Converted(Counter(30000), bits).size());
    }
}

TEST_F(WavOutTest, VolumeAndAFadeInShapeTheSamplesExactly) {
    Prepare("-64", "rate=8000\nframes=4000");
    const WavContents wav = PlaySong([](ZrGixPlayer& player) { player.SetVolume(150); }, 100);
    ASSERT_TRUE(wav.valid);
    ASSERT_EQ(wav.data.size(), 4000u * 16);
    std::vector<double> heard(4000 * 2);
    memcpy(heard.data(), wav.data.data(), wav.data.size());
    // A fade-in of 100 ms is 800 frames: frame f at f / 800 of the level.
    EXPECT_DOUBLE_EQ(heard[1], 0.0);
    EXPECT_DOUBLE_EQ(heard[2 * 400 + 1], 0.5 * 1.5 * 400 / 800);
    EXPECT_DOUBLE_EQ(heard[2 * 799 + 1], 0.5 * 1.5 * 799 / 800);
    EXPECT_DOUBLE_EQ(heard[2 * 800 + 1], 0.75);
    EXPECT_DOUBLE_EQ(heard[2 * 3999], CounterSample(3999) * 1.5);
}

}  // namespace
