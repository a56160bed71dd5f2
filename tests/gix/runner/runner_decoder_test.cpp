// Decoders in the runner: test-decoder copies forced out of process (the
// "always via runner" setting, instance limits) against the same plug-in in
// process; reuse and idle end of the runner; a runner that dies, hangs or
// answers garbage; 32-bit plug-ins, whose runner cannot start here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "base/files/zr_path.h"
#include "gix/host/decoder_manager.h"
#include "gix/abi/gix_file.h"
#include "gix/files/memory_file.h"
#include "gix/remote/not_answering_box_seam.h"
#include "gix/remote/remote_decoder_client.h"
#include "gix/remote/remote_pool.h"
#include "playback/midi_out_settings.h"
#include "tests/gix/host/ansi_file.h"
#include "tests/gix/host/recording_tags.h"
#include "tests/gix/runner/process_counts.h"
#include "tests/gix/runner/runner_test_support.h"

namespace {

class RunnerDecoders : public ::testing::Test {
protected:
    void SetUp() override { ZrShutdownRemotePool(); }
    void TearDown() override {
        delete manager;
        ZrShutdownRemotePool();
        SetEnvironmentVariableW(L"ORVAN_TEST_RUNNER_FAULT", nullptr);
    }

    void Add(const std::wstring& relative, const std::string& recipe,
             const wchar_t* library = L"gix_test_decoder.gix") {
        std::wstring source = TestPluginsFolder() + L"\\" + library;
        std::wstring target = folders.root() + relative;
        std::wstring parent = target.substr(0, target.rfind(L'\\'));
        ZrCreateFolders(parent.c_str(), true);
        ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        WriteBytes(target + L".recipe", recipe + "\n");
    }

    ZrDecGixManager* Load() {
        manager = new ZrDecGixManager;
        manager->Load(nullptr, nullptr, nullptr);
        return manager;
    }

    // A wrapper of the record for ext with the file "song<ext>" open.
    IGixDecoderWrapper* OpenSong(const wchar_t* ext, const GixOpenRequest* request = nullptr) {
        ZrDecGix* record = manager->FindForFile(ext);
        if (!record)
            return nullptr;
        IGixDecoderWrapper* wrapper = record->CreateWrapper();
        if (!wrapper)
            return nullptr;
        std::wstring name = std::wstring(L"song") + ext;
        IGixFile* file = new ZrGixMemoryFile(bytes, sizeof(bytes), name.c_str());
        const uint32_t songs = wrapper->Open(request, file, nullptr);
        file->Release();
        if (!songs) {
            wrapper->Release();
            return nullptr;
        }
        return wrapper;
    }

    // The runner serves the plug-in tree beside it, which is the player's:
    // here the one beside the runner copy of this test. Copies of the test
    // decoder with their recipes go into its Plugins folder, and the manager
    // loads that tree.
    void LoadRunnerTree(const std::vector<std::pair<std::wstring, std::string>>& copies) {
        wchar_t exe[MAX_PATH];
        GetModuleFileNameW(nullptr, exe, MAX_PATH);
        std::wstring base(exe);
        base = base.substr(0, base.rfind(L'\\') + 1) + L"..\\x64\\";
        runnerPlugins = base + L"Plugins";
        ZrCreateFolders(runnerPlugins.c_str(), true);
        const std::wstring source = TestPluginsFolder() + L"\\gix_test_decoder.gix";
        for (const auto& copy : copies) {
            const std::wstring target = runnerPlugins + L"\\" + copy.first;
            ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
            WriteBytes(target + L".recipe", copy.second);
        }
        manager = new ZrDecGixManager(base.c_str());
        manager->Load(nullptr, nullptr, nullptr);
    }
    void DropRunnerTree() {
        delete manager;
        manager = nullptr;
        ZrShutdownRemotePool();
        ZrDeleteFolderTree(runnerPlugins.c_str(), true);
    }

    static DWORD RunnerId(IGixDecoderWrapper* wrapper) {
        return static_cast<ZrRemoteDecoderClient*>(wrapper->GetDecoder())->ServingProcessId();
    }

    // Every frame of the song in chunks of chunk frames; with start, the first
    // chunk is rendered and then the decoder seeks to start.
    static std::string Decode(IGixDecoderWrapper* wrapper, uint32_t chunk, uint64_t start = 0,
                              uint32_t song = 1) {
        const GixSoundInfo* info = nullptr;
        IGixDecoder* decoder = wrapper->GetDecoder();
        if (decoder->Select(song, &info, nullptr, 0) != song || !info)
            return "no song";
        const uint32_t frameBytes = ZrDecoderFrameBytes(info->sampleFormat, info->channels);
        std::string out;
        std::vector<unsigned char> buffer(static_cast<size_t>(chunk) * frameBytes);
        for (bool first = true;; first = false) {
            const uint32_t got = decoder->Render(buffer.data(), chunk);
            if (got > chunk)
                return "too many frames";
            out.append(reinterpret_cast<char*>(buffer.data()), got * frameBytes);
            if (first && start)
                out += "|seek " + std::to_string(decoder->Seek(start, 0)) + "|";
            else if (got < chunk)
                break;
        }
        return out;
    }

