// A player plug-in (the test player) in the runner, driven through its
// client: every player operation crosses, values and signs intact.
#include <gtest/gtest.h>

#include <string>

#include "gix/files/memory_file.h"
#include "gix/host/player_manager.h"
#include "gix/host/player_record.h"
#include "gix/remote/remote_player_client.h"
#include "gix/remote/remote_pool.h"
#include "tests/gix/host/recording_tags.h"
#include "tests/gix/runner/runner_test_support.h"

namespace {

TEST(RunnerPlayer, EveryOperationCrossesWithItsValues) {
    HostFolders folders;
    const std::wstring plugin = folders.program() + L"Plugins\\player.gix";
    ZrCreateFolders((folders.program() + L"Plugins").c_str(), true);
    ASSERT_TRUE(
        CopyFileW((TestPluginsFolder() + L"\\gix_test_player.gix").c_str(), plugin.c_str(), FALSE));
    const std::wstring log = folders.root() + L"player.log";
    WriteBytes(plugin + L".recipe",
               "tick=100\nlength=60000\nlog=" + std::string(log.begin(), log.end()) + "\n");
    ZrShutdownRemotePool();
    ZrRemotePlayerClient* client = ZrRemotePlayerClient::Create();
    ZrGixModuleInfo info;
    ASSERT_TRUE(client->Load(&info, plugin.c_str(), 64, nullptr));
    EXPECT_EQ(info.InterfaceVersion(), 3u);
    EXPECT_EQ(info.Bits(), 64u);
    EXPECT_STREQ(info.ExtensionList(), L".tply");

    static const char bytes[4] = {};
    IGixFile* file = new ZrGixMemoryFile(bytes, sizeof(bytes), L"song.tply");
    EXPECT_EQ(client->Open(nullptr, file, nullptr), 1u);
    file->Release();
    const GixSoundInfo* sound = nullptr;
    ASSERT_EQ(client->Select(1, &sound, nullptr, 0), 1u);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(client->Select(1, nullptr, nullptr, 0), 1u);  // nothing handed out

    EXPECT_NE(client->Play(500, 1), 0u);
    EXPECT_EQ(client->GetState(), 1u);
    EXPECT_EQ(client->GetPosition(), 600u);
    EXPECT_NE(client->Pause(), 0u);
    EXPECT_EQ(client->GetState(), 2u);
    client->Resume();
    EXPECT_EQ(client->SetSpeed(150), 1u);
    EXPECT_EQ(client->SetVolume(80), 1u);
    EXPECT_EQ(client->SetLoop(1), 1u);
    EXPECT_EQ(client->ShowWindow(0), 1u);
    // A negative top or height travels in its own half without disturbing its neighbour.
    client->SetWindowRect(-5, -7, 320, -240);
    client->SetWindowRect(12, 34, 320, 240);
    int32_t left = 0, top = 0, width = 0, height = 0;
    // The fourth value is also the answer.
    const uint32_t answer = client->GetWindowRect(&left, &top, &width, &height);
    EXPECT_EQ(answer, static_cast<uint32_t>(height));
    EXPECT_EQ(left, 12);
    EXPECT_EQ(top, 34);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    EXPECT_EQ(client->Stop(), 1u);
    const std::string calls = ReadBytes(log);
    EXPECT_NE(calls.find("SetWindowRect -5 -7 320 -240"), std::string::npos) << calls;
    EXPECT_NE(calls.find("SetWindowRect 12 34 320 240"), std::string::npos) << calls;
    client->Release();
    ZrShutdownRemotePool();
}

// The folder the runner copy of this test lies in ("..\\x64\\" beside the
// test's own folder), which the player kind's plug-in paths start from.
std::wstring RunnerFolder() {
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring base(exe);
    return base.substr(0, base.rfind(L'\\') + 1) + L"..\\x64\\";
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    return length && length < MAX_PATH ? std::wstring(full) : std::wstring();
}

TEST(RunnerPlayer, ThePluginPathStartsAtTheRunnersFolder) {
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(ZrPlayerPathForRunner(L"..\\x86\\Player\\p\\p.gix", 32, path, sizeof(path)));
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder(exe);
    folder = folder.substr(0, folder.rfind(L'\\') + 1);
    EXPECT_EQ(FullPath(path), FullPath(folder + L"..\\x86\\Player\\p\\p.gix"));
    // A path that would not fit is refused, never cut to name another file.
    const std::wstring deep = L"..\\x64\\Player\\" + std::wstring(250, L'd') + L"\\p.gix";
    EXPECT_FALSE(ZrPlayerPathForRunner(deep.c_str(), 64, path, sizeof(path)));
    EXPECT_EQ(path[0], 0);
}

TEST(RunnerPlayer, TheWrapperPlaysThroughTheRunnerAndReadsTagsThere) {
    HostFolders folders;
    const std::wstring base = RunnerFolder();
    const std::wstring plugins = base + L"Player";
    ZrCreateFolders(plugins.c_str(), true);
    const std::wstring source = TestPluginsFolder() + L"\\gix_test_player.gix";
    ASSERT_TRUE(CopyFileW(source.c_str(), (plugins + L"\\plays.gix").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(source.c_str(), (plugins + L"\\fails.gix").c_str(), FALSE));
    WriteBytes(plugins + L"\\plays.gix.recipe",
               "exts=.tpr\nlimit=1\ntick=100\nsongs=3\nkeepstore=1\n");
    WriteBytes(plugins + L"\\fails.gix.recipe", "exts=.tpf\nopenfail=1\n");
    ZrShutdownRemotePool();
    {
        ZrPlyGixManager manager(base.c_str());
        manager.Load(nullptr, nullptr, nullptr);
        static const char bytes[4] = {};

        // Instance limit 1: every player goes to the runner.
        ZrPlyGix* record = manager.FindForFile(L".tpr");
        ASSERT_NE(record, nullptr);
        IGixPlayerWrapper* wrapper = record->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        EXPECT_TRUE(wrapper->IsViaRunner());
        EXPECT_EQ(wrapper->GetPlayer(), nullptr);
        IGixFile* file = new ZrGixMemoryFile(bytes, sizeof(bytes), L"song.tpr");
        EXPECT_EQ(wrapper->Open(nullptr, file, nullptr), 3u);
        EXPECT_EQ(record->GetLiveWrapperCount(), 1);
        IGixPlayer* player = wrapper->GetPlayer();
        ASSERT_NE(player, nullptr);
        const GixSoundInfo* info = nullptr;
        // Each song selected with a store of its own gets its own title in
        // it, also from a plug-in that keeps the store it was given.
        for (uint32_t song = 1; song <= 3; ++song) {
            RecordingTags* tags = new RecordingTags;
            EXPECT_EQ(player->Select(song, &info, tags, GixTagOthers), song);
            ASSERT_EQ(tags->values.size(), 1u) << "song " << song;
            EXPECT_EQ(tags->values[0].second, L"Song " + std::to_wstring(song));
            tags->Release();
        }
        EXPECT_EQ(player->Select(1, &info, nullptr, 0), 1u);
        EXPECT_NE(player->Play(0, 0), 0u);
        EXPECT_EQ(player->GetState(), 1u);
        EXPECT_EQ(player->GetPosition(), 100u);
        EXPECT_EQ(player->Stop(), 1u);
        wrapper->Release();
        EXPECT_EQ(record->GetLiveWrapperCount(), 0);

        // Tags are read by the plug-in in the runner into the player's store.
        RecordingTags* tags = new RecordingTags;
        EXPECT_EQ(record->ReadTags(file, nullptr, tags, 0xFFFFFFFFu), 1u);
        EXPECT_FALSE(tags->values.empty());
        tags->Release();
        file->Release();

        // A failed open leaves the wrapper unconnected and out of the live list.
        ZrPlyGix* failing = manager.FindForFile(L".tpf");
        ASSERT_NE(failing, nullptr);
        failing->AlwaysViaExe = 1;
        wrapper = failing->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        EXPECT_TRUE(wrapper->IsViaRunner());
        file = new ZrGixMemoryFile(bytes, sizeof(bytes), L"song.tpf");
        EXPECT_EQ(wrapper->Open(nullptr, file, nullptr), 0u);
        file->Release();
        EXPECT_EQ(wrapper->GetPlayer(), nullptr);
        EXPECT_EQ(failing->GetLiveWrapperCount(), 0);
        wrapper->Release();
    }
    ZrShutdownRemotePool();
    ZrDeleteFolderTree(plugins.c_str(), true);
}

}  // namespace
