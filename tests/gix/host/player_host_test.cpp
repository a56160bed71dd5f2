// The player kind over copies of the test player with recipes of their own:
// loading and the extension index, the wrapper and a player that plays by
// its clock, its video window, tag reading and instance limits.
#include "gix/host/player_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/zr_path.h"
#include "gix/host/config_store.h"
#include "gix/files/memory_file.h"
#include "gix/host/tag_info_base.h"
#include "tests/gix/host/host_test_support.h"

namespace {

// Copies of the test player all write into one log, which shows from outside the host which calls
// reached a library. Add has to run before the manager's Load, which is what finds the copies.
class PlayerTree : public ::testing::Test {
protected:
    // Copies the test player to Player\<relative> with the recipe lines and
    // the shared log.
    void Add(const std::wstring& relative, const std::string& recipe) {
        const char* folder = std::getenv("ORVAN_TEST_PLUGINS");
        const std::wstring source =
            std::wstring(folder, folder + strlen(folder)) + L"\\gix_test_player.gix";
        const std::wstring target = folders.root() + L"x64\\Player\\" + relative;
        // The target may lie in a subfolder, as a\a.gix does, so the part before the last
        // backslash is created first; the copy would fail without it.
        ZrCreateFolders(target.substr(0, target.rfind(L'\\')).c_str(), true);
        ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        const std::wstring log = LogPath();
        // The recipe lies beside its library under the full name, a.gix.recipe for a.gix. The
        // newline before log= lets callers leave their last recipe line open.
        WriteBytes(target + L".recipe",
                   recipe + "\nlog=" + std::string(log.begin(), log.end()) + "\n");
    }
    std::wstring LogPath() const { return folders.root() + L"player.log"; }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        const std::string text = ReadBytes(LogPath());
        // Without a last newline find gives npos, substr stops at the end of the text and the loop
        // ends. "a\nb\n" gives two lines, with no empty one after the final newline.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    int Count(const std::string& start) const {
        int count = 0;
        for (const std::string& line : LogLines())
            count += line.compare(0, start.size(), start) == 0 ? 1 : 0;
        return count;
    }

    HostFolders folders;
};

// The caller gets the one reference and has to release it. The content is the same for all names;
// the tests tell files apart by extension. The bytes are static, so they outlive the file object.
IGixFile* MemoryFile(const wchar_t* name) {
    static const char bytes[4] = {};
    return new ZrGixMemoryFile(bytes, sizeof(bytes), name);
}

// Only SetValue keeps something, as name=value in call order; the other methods answer without
// storing. Release gives the object up, so values has to be read before that.
class TagRecorder : public ZrGixTagInfo {
public:
    int32_t GIX_CALL ReadStandardTag(IGixFile*, IGixFolder*, uint32_t, uint32_t) override {
        return -1;
    }
    uint32_t GIX_CALL GetValue(const wchar_t*, wchar_t*, uint32_t) override { return 0; }
    uint32_t GIX_CALL SetOverwrite(uint32_t) override { return 0; }
    uint32_t GIX_CALL AddPicture(uint32_t, const wchar_t*, const wchar_t*, const wchar_t*, int32_t,
                                 int32_t, const void*, uint32_t) override {
        return 0;
    }
    uint32_t SetValue(const wchar_t* name, const wchar_t* value) override {
        if (name && value)
            values.push_back(std::wstring(name) + L"=" + value);
        return 1;
    }
    std::vector<std::wstring> values;
};