    HostFolders folders;
    ZrDecGixManager* manager = nullptr;
    std::wstring runnerPlugins;
    static inline const char bytes[4] = {};
};

TEST_F(RunnerDecoders, SamplesThroughTheRunnerEqualThoseInProcess) {
    struct Case {
        const char* format;  // recipe keys of the songs
        uint32_t chunk;
        uint64_t seek;
        uint32_t frames;
        uint32_t songs;  // decoded one after the other on one open decoder
    };
    // The cases of 600000 frames span several render units of the runner,
    // with chunks that end inside a unit and a seek into a later one. The
    // two-song cases change the frame size or the render unit between songs.
    const Case cases[] = {
        {"channels=3\nformat=-32", 8192, 0, 20000, 1},
        {"channels=3\nformat=-32", 1, 19000, 20000, 1},
        {"channels=3\nformat=-64", 8192, 12345, 20000, 1},
        {"channels=3\nformat=16", 1000, 0, 20000, 1},
        {"channels=3\nformat=24", 8192, 0, 20000, 1},
        {"channels=3\nformat=8", 4096, 5, 20000, 1},
        {"channels=3\nformat=16", 1000, 300001, 600000, 1},
        {"channels=3\nformat=-32", 3000, 0, 600000, 1},
        {"channels=1\nformat=16\nchannels2=2\nformat2=-64", 5000, 0, 70000, 2},
        {"channels=2\nformat=-64\nblock=1000\nblock2=0", 1000, 0, 70000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " chunk " + std::to_string(c.chunk) + " frames " +
                     std::to_string(c.frames));
        const std::string recipe = "frames=" + std::to_string(c.frames) +
                                   "\nsongs=" + std::to_string(c.songs) + "\n" + c.format;
        Add(L"x64\\Plugins\\local.gix", "exts=.tdl\n" + recipe);
        Add(L"x64\\Plugins\\remote.gix", "exts=.tdr\n" + recipe);
        Load();
        manager->FindForFile(L".tdr")->AlwaysViaExe = 1;
        IGixDecoderWrapper* local = OpenSong(L".tdl");
        IGixDecoderWrapper* remote = OpenSong(L".tdr");
        ASSERT_NE(local, nullptr);
        ASSERT_NE(remote, nullptr);
        EXPECT_FALSE(local->IsViaRunner());
        EXPECT_TRUE(remote->IsViaRunner());
        for (uint32_t song = 1; song <= c.songs; ++song) {
            SCOPED_TRACE(song);
            const std::string expected = Decode(local, c.chunk, c.seek, song);
            EXPECT_GT(expected.size(), 100u);
            EXPECT_TRUE(Decode(remote, c.chunk, c.seek, song) == expected);
        }
        local->Release();
        remote->Release();
        delete manager;
        manager = nullptr;
    }
}

// A plug-in that sets no render limit of its own is served in units of
// about 4 MB, so that a song costs few round trips to the runner: 262,144
// frames of 64-bit stereo (a one-minute song in 11 units, not 41), never
// fewer than 65,536 frames of wide frames, and a plug-in's own smaller
// limit stays. The caller is told a limit of at most 65,536 frames, and a
// song of several units comes whole.
TEST_F(RunnerDecoders, UnitsThroughTheRunnerHoldAboutFourMegabytes) {
    struct Case {
        const char* recipe;
        uint32_t unit;
    };
    const Case cases[] = {
        {"channels=2\nformat=-64", 262144},
        {"channels=1\nformat=16", 262144},
        {"channels=6\nformat=-64", 87381},
        {"channels=64\nformat=-64", 65536},
        {"channels=2\nformat=-64\nblock=1000", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        delete manager;
        ZrShutdownRemotePool();
        Add(L"x64\\Plugins\\remote.gix",
            std::string("exts=.tdr\nframes=300000\n") + c.recipe + "\n");
        Load();
        manager->FindForFile(L".tdr")->AlwaysViaExe = 1;
        IGixDecoderWrapper* wrapper = OpenSong(L".tdr");
        ASSERT_NE(wrapper, nullptr);
        ASSERT_TRUE(wrapper->IsViaRunner());
        IGixDecoder* decoder = wrapper->GetDecoder();
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(decoder->Select(1, &info, nullptr, 0), 1u);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(static_cast<ZrRemoteDecoderClient*>(decoder)->UnitFrames(), c.unit);
        EXPECT_EQ(info->maxRenderFrames, std::min<uint32_t>(c.unit, 65536));
        const uint32_t frameBytes = ZrDecoderFrameBytes(info->sampleFormat, info->channels);
        std::vector<unsigned char> buffer(static_cast<size_t>(50000) * frameBytes);
        uint64_t frames = 0;
        for (uint32_t got = 1; got;) {
            got = decoder->Render(buffer.data(), 50000);
            frames += got;
        }
        EXPECT_EQ(frames, 300000u);
        wrapper->Release();
    }
}

TEST_F(RunnerDecoders, TheRunnerServesTheNextSongAndEndsAfterItsIdleTime) {
    Add(L"x64\\Plugins\\remote.gix", "exts=.tdr\nframes=3000");
    Load();
    manager->FindForFile(L".tdr")->AlwaysViaExe = 1;
    IGixDecoderWrapper* first = OpenSong(L".tdr");
    ASSERT_NE(first, nullptr);
    const DWORD runner = RunnerId(first);
    EXPECT_EQ(Decode(first, 8192).size(), 3000u * 8);
    first->Release();
    EXPECT_EQ(ZrRemotePoolCount(), 1);

    IGixDecoderWrapper* second = OpenSong(L".tdr");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(RunnerId(second), runner);
    EXPECT_EQ(Decode(second, 512).size(), 3000u * 8);
    second->Release();

    // Pooled and idle: the runner ends by itself after the (shortened) idle time.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, runner);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 15000), WAIT_OBJECT_0);
    CloseHandle(process);
    IGixDecoderWrapper* third = OpenSong(L".tdr");
    ASSERT_NE(third, nullptr);
    EXPECT_NE(RunnerId(third), runner);
    EXPECT_EQ(Decode(third, 8192).size(), 3000u * 8);
    third->Release();
}

TEST_F(RunnerDecoders, InstanceLimitsSendFurtherInstancesToTheRunner) {
    Add(L"x64\\Plugins\\three.gix", "exts=.td3\nlimit=3\nframes=100");
    Add(L"x64\\Plugins\\one.gix", "exts=.td1\nlimit=1\nframes=100");
    Load();
    IGixDecoderWrapper* a = OpenSong(L".td3");
    IGixDecoderWrapper* b = OpenSong(L".td3");
    IGixDecoderWrapper* c = OpenSong(L".td3");
    IGixDecoderWrapper* d = OpenSong(L".td1");
    ASSERT_TRUE(a && b && c && d);
    EXPECT_FALSE(a->IsViaRunner());
    EXPECT_FALSE(b->IsViaRunner());
    EXPECT_TRUE(c->IsViaRunner());
    EXPECT_TRUE(d->IsViaRunner());
    EXPECT_EQ(Decode(c, 64), Decode(a, 64));
    // A setting reaches the newest live decoder, here the one in the runner.
    EXPECT_EQ(manager->FindForFile(L".td1")->ApplyConfig(L"Test", L"Reload", 1, 0.0, L""), 3);
    for (IGixDecoderWrapper* wrapper : {a, b, c, d})
        wrapper->Release();
}

TEST_F(RunnerDecoders, ThirtyTwoBitPluginsFailAtOnce) {
    // Starting an x86 program fails here; the load must say no quickly and
    // leave nothing behind.
    Add(L"x86\\Plugins\\old.gix", "exts=.td8\nframes=100");
    Load();
    const DWORD handles = CountOpenHandles();
    const ULONGLONG start = GetTickCount64();
    ZrDecGix* record = manager->FindByPath(L"..\\x86\\Plugins\\old.gix");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetBits(), 32u);
    EXPECT_EQ(record->CreateWrapper(), nullptr);
    EXPECT_FALSE(ZrFindGixRuntime(nullptr, 0, false));
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(manager->FindForFile(L".td8"), nullptr);
    EXPECT_LE(CountOpenHandles(), handles + 1);
}

TEST_F(RunnerDecoders, AKilledRunnerFailsThePendingWorkAtOnce) {
    Add(L"x64\\Plugins\\remote.gix", "exts=.tdr\nframes=600000");
    Load();
    manager->FindForFile(L".tdr")->AlwaysViaExe = 1;
    IGixDecoderWrapper* wrapper = OpenSong(L".tdr");
    ASSERT_NE(wrapper, nullptr);
    const DWORD runner = RunnerId(wrapper);
    const GixSoundInfo* info = nullptr;
    ASSERT_EQ(wrapper->GetDecoder()->Select(1, &info, nullptr, 0), 1u);
    // The first answer of the runner (a part of a unit or more), all of it,
    // then whole units, so that every render goes to the runner rather than
    // being served from the frames the client holds.
    const auto client = [](IGixDecoderWrapper* of) {
        return static_cast<ZrRemoteDecoderClient*>(of->GetDecoder());
    };
    const uint32_t unit = client(wrapper)->UnitFrames();
    ASSERT_GT(unit, 0u);
    std::vector<float> buffer(static_cast<size_t>(unit) * 2);
    const auto takeFirstAnswer = [&] {
        ASSERT_EQ(wrapper->GetDecoder()->Render(buffer.data(), ZrDecoderFirstPartFrames),
                  uint32_t{ZrDecoderFirstPartFrames});
        const uint32_t held = client(wrapper)->FramesHeld();
        if (held) {
            ASSERT_EQ(wrapper->GetDecoder()->Render(buffer.data(), held), held);
        }
        ASSERT_EQ(client(wrapper)->FramesHeld(), 0u);
    };
    takeFirstAnswer();
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, runner);
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(wrapper->GetDecoder()->Render(buffer.data(), unit), 0u);
    EXPECT_EQ(wrapper->GetDecoder()->Seek(10, 0), 0u);
    EXPECT_LT(GetTickCount64() - start, 1000u);
    wrapper->Release();
    // The dead connection is not handed out again: the next song has a new runner.
    IGixDecoderWrapper* next = OpenSong(L".tdr");
    ASSERT_NE(next, nullptr);
    EXPECT_NE(RunnerId(next), runner);
    EXPECT_EQ(Decode(next, 8192).size(), 600000u * 8);
    next->Release();

