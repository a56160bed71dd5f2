// The whole sound path into zrwavout on its virtual clock: what the test
// decoder renders arrives in the WAV file exactly, at every depth, through
// the volume, with fades exact to the frame, across songs and loops without a
// gap, and up to a failing write; zrmpc's output within one step of Debian's
// mpcdec (fixtures of tests/fixtures/make_engine_fixtures.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/audio/pcm_convert.h"
#include "gix/host/gix_system.h"
#include "gix/files/local_file.h"
#include "gix/host/out_device_manager.h"
#include "playback/decode_ahead_settings.h"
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
    void Prepare(const std::string& depths, const std::string& decoder,
                 const std::string& device = "") {
        const std::wstring root = plugins.folders.root();
        const std::wstring target = root + L"x64\\Device\\zrwavout\\zrwavout.gix";
        ZrCreateFolders((root + L"x64\\Device\\zrwavout").c_str(), true);
        ASSERT_TRUE(CopyFileW(FromEnv("ORVAN_ZRWAVOUT").c_str(), target.c_str(), FALSE));
        WriteBytes(target + L".recipe",
                   "clock=virtual\ndepths=" + depths + "\nfolder=" + Narrow(root + L"out") +
                       "\nlog=" + Narrow(root + L"wavout.log") + "\n" + device);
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
        plugins.Add(L"second.gix", "exts=.cn2\nformat=-64\nrate=8000\nframes=2000");
        const std::wstring zrmpc = root + L"x64\\Plugins\\zrmpc";
        ZrCreateFolders(zrmpc.c_str(), true);
        ASSERT_TRUE(CopyFileW((FromEnv("ORVAN_DIST_DIR") + L"\\Plugins\\zrmpc\\zrmpc.gix").c_str(),
                              (zrmpc + L"\\zrmpc.gix").c_str(), FALSE));
        plugins.Load();
    }

    // Plays the song to its end; the WAV file it made.
    WavContents PlaySong(const std::function<void(ZrGixPlayer&)>& setUp = nullptr,
                         uint32_t fadeInMs = 0, int fileNumber = 1,
                         IGixFile* file = SongFile(L"song.cnt")) {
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

// A context of the test decoder on a file of that name, song 1 selected.
ZrDecodeContext* Song(const wchar_t* name) {
    IGixFile* file = SongFile(name);
    ZrDecodeContext* context = new ZrDecodeContext;
    EXPECT_EQ(context->OpenByExt(file, nullptr, nullptr, nullptr), 1u);
    EXPECT_EQ(context->SelectSong(1, nullptr), 1u);
    file->Release();
    return context;
}

bool WaitFor(const std::function<bool()>& done) {
    for (int waited = 0; waited < 10000; ++waited) {
        if (done())
            return true;
        Sleep(1);
    }
    return done();
}

uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Left samples of a float WAV file.
std::vector<double> LeftSamples(const WavContents& wav) {
    std::vector<double> left(wav.data.size() / 16);
    for (size_t f = 0; f < left.size(); ++f)
        memcpy(&left[f], wav.data.data() + f * 16, 8);
    return left;
}

TEST_F(WavOutTest, TheNextSongAndEveryLoopFollowWithoutAFrameInsertedOrDropped) {
    // A device that cannot overlap streams: the player waits at a song's end
    // for the next one.
    Prepare("-64", "rate=8000\nframes=3000", "flags=8\n");
    {
        ZrGixPlayer player;
        ASSERT_TRUE(player.QueueNextSong(Song(L"a.cnt"), nullptr));
        ASSERT_EQ(player.SelectSong(1, nullptr), 1u);
        ASSERT_TRUE(player.Play(0, 0, 0));
        uint32_t left = 0;
        ASSERT_TRUE(WaitFor([&] { return player.IsDecodeFinished(&left); }));
        ASSERT_TRUE(player.QueueNextSong(Song(L"b.cn2"), nullptr));
        ASSERT_EQ(player.SelectSong(1, nullptr), 1u);
        ASSERT_TRUE(WaitFor([&] { return player.IsDecodeFinished(&left); }));
        player.endWait = 0;
        ASSERT_TRUE(WaitFor([&] { return player.status.state.load() == 3; }));
    }
    // Looping: the song starts again after its last frame until the loop is
    // switched off, then plays its pass to the end.
    {
        ZrGixPlayer player;
        ASSERT_TRUE(player.QueueNextSong(Song(L"a.cnt"), nullptr));
        ASSERT_EQ(player.SelectSong(1, nullptr), 1u);
        player.SetLoop(true);
        ASSERT_TRUE(player.Play(0, 0, 0));
        // The loop is switched off only once the second pass has reached the
        // device (the header is well under 100 bytes).
        const std::wstring wavPath = plugins.folders.root() + L"out\\zrwavout-2.wav";
        ASSERT_TRUE(WaitFor([&] { return FileSize(wavPath) > 3000 * 16 + 100; }));
        player.SetLoop(false);
        player.endWait = 0;
        ASSERT_TRUE(WaitFor([&] { return player.status.state.load() == 3; }));
    }
    const std::vector<double> songs =
        LeftSamples(ParseWav(ReadBytes(plugins.folders.root() + L"out\\zrwavout-1.wav")));
    ASSERT_EQ(songs.size(), 5000u);
    for (size_t f = 0; f < songs.size(); ++f)
        ASSERT_EQ(songs[f], CounterSample(f < 3000 ? f : f - 3000)) << f;
    const std::vector<double> loops =
        LeftSamples(ParseWav(ReadBytes(plugins.folders.root() + L"out\\zrwavout-2.wav")));
    EXPECT_GE(loops.size(), 2 * 3000u);
    EXPECT_EQ(loops.size() % 3000, 0u);
    for (size_t f = 0; f < loops.size(); ++f)
        ASSERT_EQ(loops[f], CounterSample(f % 3000)) << f;
}

// A decoder player whose play thread, the first time it stands at the end of
// its data (where it asks whether to wait for a next song), is held there
// until the test lets it go on: the order in which a loaded machine may run
// the threads around a gapless hand-over.
class PlayerHeldAtTheEnd : public ZrGixPlayer {
public:
    PlayerHeldAtTheEnd()
        : arrived(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          released(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~PlayerHeldAtTheEnd() override {
        // The play thread must not stay in (or come back to) the hold while
        // this object goes away.
        SetEvent(released);
        Stop();
        CloseHandle(arrived);
        CloseHandle(released);
    }
    bool WaitUntilHeld() { return WaitForSingleObject(arrived, 10000) == WAIT_OBJECT_0; }
    void Release() { SetEvent(released); }

private:
    bool IsEndWaitSet() const override {
        if (!held.exchange(true)) {
            SetEvent(arrived);
            WaitForSingleObject(released, 10000);
        }
        return endWait.load() != 0;
    }

    HANDLE arrived;
    HANDLE released;
    mutable std::atomic<bool> held{false};
};

// The next song is queued while the play thread stands at the end of the
// song before, and decoded to its own end before that thread looks again:
// the end of the stream is set once more, but the next song's frames wait in
// the decode-ahead ring and are played, also once nothing is waited for.
TEST_F(WavOutTest, ANextSongDecodedToItsEndBeforeThePlayThreadLooksIsPlayed) {
    Prepare("-64", "rate=8000\nframes=3000", "flags=8\n");
    {
        PlayerHeldAtTheEnd player;
        ASSERT_TRUE(player.QueueNextSong(Song(L"a.cnt"), nullptr));
        ASSERT_EQ(player.SelectSong(1, nullptr), 1u);
        ASSERT_TRUE(player.Play(0, 0, 0));
        ASSERT_TRUE(player.WaitUntilHeld());
        ASSERT_TRUE(player.QueueNextSong(Song(L"b.cn2"), nullptr));
        ASSERT_EQ(player.SelectSong(1, nullptr), 1u);
        uint32_t left = 0;
        ASSERT_TRUE(WaitFor([&] { return player.IsDecodeFinished(&left); }));
        // The list ends after this song: the play thread need not wait.
        player.endWait = 0;
        player.Release();
        ASSERT_TRUE(WaitFor([&] { return player.status.state.load() == 3; }));
    }
    const std::vector<double> heard =
        LeftSamples(ParseWav(ReadBytes(plugins.folders.root() + L"out\\zrwavout-1.wav")));
    ASSERT_EQ(heard.size(), 5000u);
    for (size_t f = 0; f < heard.size(); ++f)
        ASSERT_EQ(heard[f], CounterSample(f < 3000 ? f : f - 3000)) << f;
}

// A song that loops by itself and goes quiet after 2 s ends once it has been
// quiet for SilenceMS (5000 ms): the quiet frames the decode-ahead ring
// already holds go with the call that finds the silence, so the written file
// ends with half a second of a quiet hiss, and none of a digital silence,
// instead of the 4.5 s that the ring held. On the device's real clock, with
// ten seconds of decode-ahead, the whole silence is still in the ring when it
// is found.
TEST_F(WavOutTest, ASelfLoopingSongThatGoesQuietEndsHalfASecondIntoTheQuiet) {
    const struct {
        const char* name;
        const wchar_t* file;
        size_t quietFrames;  // heard after the counter, at 8000 Hz
    } cases[] = {
        {"quiet hiss", L"song.cnh", 4000},
        {"digital silence", L"song.cnz", 0},
    };
    const std::string song = "format=-64\nrate=8000\nframes=80000\nlooplen=80000\nunknown=1\n"
                             "quietat=16000\n";
    plugins.Add(L"hiss.gix", "exts=.cnh\n" + song + "hiss=1");
    plugins.Add(L"still.gix", "exts=.cnz\n" + song);
    struct AheadMs {
        const int32_t saved = ZrGetDecodeAheadMs();
        AheadMs() { ZrSetDecodeAheadMs(10000); }
        ~AheadMs() { ZrSetDecodeAheadMs(saved); }
    } ahead;
    Prepare("-64", "rate=8000\nframes=8000", "clock=real\n");
    int fileNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> heard = LeftSamples(PlaySong(
            [](ZrGixPlayer& player) { player.endWait = 0; }, 0, ++fileNumber, SongFile(c.file)));
        ASSERT_GE(heard.size(), 16000u);
        for (size_t f = 0; f < 16000; ++f)
            ASSERT_EQ(heard[f], CounterSample(f)) << f;
        const size_t quiet = heard.size() - 16000;
        EXPECT_NEAR(static_cast<double>(quiet), static_cast<double>(c.quietFrames), 200.0)
            << quiet / 8000.0 << " s of quiet at the end";
    }
}

// A seek while the play thread stands at the end of its data, outside the
// device's writes: the device was reset and counts from 0 again, and so does
// what the chain counts as written, so the song, played again to its end,
// ends once the device has played its last block (a chain that still counted
// the first run's frames waited at the end for a device that never got
// there, until it gave up on it: a wait for every block of that time).
TEST_F(WavOutTest, ASeekAtTheEndOfTheDataLetsTheSongEndOnceItsLastBlockIsPlayed) {
    Prepare("-64", "rate=8000\nframes=3000", "flags=8\n");
    {
        PlayerHeldAtTheEnd player;
        ASSERT_TRUE(player.QueueNextSong(Song(L"a.cnt"), nullptr));
        ASSERT_EQ(player.SelectSong(1, nullptr), 1u);
        ASSERT_TRUE(player.Play(0, 0, 0));
        ASSERT_TRUE(player.WaitUntilHeld());
        // The seek returns once the play thread has taken it.
        std::thread seek([&] { EXPECT_TRUE(player.Play(0, 0, 0)); });
        const std::wstring log = plugins.folders.root() + L"wavout.log";
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(log).find(" Reset ") != std::string::npos; }));
        player.endWait = 0;
        player.Release();
        seek.join();
        ASSERT_TRUE(WaitFor([&] { return player.status.state.load() == 3; }));
    }
    const std::string log = ReadBytes(plugins.folders.root() + L"wavout.log");
    const size_t lastWrite = log.rfind(" Write ");
    ASSERT_NE(lastWrite, std::string::npos);
    int waits = 0;
    for (size_t at = lastWrite; (at = log.find(" Wait ", at)) != std::string::npos; ++at)
        ++waits;
    // Each wait of the virtual clock plays a block: two are all it holds.
    EXPECT_LE(waits, 3);
}