TEST_F(PlayerTree, PlayersLoadWithInterfaceThreeAndIndexWhatTheyPlay) {
    Add(L"a\\a.gix", "exts=.tpa/.tpm\nmulti=.tpm");
    Add(L"old.gix", "exts=.tpo\ninterface=2");
    ZrPlyGixManager manager;
    ASSERT_TRUE(manager.Load(nullptr, nullptr, nullptr));
    // The refused old.gix still has a record, which is why two are counted; the checks below find
    // it by path but not by its extension.
    ASSERT_EQ(manager.GetCount(), 2);
    // Asked in upper case although the recipe lists .tpa: the lookup ignores case.
    ZrPlyGix* a = manager.FindForFile(L".TPA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, manager.FindByPath(L"..\\x64\\Player\\a\\a.gix"));
    EXPECT_TRUE(manager.IsMultiSong(L".tpm"));
    EXPECT_FALSE(manager.IsMultiSong(L".tpa"));
    EXPECT_EQ(manager.FindForFile(L".tpo"), nullptr);  // version 2 is refused
    EXPECT_EQ(manager.FindByPath(L"..\\x64\\Player\\old.gix")->LoadSuccess, 0);
    EXPECT_EQ(manager.FindByPath(L"..\\x64\\Player\\old.gix")->CreateWrapper(), nullptr);
    wchar_t text[MAX_PATH];
    manager.GetFolder(text, sizeof(text), 64);
    EXPECT_EQ(std::wstring(text), folders.program() + L"..\\x64\\Player\\");
    manager.GetCacheFileName(text, sizeof(text), 64);
    EXPECT_STREQ(text, L"x64_cache_gix_player_{8EE4D82C-CC81-429C-AC88-5798A9E14106}.ini");
    EXPECT_STREQ(manager.KindName(), L"Player");

    // The index comes back from the cache without loading the library.
    const std::wstring cache = folders.settings() + L"player.ini";
    ASSERT_TRUE(manager.SaveCache(cache.c_str()));
    ZrPlyGixManager again;
    const int loads = Count("Load");
    again.Load(cache.c_str(), nullptr, nullptr);
    EXPECT_EQ(Count("Load"), loads);
    EXPECT_NE(again.FindForFile(L".tpm"), nullptr);
    EXPECT_TRUE(again.IsMultiSong(L".tpm"));
}

TEST_F(PlayerTree, AnOpenedPlayerPlaysByItsClockAndShowsAndMovesItsWindow) {
    Add(L"p.gix", "exts=.tpp\nlength=1000\ntick=100");
    ZrPlyGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    IGixPlayerWrapper* wrapper = manager.GetAt(0)->CreateWrapper();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetPlayer(), nullptr);
    GixOpenRequest request = {};
    request.size = sizeof(request);
    IGixFile* file = MemoryFile(L"song.tpp");
    ASSERT_EQ(wrapper->Open(&request, file, nullptr), 1u);
    EXPECT_EQ(wrapper->Open(&request, file, nullptr), 0u);  // one player per wrapper
    // The test drops its own reference while the player is still in use, so playing must not
    // depend on the caller keeping the file.
    file->Release();
    IGixPlayer* player = wrapper->GetPlayer();
    ASSERT_NE(player, nullptr);
    const GixSoundInfo* info = nullptr;
    ASSERT_EQ(player->Select(1, &info, nullptr, 0), 1u);
    EXPECT_EQ(info->length, 10000000u);  // 1000 ms in 100 ns

    // Each question for the position moves the clock 100 ms while playing.
    struct Step {
        const char* call;
        uint32_t argument;
        uint32_t position;
        uint32_t state;
    };
    // The rows run on one player and build on each other. A read adds 100 ms times the speed in
    // percent: Play at 100 reads 200, and after SetSpeed 200 the position 300 becomes 500. The
    // speed outlives the stop at the end, hence the second Play at 100 reads 300. With the loop
    // on, 900 plus 200 is 1100, which wraps at the length of 1000 to 100.
    const Step steps[] = {
        {"Play", 100, 200, GixPlayerPlaying},
        {"Pause", 0, 200, GixPlayerPaused},
        {"-", 0, 200, GixPlayerPaused},
        {"Resume", 0, 300, GixPlayerPlaying},
        {"SetSpeed", 200, 500, GixPlayerPlaying},
        {"-", 0, 700, GixPlayerPlaying},
        {"-", 0, 900, GixPlayerPlaying},
        {"-", 0, 1000, 0},  // the end: stopped at the length
        {"Play", 100, 300, GixPlayerPlaying},
        {"SetLoop", 1, 500, GixPlayerPlaying},
        {"-", 0, 700, GixPlayerPlaying},
        {"-", 0, 900, GixPlayerPlaying},
        {"-", 0, 100, GixPlayerPlaying},       // wrapped
        {"Play", 400, 600, GixPlayerPlaying},  // a seek while playing
        {"Stop", 0, 0, 0},
    };
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << ++number << " " << step.call);
        const std::string call = step.call;
        // A "-" matches no branch, so that row only asks for the position and lets the clock move.
        if (call == "Play")
            EXPECT_EQ(player->Play(step.argument, 1), 1u);
        else if (call == "Pause")
            EXPECT_EQ(player->Pause(), 1u);
        else if (call == "Resume")
            player->Resume();
        else if (call == "SetSpeed")
            player->SetSpeed(step.argument);
        else if (call == "SetLoop")
            player->SetLoop(step.argument);
        else if (call == "Stop")
            player->Stop();
        // The position has to be asked before the state: the read that reaches the length is what
        // stops the player, so in the eighth row the state would still be playing if asked first.
        EXPECT_EQ(player->GetPosition(), step.position);
        EXPECT_EQ(player->GetState(), step.state);
    }

    // The window has the file's name as its title. It exists, hidden, before ShowWindow is called,
    // and it is still there after Stop.
    HWND window = FindWindowW(L"ZrTestPlayerVideo", L"song.tpp");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    player->ShowWindow(1);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(player->SetWindowRect(40, 30, 200, 150), 1u);
    int32_t left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(player->GetWindowRect(&left, &top, &width, &height), 1u);
    EXPECT_EQ((std::vector<int32_t>{left, top, width, height}),
              (std::vector<int32_t>{40, 30, 200, 150}));
    player->ShowWindow(0);
    EXPECT_FALSE(IsWindowVisible(window));
    // This also ends the player and its window, so the player pointer must not be used below.
    wrapper->Release();
    EXPECT_EQ(FindWindowW(L"ZrTestPlayerVideo", L"song.tpp"), nullptr);
    EXPECT_EQ(manager.GetAt(0)->GetLiveCount(), 0);
}