    // A runner that dies inside the render command itself.
    ZrShutdownRemotePool();
    SetEnvironmentVariableW(L"ORVAN_TEST_RUNNER_FAULT", L"crash:5");
    wrapper = OpenSong(L".tdr");
    ASSERT_NE(wrapper, nullptr);
    ASSERT_EQ(wrapper->GetDecoder()->Select(1, &info, nullptr, 0), 1u);
    takeFirstAnswer();
    const ULONGLONG crashed = GetTickCount64();
    EXPECT_EQ(wrapper->GetDecoder()->Render(buffer.data(), unit), 0u);
    EXPECT_LT(GetTickCount64() - crashed, 1000u);
    wrapper->Release();
}

// A settings change reaches the next frames the player asks for, through the
// runner as in process: the unit the runner rendered ahead with the old
// settings, and the rest of a unit the player's client holds, are rendered
// again from the same frame, none lost; a song that cannot seek keeps them.
// The test decoder's second channel says whether its settings were updated
// (0.25) or not (0.5); its first counts the frames.
TEST_F(RunnerDecoders, ASettingsUpdateIsHeardInTheNextUnitWithNoFrameLost) {
    struct Case {
        const char* what;
        int viaRunner;
        const char* recipe;
        float secondAfter;  // the second channel of the unit after the update
    };
    const Case cases[] = {
        {"in process", 0, "block=1000\nseek=1", 0.25f},
        {"through the runner", 1, "block=1000\nseek=1", 0.25f},
        {"through the runner, a song that cannot seek", 1, "block=1000\nseek=0", 0.5f},
        {"through the runner, the rest of a unit held", 1, "seek=1", 0.25f},
        {"through the runner, the rest of a unit held, a song that cannot seek", 1, "seek=0", 0.5f},
    };
    constexpr uint32_t Unit = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delete manager;
        ZrShutdownRemotePool();
        Add(L"x64\\Plugins\\remote.gix",
            std::string("exts=.tdr\nframes=10000\nchannels=2\nupdatemark=1\n") + c.recipe);
        Load();
        manager->FindForFile(L".tdr")->AlwaysViaExe = c.viaRunner;
        IGixDecoderWrapper* wrapper = OpenSong(L".tdr");
        ASSERT_NE(wrapper, nullptr);
        ASSERT_EQ(wrapper->IsViaRunner(), c.viaRunner == 1);
        IGixDecoder* decoder = wrapper->GetDecoder();
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(decoder->Select(1, &info, nullptr, 0), 1u);
        std::vector<float> buffer(Unit * 2);
        ASSERT_EQ(decoder->Render(buffer.data(), Unit), Unit);
        EXPECT_EQ(buffer[1], 0.5f);
        decoder->UpdateConfig(nullptr);
        ASSERT_EQ(decoder->Render(buffer.data(), Unit), Unit);
        for (uint32_t f = 0; f < Unit; f += 250) {
            EXPECT_EQ(buffer[f * 2], float(Unit + f) / 1048576.0f) << "frame " << Unit + f;
            EXPECT_EQ(buffer[f * 2 + 1], c.secondAfter) << "frame " << Unit + f;
        }
        wrapper->Release();
    }
}