TEST_F(WavOutTest, ADeviceThatFailsOnItsThirdWriteEndsTheSongAsFailedAfterTwoBlocks) {
    Prepare("-64", "rate=8000\nframes=8000", "fail=Write:3\n");
    ZrGixPlayer player;
    ASSERT_TRUE(player.QueueNextSong(Song(L"a.cnt"), nullptr));
    ASSERT_TRUE(player.Play(0, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return player.status.state.load() == 0; }));
    EXPECT_EQ(player.GetState(), 0);  // failed, so the controller can tell the user
    player.Stop();
    // Blocks are half the 100-ms buffer: 400 frames each, both heard exactly.
    const std::vector<double> heard =
        LeftSamples(ParseWav(ReadBytes(plugins.folders.root() + L"out\\zrwavout-1.wav")));
    ASSERT_EQ(heard.size(), 800u);
    for (size_t f = 0; f < heard.size(); ++f)
        ASSERT_EQ(heard[f], CounterSample(f)) << f;
}

TEST_F(WavOutTest, MusepackFilesArriveWithinOneStepOfMpcdecAt16Bits) {
    Prepare("16", "");
    ZrDeviceRecord record;
    ZrGetCurrentDeviceRecord(&record);
    for (int i = 0; i < ZrDepthCount; ++i)
        record.allowed[i] = i == 4;  // 16-bit only
    record.MakeCurrent();
    const std::wstring fixtures = FromEnv("ORVAN_BINARY_DIR") + L"\\fixtures\\mpcdec\\";
    int fileNumber = 0;
    for (const wchar_t* name : {L"sine44_stereo", L"noise48_mono", L"short44_stereo"}) {
        SCOPED_TRACE(Narrow(name));
        const WavContents expected = ParseWav(ReadBytes(fixtures + name + L".wav"));
        ASSERT_TRUE(expected.valid);
        ASSERT_EQ(expected.bits, 16);
        ZrGixLocalFile* file = new ZrGixLocalFile;
        ASSERT_TRUE(file->Open((fixtures + name + L".mpc").c_str()));
        const WavContents heard =
            PlaySong([](ZrGixPlayer& player) { player.endWait = 0; }, 0, ++fileNumber, file);
        ASSERT_TRUE(heard.valid);
        EXPECT_EQ(heard.rate, expected.rate);
        ASSERT_EQ(heard.channels, 2);  // mono is widened
        const size_t frames = expected.data.size() / 2 / expected.channels;
        ASSERT_EQ(heard.data.size(), frames * 4);
        int worst = 0;
        for (size_t f = 0; f < frames; ++f) {
            for (int c = 0; c < 2; ++c) {
                int16_t ours, theirs;
                memcpy(&ours, heard.data.data() + (f * 2 + c) * 2, 2);
                memcpy(&theirs,
                       expected.data.data() + (f * expected.channels + c % expected.channels) * 2,
                       2);
                worst = std::max(worst, std::abs(ours - theirs));
            }
        }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