TEST_F(PlayerTree, TagsAreReadThroughTheSongTheFileKindAsksFor) {
    // One library covers both ways of asking: .tpm is listed under multi and is asked for song 0,
    // .tps is not and is asked for song 1.
    Add(L"m.gix", "exts=.tpm/.tps\nmulti=.tpm\nsongs=3");
    Add(L"z.gix", "exts=.tpz\nmulti=.tpz\nselectfail=1");
    Add(L"w.gix", "exts=.tpw\nselected=2");
    Add(L"n.gix", "exts=.tpn\ntags=0");
    Add(L"f.gix", "exts=.tpf\nopenfail=1");
    ZrPlyGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    struct Case {
        const wchar_t* file;
        uint32_t result;
        const char* select;  // the Select line in the log, or "" when none
    };
    // A result of 1 does not mean that tags were read: x.tpn gets it with no file opened. A Select
    // line shows the song asked for and the song answered, and a mismatch such as 1 -> 2 counts as
    // a failure. A failed open ends before Select is called.
    const Case cases[] = {
        {L"x.tpm", 1, "Select 0 -> 0"},  // several songs: song 0
        {L"x.tps", 1, "Select 1 -> 1"},
        {L"x.tpz", 0, "Select 0 -> 0"},  // answers 0 without its information: a failure
        {L"x.tpw", 0, "Select 1 -> 2"},  // another song than asked for
        {L"x.tpn", 1, ""},               // reads no tags: nothing opened
        {L"x.tpf", 0, ""},               // cannot open the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
        // A fresh log for each case, so that the Select line and the Open count below belong to
        // this case alone.
        DeleteFileW(LogPath().c_str());
        ZrPlyGix* record = manager.FindForFile(ZrGetExt(c.file));
        ASSERT_NE(record, nullptr);
        IGixFile* file = MemoryFile(c.file);
        TagRecorder* tags = new TagRecorder;
        EXPECT_EQ(record->ReadTags(file, nullptr, tags, GixTagOthers), c.result);
        std::string select;
        for (const std::string& line : LogLines()) {
            if (line.compare(0, 6, "Select") == 0)
                select = line;
        }
        EXPECT_EQ(select, c.select);
        if (std::string(c.select) == "Select 1 -> 1") {
            EXPECT_EQ(tags->values, std::vector<std::wstring>{L"Title=Song 1"});
        }
        // The attempt is logged even when it fails, so x.tpf counts one Open as well.
        EXPECT_EQ(Count("Open"), std::wstring(c.file) == L"x.tpn" ? 0 : 1);
        tags->Release();
        file->Release();
        // ReadTags has to give back the player it opened on the failing paths too, or a live
        // instance would stay counted.
        EXPECT_EQ(record->GetLiveCount(), 0);
    }
}

TEST_F(PlayerTree, InstanceLimitsDecideHowManyPlayersOpenInProcess) {
    // Of six wrappers asked for: how many are in process, how many go to the
    // runner (made unconnected here), the rest are refused.
    struct Case {
        const char* recipe;
        bool alwaysViaExe;
        int inProcess;
        int viaRunner;
    };
    // limit=0 lets all six into the process. The positive limits tried here leave room for one
    // fewer than their number: none with 1, one with 2, and the rest go to the runner. limit=-1
    // allows a single one in process, refuses the second and ignores AlwaysViaExe.
    const Case cases[] = {
        {"limit=0", false, 6, 0}, {"limit=0", true, 0, 6},   {"limit=1", false, 0, 6},
        {"limit=2", false, 1, 5}, {"limit=-1", false, 1, 0}, {"limit=-1", true, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recipe << " " << c.alwaysViaExe);
        // Both loops number the files l1 to l6 in table order, so n has to restart at 0 before the
        // second loop for a recipe to meet its own expectations.
        Add(L"l" + std::to_wstring(++n) + L".gix", c.recipe);
    }
    ZrPlyGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recipe << " " << c.alwaysViaExe);
        ZrPlyGix* record =
            manager.FindByPath((L"..\\x64\\Player\\l" + std::to_wstring(++n) + L".gix").c_str());
        ASSERT_NE(record, nullptr);
        record->ApplyConfig(ZrGixHostSection, L"AlwaysViaExe", c.alwaysViaExe ? 1 : 0, 0.0,
                            nullptr);
        std::vector<IGixPlayerWrapper*> made;
        while (made.size() < 6) {
            IGixPlayerWrapper* wrapper = record->CreateWrapper();
            if (!wrapper)
                break;
            // Held until the counting is done, because releasing a wrapper early could free its
            // place under the limit.
            made.push_back(wrapper);
        }
        int inProcess = 0;
        int viaRunner = 0;
        for (IGixPlayerWrapper* wrapper : made)
            ++(wrapper->IsViaRunner() ? viaRunner : inProcess);
        EXPECT_EQ(inProcess, c.inProcess);
        EXPECT_EQ(viaRunner, c.viaRunner);
        for (IGixPlayerWrapper* wrapper : made)
            wrapper->Release();
    }
}

}  // namespace