// After a select, and after a seek, the runner renders the first part of a
// unit before the player asks for it, so that the first render is answered
// from those frames: the plug-in renders nothing more for it. A seek to the
// first frame right after a select keeps them (the plug-in is there already:
// it is not asked to seek); a seek elsewhere is answered from the frame asked
// for, as is a seek after the select of a song played before. The test
// decoder logs the calls the runner makes; every frame of the song comes,
// none lost.
TEST_F(RunnerDecoders, TheFirstRenderAfterASelectOrSeekComesFromFramesRenderedAhead) {
    struct Case {
        const char* what;
        int64_t seekTo;     // -1: no seek after the select
        const char* seeks;  // the seeks the plug-in is asked for, each followed by ';'
    };
    const Case cases[] = {
        {"a select", -1, ""},
        {"a select, then a seek to the first frame", 0, ""},
        {"a select, then a seek to another frame", 5000, "5000;"},
    };
    constexpr uint64_t Frames = 100000;
    const std::wstring log = folders.root() + L"calls.log";
    Add(L"x64\\Plugins\\remote.gix", "exts=.tdr\nframes=100000\nseek=1\nselectkeeps=1\ncalllog=" +
                                         std::string(log.begin(), log.end()));
    Load();
    manager->FindForFile(L".tdr")->AlwaysViaExe = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IGixDecoderWrapper* wrapper = OpenSong(L".tdr");
        ASSERT_NE(wrapper, nullptr);
        ASSERT_TRUE(wrapper->IsViaRunner());
        IGixDecoder* decoder = wrapper->GetDecoder();
        DeleteFileW(log.c_str());
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(decoder->Select(1, &info, nullptr, 0), 1u);
        const uint64_t start = c.seekTo < 0 ? 0 : static_cast<uint64_t>(c.seekTo);
        if (c.seekTo >= 0) {
            EXPECT_EQ(decoder->Seek(start, 0), start);
        }
        // The last piece of the first part, which the runner renders on its own.
        const std::string lastPiece =
            "render " +
            std::to_string(start + ZrDecoderFirstPartFrames - ZrDecoderAheadPieceFrames) + " ";
        for (int wait = 0; wait < 200 && ReadBytes(log).find(lastPiece) == std::string::npos;
             ++wait)
            Sleep(25);
        const size_t rendered = ReadLines(log).size();
        EXPECT_NE(ReadBytes(log).find(lastPiece), std::string::npos)
            << "no first part rendered ahead";

        std::vector<float> buffer(static_cast<size_t>(8192) * 2);
        ASSERT_EQ(decoder->Render(buffer.data(), 8192), 8192u);
        // What the plug-in did since: at most the next unit, rendered ahead
        // after the answer.
        const std::vector<std::string> lines = ReadLines(log);
        for (size_t i = rendered; i < lines.size(); ++i) {
            unsigned long long from = 0;
            if (sscanf(lines[i].c_str(), "render %llu", &from) != 1) {
                ADD_FAILURE() << lines[i];
                continue;
            }
            EXPECT_GE(from, start + ZrDecoderFirstPartFrames) << lines[i];
        }
        std::string seeks;
        for (const std::string& line : lines) {
            if (line.rfind("seek ", 0) == 0)
                seeks += line.substr(5) + ";";
        }
        EXPECT_EQ(seeks, c.seeks);

        uint64_t frame = start;
        for (uint32_t got = 8192;; got = decoder->Render(buffer.data(), 8192)) {
            uint32_t f = 0;
            while (f < got && buffer[static_cast<size_t>(f) * 2] == float(frame + f) / 1048576.0f)
                ++f;
            ASSERT_EQ(f, got) << "frame " << frame + f;
            frame += got;
            if (got < 8192)
                break;
        }
        EXPECT_EQ(frame, Frames);

        // Played again: a select leaves the plug-in at the song's end, and
        // the seek to the first frame goes to it.
        ASSERT_EQ(decoder->Select(1, &info, nullptr, 0), 1u);
        EXPECT_EQ(decoder->Seek(0, 0), 0u);
        frame = 0;
        for (uint32_t got = 8192; got == 8192; frame += got) {
            got = decoder->Render(buffer.data(), 8192);
            ASSERT_TRUE(got == 0 || buffer[0] == float(frame) / 1048576.0f) << "frame " << frame;
        }
        EXPECT_EQ(frame, Frames);
        wrapper->Release();
    }
}

// A select through the runner writes the song's tags into the player's tag
// store when it gives one, and runs without one when it gives none: every
// song of a file read back to back, as the play list reads them, also from a
// plug-in that keeps the store it was given.
TEST_F(RunnerDecoders, EverySelectThroughTheRunnerFillsTheTagStoreGiven) {
    struct Case {
        const wchar_t* ext;
        const char* recipe;
    };
    const Case cases[] = {
        {L".tdr", "exts=.tdr\nframes=1000\nsongs=3"},
        {L".tdk", "exts=.tdk\nframes=1000\nsongs=3\nkeepstore=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        Add(std::wstring(L"x64\\Plugins\\remote") + c.ext + L".gix", c.recipe);
    }
    Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        manager->FindForFile(c.ext)->AlwaysViaExe = 1;
        IGixDecoderWrapper* wrapper = OpenSong(c.ext);
        ASSERT_NE(wrapper, nullptr);
        ASSERT_TRUE(wrapper->IsViaRunner());
        IGixDecoder* decoder = wrapper->GetDecoder();
        const GixSoundInfo* info = nullptr;
        EXPECT_EQ(decoder->Select(1, &info, nullptr, GixTagOthers), 1u);
        RecordingTags* stores[3];
        for (uint32_t song = 1; song <= 3; ++song) {
            stores[song - 1] = new RecordingTags;
            EXPECT_EQ(decoder->Select(song, &info, stores[song - 1], GixTagOthers), song);
        }
        EXPECT_EQ(decoder->Select(2, &info, nullptr, GixTagOthers), 2u);
        // Each store holds its own song's title, and only that: a store is
        // not written once its select has returned.
        for (uint32_t song = 1; song <= 3; ++song) {
            RecordingTags* tags = stores[song - 1];
            EXPECT_EQ(tags->values.size(), 1u) << "song " << song;
            if (!tags->values.empty()) {
                EXPECT_EQ(tags->values[0].first, L"Title");
                EXPECT_EQ(tags->values[0].second, L"Song " + std::to_wstring(song));
            }
            tags->Release();
        }
        wrapper->Release();
    }
}

// The box recorder: answers No on its first showing and Yes on the second.
std::atomic<int> boxesShown{0};
int AnswerNoThenYes(const wchar_t*, const wchar_t*, UINT) {
    return ++boxesShown == 1 ? IDNO : IDYES;
}
// Stays up until its thread is told to quit, as a message box would.
int StayUntilQuit(const wchar_t*, const wchar_t*, UINT) {
    ++boxesShown;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    }
    return -1;
}

TEST_F(RunnerDecoders, AHungRunnerRaisesTheBoxWhoseAnswersDoWhatTheySay) {
    Add(L"x64\\Plugins\\remote.gix", "exts=.tdr\nframes=600000");
    Load();
    manager->FindForFile(L".tdr")->AlwaysViaExe = 1;
    ZrNotAnsweringBoxProc saved = ZrNotAnsweringBoxSeam;
    // Commands: load 1, open 2, select 3, render 4.
    SetEnvironmentVariableW(L"ORVAN_TEST_RUNNER_FAULT", L"hang:4");

    ZrNotAnsweringBoxSeam = &AnswerNoThenYes;
    boxesShown = 0;
    IGixDecoderWrapper* wrapper = OpenSong(L".tdr");
    ASSERT_NE(wrapper, nullptr);
    const GixSoundInfo* info = nullptr;
    ASSERT_EQ(wrapper->GetDecoder()->Select(1, &info, nullptr, 0), 1u);
    std::vector<float> buffer(64 * 2);
    // No: the wait goes on and the box comes back; Yes: the runner is ended.
    EXPECT_EQ(wrapper->GetDecoder()->Render(buffer.data(), 64), 0u);
    EXPECT_EQ(boxesShown.load(), 2);
    wrapper->Release();

    // A box that is up when the runner ends closes by itself.
    ZrShutdownRemotePool();
    ZrNotAnsweringBoxSeam = &StayUntilQuit;
    boxesShown = 0;
    wrapper = OpenSong(L".tdr");
    ASSERT_NE(wrapper, nullptr);
    ASSERT_EQ(wrapper->GetDecoder()->Select(1, &info, nullptr, 0), 1u);
    const DWORD runner = RunnerId(wrapper);
    std::thread killer([runner] {
        while (boxesShown.load() == 0)
            Sleep(10);
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, runner);
        TerminateProcess(process, 9);
        CloseHandle(process);
    });
    EXPECT_EQ(wrapper->GetDecoder()->Render(buffer.data(), 64), 0u);
    killer.join();
    EXPECT_EQ(boxesShown.load(), 1);
    wrapper->Release();
    ZrNotAnsweringBoxSeam = saved;
}

int AnswerNo(const wchar_t*, const wchar_t*, UINT) {
    ++boxesShown;
    return IDNO;
}

// Whether process shows a dialog box (a message box among them).
bool ShowsBox(DWORD process) {
    struct Search {
        DWORD process;
        bool found;
    } search = {process, false};
    EnumWindows(
        [](HWND window, LPARAM lParam) -> BOOL {
            Search* search = reinterpret_cast<Search*>(lParam);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (owner == search->process && IsWindowVisible(window) && !wcscmp(name, L"#32770"))
                search->found = true;
            return !search->found;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A file the player serves that answers its first read only after the
// runner's call has waited two time-outs and more, looking meanwhile for a
// box of the runner's.
class LateServedFile : public ZrGixMemoryFile {
public:
    LateServedFile(DWORD runner)
        : ZrGixMemoryFile(bytes, sizeof(bytes), L"song.tdr"), runner(runner) {}
    uint32_t GIX_CALL Read(void* buffer, uint32_t size) override {
        if (!waited) {
            waited = true;
            const ULONGLONG until = GetTickCount64() + 2 * ZrRemoteCallTimeout() + 1000;
            while (GetTickCount64() < until && !runnerBox) {
                runnerBox = ShowsBox(runner);
                Sleep(50);
            }
        }
        return ZrGixMemoryFile::Read(buffer, size);
    }
    std::atomic<bool> runnerBox{false};

private:
    static inline const char bytes[4] = {};
    DWORD runner;
    std::atomic<bool> waited{false};
};

// The runner may not end the player, so when a call of the runner's to the
// player (here a read of the song file the player serves) is not answered it
// shows no box: its Yes could do nothing. The player's own box about the
// runner still comes (answered No here); the call ends when the read does.
TEST_F(RunnerDecoders, AFileThePlayerServesLateRaisesNoBoxInTheRunner) {
    Add(L"x64\\Plugins\\remote.gix", "exts=.tdr\nwav=1");
    const std::wstring path = folders.root() + L"x64\\Plugins\\remote.gix";
    ZrNotAnsweringBoxProc saved = ZrNotAnsweringBoxSeam;
    ZrNotAnsweringBoxSeam = &AnswerNo;
    boxesShown = 0;
    ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
    ASSERT_TRUE(client->Load(nullptr, path.c_str(), L"", 64, nullptr));
    LateServedFile* file = new LateServedFile(client->ServingProcessId());
    // The four bytes are no WAV file: the open fails once the read is answered.
    EXPECT_EQ(client->Open(nullptr, file, nullptr), 0u);
    EXPECT_FALSE(file->runnerBox.load()) << "the runner showed its not-answering box";
    EXPECT_GE(boxesShown.load(), 1) << "the player's box about the runner";
    file->Release();
    client->Release();
    ZrNotAnsweringBoxSeam = saved;
}

int AnswerYes(const wchar_t*, const wchar_t*, UINT) {
    ++boxesShown;
    return IDYES;
}

// When the player's window got its message, 0 before.
std::atomic<ULONGLONG> messageArrived{0};
LRESULT CALLBACK NoteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
        messageArrived = GetTickCount64();
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(RunnerDecoders, ASettingsChangeKeepsThePlayersWindowsAliveAndEndsWhenTheRunnerHangs) {
    struct Case {
        const char* what;
        const char* recipe;
        int32_t result;
        int boxes;
    };
    // The test decoder's ApplyConfig answers 1 after applyms, as a settings
    // window would; the call time-out here is 2000 ms, the box says Yes. A
    // runner that shows a window answering its messages is waited for
    // without the box; one that shows nothing is taken for hung.
    const Case cases[] = {{"a settings window closed after 700 ms", "applyms=700", 1, 0},
                          {"a settings window shown and kept open past the time-out",
                           "applyms=4500\napplywindow=1", 1, 0},
                          {"a runner that stays silent", "applyms=60000", 0, 1}};
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &NoteMessage;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"RunnerSettingsTestWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ZrNotAnsweringBoxProc saved = ZrNotAnsweringBoxSeam;
    ZrNotAnsweringBoxSeam = &AnswerYes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZrShutdownRemotePool();
        Add(L"x64\\Plugins\\remote.gix", std::string("exts=.tdr\n") + c.recipe);
        const std::wstring path = folders.root() + L"x64\\Plugins\\remote.gix";
        ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
        ASSERT_TRUE(client->Load(nullptr, path.c_str(), L"", 64, nullptr));
        boxesShown = 0;
        messageArrived = 0;
        PostMessageW(window, WM_APP, 0, 0);
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(client->ApplyConfig(L"Test", L"Key", 1, 0.0, L""), c.result);
        EXPECT_LT(GetTickCount64() - start, 10000u);
        EXPECT_NE(messageArrived.load(), 0u) << "the player's window got nothing while it waited";
        EXPECT_EQ(boxesShown.load(), c.boxes);
        client->Release();
    }
    ZrNotAnsweringBoxSeam = saved;
    DestroyWindow(window);
    ZrShutdownRemotePool();
}

// A client serves its file and folder once: a second call, also after a
// first one that served a folder without a file, serves nothing more, and
// what was served goes with the client.
TEST_F(RunnerDecoders, FileAndFolderAreServedOncePerClient) {
    Add(L"x64\\Plugins\\remote.gix", "exts=.tdr");
    const std::wstring path = folders.root() + L"x64\\Plugins\\remote.gix";
    auto serveTwice = [&](bool withFile) {
        ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
        ASSERT_TRUE(client->Load(nullptr, path.c_str(), L"", 64, nullptr));
        IGixFile* file =
            withFile ? new ZrGixMemoryFile(bytes, sizeof(bytes), L"song.tdr") : nullptr;
        TestFolder* folder = new TestFolder(L"album", {{L"a.bin", "first"}});
        EXPECT_TRUE(client->ServeFileAndFolder(file, folder));
        EXPECT_TRUE(client->ServeFileAndFolder(file, folder));
        folder->Release();
        if (file)
            file->Release();
        client->Release();
        ZrShutdownRemotePool();
    };
    serveTwice(true);  // warm-up: lazily made process-wide objects are not counted
    const ProcessCounts before = CountProcessObjects();
    for (bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "a file and a folder" : "a folder alone");
        serveTwice(withFile);
        ProcessCounts after = CountProcessObjects();
        for (int wait = 0; wait < 100 && (after.handles > before.handles ||
                                          after.mappedViews > before.mappedViews);
             ++wait) {
            Sleep(50);
            after = CountProcessObjects();
        }
        EXPECT_LE(after.handles, before.handles);
        EXPECT_LE(after.mappedViews, before.mappedViews);
    }
}

// The runner's module record is as long as its texts: one whose four texts
// are all empty (52 bytes, shorter than any record the plug-in cache keeps)
// is taken over as it is, so that such a plug-in loads as it does in process.
TEST_F(RunnerDecoders, AModuleRecordOfAnyTextsComesBackThroughTheRunner) {
    struct Case {
        const wchar_t* library;
        const char* recipe;
        uint32_t size;
        const wchar_t* description;
        const wchar_t* extensions;
    };
    const Case cases[] = {
        {L"named.gix", "exts=.tdr", 52 + 2 * (12 + 15 + 4), L"Test decoder", L".tdr"},
        {L"blank.gix", "exts=\nblank=1", 52, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        const std::wstring relative = std::wstring(L"x64\\Plugins\\") + c.library;
        Add(relative, c.recipe);
        ZrShutdownRemotePool();
        ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
        ZrGixModuleInfo info;
        EXPECT_TRUE(client->Load(&info, (folders.root() + relative).c_str(), L"", 64, nullptr));
        client->Release();
        EXPECT_EQ(info.Size(), c.size);
        EXPECT_STREQ(info.Description(), c.description);
        EXPECT_STREQ(info.ExtensionList(), c.extensions);
        EXPECT_EQ(info.InterfaceVersion(), 200u);
    }
}

TEST_F(RunnerDecoders, GarbageFromTheRunnerIsRefusedWithoutHarm) {
    Add(L"x64\\Plugins\\remote.gix", "exts=.tdr\nframes=100000\nchannels=2");
    Load();
    ZrDecGix* record = manager->FindForFile(L".tdr");
    record->AlwaysViaExe = 1;
    struct Case {
        const wchar_t* fault;
        const char* what;
    };
    // Commands: load 1, open 2, select 3, render 4 and later.
    const Case cases[] = {{L"garbage:2", "open"},
                          {L"garbage:3", "select"},
                          {L"garbage:4", "render"},
                          {L"garbage:6", "seek"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZrShutdownRemotePool();
        SetEnvironmentVariableW(L"ORVAN_TEST_RUNNER_FAULT", c.fault);
        ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
        ASSERT_TRUE(client->Load(nullptr, record->GetFullPath(), L"", 64, record));
        IGixFile* file = new ZrGixMemoryFile(bytes, sizeof(bytes), L"song.tdr");
        client->Open(nullptr, file, nullptr);
        file->Release();
        const GixSoundInfo* info = nullptr;
        const uint32_t selected = client->Select(1, &info, nullptr, 0);
        // A 16-frame buffer with a guard behind it: nothing may land there.
        std::vector<float> buffer(16 * 2 + 64, -7.0f);
        for (int i = 0; i < 3 && selected; ++i) {
            const uint32_t got = client->Render(buffer.data(), 16);
            EXPECT_LE(got, 16u);
            client->Seek(0, 0);
        }
        for (size_t i = 32; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], -7.0f);
        if (selected && info) {
            EXPECT_NE(ZrDecoderFrameBytes(info->sampleFormat, info->channels), 0u);
        }
        client->Release();
    }
    // A broken module record is refused as a whole.
    ZrShutdownRemotePool();
    SetEnvironmentVariableW(L"ORVAN_TEST_RUNNER_FAULT", L"garbage:2");
    ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
    ZrGixModuleInfo info;
    EXPECT_FALSE(client->Load(&info, record->GetFullPath(), L"", 64, record));
    client->Release();
}

TEST_F(RunnerDecoders, ADecoderInTheRunnerOpensAnotherPluginsFileThroughTheHost) {
    LoadRunnerTree({{L"outer.gix", "exts=.tdo\nlimit=1\ndelegate=.tdi\n"},
                    {L"inner.gix", "exts=.tdi\nframes=300\n"}});
    IGixDecoderWrapper* wrapper = OpenSong(L".tdo");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_TRUE(wrapper->IsViaRunner());
    EXPECT_EQ(Decode(wrapper, 64).size(), 300u * 8);
    wrapper->Release();
    DropRunnerTree();
}

TEST_F(RunnerDecoders, AMidiSongOpenedThroughTheHostReachesPortAsPluginInTheRunnerAsInProcess) {
    LoadRunnerTree({{L"asker.gix", "exts=.tdo\ndelegate=.mid\ndelegatefile=1\n"},
                    {L"port.gix", "exts=.tdp\nrate=2000\nframes=100000\n"}});
    ZrMidiOutSettings ports;
    ports.SetPort(0, manager->FindForFile(L".tdp")->GetRelativePath());
    manager->SetMidiSettings(nullptr, &ports);
    // A format-0 file of one second: a note on at 0 and its note off 192
    // ticks (of 96 a quarter note at 120 beats a minute) on.
    const unsigned char smf[] = {'M', 'T', 'h',  'd',  0,    0,   0, 6,    0,    0,    0,    1,
                                 0,   96,  'M',  'T',  'r',  'k', 0, 0,    0,    13,   0x00, 0x90,
                                 60,  100, 0x81, 0x40, 0x80, 60,  0, 0x00, 0xFF, 0x2F, 0x00};
    ZrDecGix* record = manager->FindForFile(L".tdo");
    ASSERT_NE(record, nullptr);
    for (int viaRunner = 0; viaRunner < 2; ++viaRunner) {
        SCOPED_TRACE(viaRunner ? "runner" : "in process");
        record->AlwaysViaExe = viaRunner;
        IGixDecoderWrapper* wrapper = record->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        IGixFile* file = new ZrGixMemoryFile(smf, sizeof(smf), L"song.tdo");
        ASSERT_EQ(wrapper->Open(nullptr, file, nullptr), 1u);
        file->Release();
        EXPECT_EQ(wrapper->IsViaRunner(), viaRunner == 1);
        // Port A's plug-in plays the song's one second at its own rate.
        EXPECT_EQ(Decode(wrapper, 512).size(), 2000u * 8);
        wrapper->Release();
    }
    DropRunnerTree();
}

TEST_F(RunnerDecoders, AnOlderLibraryPlaysThroughTheRunnerWithTheHostsMultiSongList) {
    // ".kss" is multi-song only by the host's list, which the runner asks for.
    Add(L"x64\\Plugins\\older.gix", "exts=.kss/.thx\nsongs=5\nrate=8000",
        L"gix_test_hux_decoder.gix");
    Load();
    ZrDecGix* record = manager->FindForFile(L".kss");
    ASSERT_NE(record, nullptr);
    const std::wstring path = folders.root() + L"many.kss";
    WriteBytes(path, "song");
    IGixFile* file = new AnsiFile(path);
    GixOpenRequest request = {};
    request.size = sizeof(request);
    request.sampleRate = 8000;
    request.sampleFormat = GixSampleInt16;
    std::string samples[2];
    for (int viaRunner = 0; viaRunner < 2; ++viaRunner) {
        SCOPED_TRACE(viaRunner ? "runner" : "in process");
        record->AlwaysViaExe = viaRunner;
        IGixDecoderWrapper* counting = record->CreateWrapper();
        ASSERT_NE(counting, nullptr);
        EXPECT_EQ(counting->IsViaRunner(), viaRunner == 1);
        EXPECT_EQ(counting->Open(nullptr, file, nullptr), 5u);
        counting->Release();
        IGixDecoderWrapper* wrapper = record->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        ASSERT_EQ(wrapper->Open(&request, file, nullptr), 5u);
        wchar_t status[128];
        wrapper->GetStatusMappingName(status, sizeof(status));
        EXPECT_EQ(std::wstring(status).rfind(L"hux_status_filemapping_", 0), 0u);
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(wrapper->GetDecoder()->Select(3, &info, nullptr, 0), 3u);
        EXPECT_EQ(info->songCount, 5u);
        int16_t frames[2 * 100];
        ASSERT_EQ(wrapper->GetDecoder()->Render(frames, 100), 100u);
        samples[viaRunner].assign(reinterpret_cast<char*>(frames), sizeof(frames));
        wrapper->Release();
    }
    EXPECT_TRUE(samples[0] == samples[1]);
    file->Release();
}

TEST_F(RunnerDecoders, DecodersInSeveralThreadsLeaveNoHandlesOrViewsBehind) {
    Add(L"x64\\Plugins\\remote.gix", "exts=.tdr\nframes=30000");
    Add(L"x64\\Plugins\\local.gix", "exts=.tdl\nframes=30000");
    Load();
    manager->FindForFile(L".tdr")->AlwaysViaExe = 1;
    IGixDecoderWrapper* local = OpenSong(L".tdl");
    ASSERT_NE(local, nullptr);
    const std::string expected = Decode(local, 8192);
    local->Release();
    // Warm-up, so that lazily made process-wide objects are not counted.
    IGixDecoderWrapper* warm = OpenSong(L".tdr");
    ASSERT_NE(warm, nullptr);
    Decode(warm, 8192);
    warm->Release();
    ZrShutdownRemotePool();
    const ProcessCounts before = CountProcessObjects();

    // Brief here; bench/ runs the same for 30 seconds.
    std::atomic<int> decoders{0};
    std::vector<std::thread> threads;
    std::vector<IGixDecoderWrapper*> opened(12);
    // What went wrong with each decoder, empty when it decoded every sample.
    std::vector<std::string> failures(12);
    // The runners, to see that none outlives the pool.
    std::vector<HANDLE> runners;
    for (int i = 0; i < 12; ++i) {
        opened[i] = OpenSong(L".tdr");  // made on this thread, as the player does
        if (opened[i])
            runners.push_back(OpenProcess(SYNCHRONIZE, FALSE, RunnerId(opened[i])));
    }
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < 12; i += 4) {
                if (!opened[i]) {
                    failures[i] = "not opened";
                } else {
                    const std::string got = Decode(opened[i], 4096);
                    if (got != expected)
                        failures[i] = std::to_string(got.size()) + " bytes: " + got.substr(0, 16);
                }
                ++decoders;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (IGixDecoderWrapper* wrapper : opened) {
        if (wrapper)
            wrapper->Release();
    }
    EXPECT_EQ(decoders.load(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(failures[i], "") << "decoder " << i;
    ZrShutdownRemotePool();
    for (HANDLE runner : runners) {
        ASSERT_NE(runner, nullptr);
        EXPECT_EQ(WaitForSingleObject(runner, 0), WAIT_OBJECT_0) << "a runner outlived the pool";
        CloseHandle(runner);
    }
    // The runners and the objects served to them have ended with the pool;
    // what is still open after five seconds is a leak.
    ProcessCounts after = CountProcessObjects();
    for (int wait = 0;
         wait < 100 && (after.handles > before.handles || after.mappedViews > before.mappedViews);
         ++wait) {
        Sleep(50);
        after = CountProcessObjects();
    }
    EXPECT_LE(after.handles, before.handles);
    EXPECT_LE(after.mappedViews, before.mappedViews);
}

}  // namespace

::testing::Environment* const runnerStartUp =
    ::testing::AddGlobalTestEnvironment(new RunnerStartUp);
