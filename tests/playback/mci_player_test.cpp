// The player-plug-in player over copies of the test player: opening and song
// selection, volume fades stepped from the state poll, the deferred start of
// a cross-fade, end padding on the player's own clock, the movie window's
// place, wave-in capture for the spectrum, and MIDI songs handed to the
// plug-in of port A as one flat Standard MIDI File.
#include "playback/mci_player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gix/host/gix_system.h"
#include "gix/files/memory_file.h"
#include "gix/host/player_manager.h"
#include "media/media_info.h"
#include "playback/midi_out_settings.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/playback/looping_midi_song.h"
#include "virtual_clock.h"
#include "wave_in_recorder.h"

namespace {

// Runs ZrMciPlayer against real plug-in files: copies of one test player, each told by a recipe
// file beside it what to play and how to behave. A test calls Add for each plug-in and then Load,
// which puts a manager in the process-wide ZrPlayerManager until TearDown. The plug-ins write
// their calls to one log file, and the tests read it back through Calls. Time comes from the
// virtual clock, so a test advances it and then polls GetState or GetPosition to make the player
// take its next step.
class MciPlayerTest : public ::testing::Test {
protected:
    // Copies the test player to Player\<name> with the recipe lines.
    void Add(const std::wstring& name, const std::string& recipe) {
        const char* plugins = std::getenv("ORVAN_TEST_PLUGINS");
        // The path is widened byte by byte, which is right only for ASCII folder names; the log
        // path below is narrowed the same way.
        const std::wstring source =
            std::wstring(plugins, plugins + strlen(plugins)) + L"\\gix_test_player.gix";
        const std::wstring target = folders.root() + L"x64\\Player\\" + name;
        ZrCreateFolders(target.substr(0, target.rfind(L'\\')).c_str(), true);
        // A failed ASSERT here leaves only Add, not the test that called it.
        ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        const std::wstring log = LogPath();
        WriteBytes(target + L".recipe",
                   recipe + "\nlog=" + std::string(log.begin(), log.end()) + "\n");
    }
    // Loads the players added so far as the process's player manager.
    void Load() {
        manager = new ZrPlyGixManager;
        ASSERT_TRUE(manager->Load(nullptr, nullptr, nullptr));
        saved = ZrPlayerManager;
        ZrPlayerManager = manager;
    }
    void TearDown() override {
        if (manager) {
            // The global is put back before the delete, so it never points at a deleted manager.
            // Players local to a test body are already gone by now, as the body ends before
            // TearDown.
            ZrPlayerManager = saved;
            delete manager;
        }
    }
    ZrPlyGix* Record(const wchar_t* name) {
        return manager->FindByPath((std::wstring(L"..\\x64\\Player\\") + name).c_str());
    }
    std::wstring LogPath() const { return folders.root() + L"player.log"; }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        const std::string text = ReadBytes(LogPath());
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            // Without a closing newline end is npos and substr takes the rest. A closing newline
            // adds no empty line: "a\nb\n" gives "a" and "b".
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    // The calls logged since the last ClearLog that begin with start.
    std::vector<std::string> Calls(const std::string& start) const {
        std::vector<std::string> found;
        const std::vector<std::string> lines = Log();
        // The match is by prefix, so "Play" finds "Play 5000 ..." and would also find any longer
        // name that starts with it.
        for (size_t i = logMark; i < lines.size(); ++i)
            if (lines[i].compare(0, start.size(), start) == 0)
                found.push_back(lines[i]);
        return found;
    }
    // The file itself stays as it is; only the number of lines to skip is remembered.
    void ClearLog() { logMark = Log().size(); }

    // The name's extension is what picks the plug-in; the content is four zero bytes. The caller
    // holds a reference and must release it.
    static IGixFile* File(const wchar_t* name) {
        static const char bytes[4] = {};
        return new ZrGixMemoryFile(bytes, sizeof(bytes), name);
    }
    // Opens name with the player for its extension and selects song 1.
    bool OpenSong(ZrMciPlayer& player, const wchar_t* name) {
        IGixFile* file = File(name);
        const int songs = player.Open(file, nullptr);
        // Released before SelectSong, so selecting has to work without the caller's reference.
        file->Release();
        return songs > 0 && player.SelectSong(1, nullptr) == 1;
    }

    HostFolders folders;
    VirtualClock clock;
    ZrPlyGixManager* manager = nullptr;
    ZrPlyGixManager* saved = nullptr;
    size_t logMark = 0;
};

TEST_F(MciPlayerTest, OpensBySongAndFailsWithoutSongs) {
    Add(L"p.gix", "exts=.tply/.wma\nsongs=3\nlength=4000");
    Add(L"none.gix", "exts=.tnone\nopenfail=1");
    Add(L"other.gix", "exts=.tother\nselected=2");
    Load();

    ZrMciPlayer player;
    IGixFile* file = File(L"song.tply");
    EXPECT_EQ(player.Open(file, nullptr), 3);
    EXPECT_EQ(player.status.fileType, 4096);
    char pool[512];
    // The object works in the caller's buffer, so pool has to outlive the Release below.
    auto* info = new ZrMediaInfo(pool, sizeof(pool));
    EXPECT_EQ(player.SelectSong(2, info), 2u);
    wchar_t title[32] = L"";
    info->GetValue(L"Title", title, sizeof(title));
    EXPECT_STREQ(title, L"Song 2");
    info->Release();
    EXPECT_EQ(player.status.length, 4000u);
    EXPECT_EQ(player.SetTiming(-1, -1, -1, 0), 4000);
    file->Release();

    // The recipe lists .wma in lower case, so this also checks that case is ignored. The same
    // plug-in gives another file type for this extension.
    IGixFile* media = File(L"clip.WMA");
    EXPECT_EQ(player.Open(media, nullptr), 3);
    EXPECT_EQ(player.status.fileType, 4098);
    media->Release();

    const struct {
        const wchar_t* name;
        int songs;
        uint32_t selected;
    } cases[] = {
        {L"x.tnone", 0, 0},    // the plug-in finds no song
        {L"x.tother", 1, 0},   // it selects another song than asked for
        {L"x.unknown", 0, 0},  // no plug-in plays it
    };
    // The same player is used throughout, so a failed open must also drop the song opened before
    // it; otherwise SelectSong(1) would still succeed.
    for (const auto& c : cases) {
        IGixFile* item = File(c.name);
        EXPECT_EQ(player.Open(item, nullptr), c.songs) << c.name;
        EXPECT_EQ(player.SelectSong(1, nullptr), c.selected) << c.name;
        // Play has to fail only where no song was found. For x.tother, which has one song, either
        // result passes.
        EXPECT_FALSE(player.Play(0, 0, 0) && c.songs == 0) << c.name;
        item->Release();
    }
    EXPECT_EQ(player.GetState(), 3);
}

TEST_F(MciPlayerTest, FadeOutStepsTheVolumeToSilenceThenStops) {
    Add(L"p.gix", "exts=.tply\nlength=60000\ntick=10");
    Load();
    ZrMciPlayer player;
    ASSERT_TRUE(OpenSong(player, L"a.tply"));
    player.SetVolume(80);
    ASSERT_TRUE(player.Play(0, 0, 0));
    player.SetVolume(150);  // ignored
    EXPECT_EQ(player.status.volume, 80);
    ClearLog();

    const DWORD start = clock.Read();
    player.FadeOut(0, 3000);
    DWORD stoppedAt = 0;
    // Each poll makes one fade step. The 60 polls cover 6000 ms; if no stop comes, stoppedAt stays
    // 0 and fails the lower bound below.
    for (int step = 0; step < 60 && !stoppedAt; ++step) {
        clock.Advance(100);
        player.GetState();
        if (!Calls("Stop").empty())
            stoppedAt = clock.Read() - start;
    }
    const std::vector<std::string> volumes = Calls("SetVolume");
    ASSERT_GE(volumes.size(), 10u);
    // One above the starting volume of 80, so a first step that still sends 80 passes.
    int last = 81;
    for (const std::string& line : volumes) {
        // Skips the 10 characters of "SetVolume "; atoi then stops at the space before the arrow.
        const int value = std::atoi(line.c_str() + 10);
        EXPECT_LE(value, last) << line;
        last = value;
    }
    EXPECT_EQ(last, 0);
    // The stop is expected about a second after the 3000 ms fade has ended, with 300 ms allowed
    // for the polling steps.
    EXPECT_GE(stoppedAt, 4000u);
    EXPECT_LE(stoppedAt, 4300u);
    EXPECT_EQ(player.GetState(), 3);
}

TEST_F(MciPlayerTest, PluginsThatIgnoreVolumeStopInsteadOfFading) {
    // The recipe has no line about volume, so the case rests on the names used here; keep them.
    Add(L"zrviv.gix", "exts=.tviv");
    Load();
    ZrMciPlayer player;
    ASSERT_TRUE(OpenSong(player, L"a.tviv"));
    ASSERT_TRUE(player.Play(0, 0, 0));
    ClearLog();
    player.FadeOut(0, 3000);
    // The clock has not moved since FadeOut, so the stop must come from the call itself and not
    // from a later poll.
    EXPECT_EQ(Calls("Stop").size(), 1u);
}

TEST_F(MciPlayerTest, ACrossFadeStartWaitsForThePreviousPlayersHandOver) {
    Add(L"p.gix", "exts=.tply\nlength=60000\ntick=10");
    Load();
    // Declared first so that it outlives player, which is linked to it. It never opens a song; the
    // test sets its status by hand.
    ZrMciPlayer previous;
    ZrMciPlayer player;
    ASSERT_TRUE(OpenSong(player, L"b.tply"));
    player.SetLinkedPlayer(&previous);
    ClearLog();
    ASSERT_TRUE(player.Play(5000, 1000, 500));
    EXPECT_TRUE(Calls("Play").empty()) << "deferred";
    EXPECT_EQ(player.GetState(), 1);

    clock.Advance(800);
    // 800 ms is more than the 500 given to Play, so elapsed time alone must not start the song.
    EXPECT_EQ(player.GetState(), 1);
    EXPECT_TRUE(Calls("Play").empty()) << "the previous song has not begun its fade-out";
    // Pausing and resuming must work, and show in the state, while the plug-in has not been
    // started yet.
    EXPECT_TRUE(player.Pause());
    EXPECT_EQ(player.GetState(), 2);
    EXPECT_TRUE(player.Resume());

    // This flag is what the waiting player looks for; the next poll then starts the plug-in.
    previous.status.fadeOutRunning = 1;
    clock.Advance(200);
    player.GetState();
    const std::vector<std::string> plays = Calls("Play");
    ASSERT_EQ(plays.size(), 1u);
    // The space after 5000 is part of the comparison, so a start at 50000 would not match.
    EXPECT_EQ(plays[0].compare(0, 10, "Play 5000 "), 0) << plays[0];
    EXPECT_EQ(player.status.fadeInRunning, 1);
    // 2000 ms in all, twice the 1000 ms fade-in, so the fade must be over and the volume back at
    // 100.
    for (int i = 0; i < 10; ++i) {
        clock.Advance(200);
        player.GetState();
    }
    EXPECT_EQ(player.status.fadeInRunning, 0);
    const std::vector<std::string> volumes = Calls("SetVolume");
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.back(), "SetVolume 100 -> 1");
}

TEST_F(MciPlayerTest, APlayAfterAPausedStopIsNotHeldPaused) {
    Add(L"p.gix", "exts=.tply\nlength=60000\ntick=10");
    Load();
    ZrMciPlayer player;
    ASSERT_TRUE(OpenSong(player, L"a.tply"));
    ASSERT_TRUE(player.Play(0, 0, 0));
    ASSERT_TRUE(player.Pause());
    player.Stop();
    EXPECT_EQ(player.GetState(), 3);
    ASSERT_TRUE(player.Play(0, 0, 0));
    // This state alone does not prove that the pause is gone, so a fade is run as well: a player
    // still held paused would send no volumes.
    EXPECT_EQ(player.GetState(), 1);
    ClearLog();
    player.FadeOut(0, 1000);
    clock.Advance(500);
    player.GetState();
    EXPECT_FALSE(Calls("SetVolume").empty()) << "the fade runs";
}

TEST_F(MciPlayerTest, EndPaddingHoldsAnEarlyStoppingSongPlayingByTheClock) {
    Add(L"p.gix", "exts=.tply\nlength=4000\ntick=1000");
    Load();
    ZrMciPlayer player;
    ASSERT_TRUE(OpenSong(player, L"a.tply"));
    player.SetLoop(true);
    player.SetEndPadding(10000);
    // The log is marked after the loop and padding settings, so the "SetLoop 0" looked for below
    // has to come from Play, even though looping was switched on.
    ClearLog();
    ASSERT_TRUE(player.Play(0, 0, 0));
    EXPECT_FALSE(Calls("SetLoop 0").empty()) << "the padding, not the plug-in, decides the end";

    uint32_t position = 0;
    int state = 1;
    int polls = 0;
    // The plug-in's song ends at 4000 ms, so from there to 10000 the position must come from the
    // player's clock. Ten polls of 1000 ms get there; the limit of 40 only keeps a song that never
    // ends from hanging the test.
    while (state == 1 && polls < 40) {
        clock.Advance(1000);
        position = player.GetPosition();
        state = player.GetState();
        ++polls;
        if (state == 1) {
            EXPECT_LE(position, 10000u);
        }
    }
    EXPECT_EQ(state, 3);
    // The position must stop at exactly the padded length and stay there in the status block after
    // the end.
    EXPECT_EQ(position, 10000u);
    EXPECT_GE(polls, 9);
    EXPECT_EQ(player.status.position, 10000u);
}

TEST_F(MciPlayerTest, AVideoSongOpensItsWindowWhereThePreviousOneLeftIt) {
    Add(L"v.gix", "exts=.tvid\nwidth=640\nheight=360\nlength=60000");
    Load();
    int left, top, width, height;
    // A height of 0 leaves it open until a video gives the shape: 480 wide at 640 by 360 makes 480
    // * 360 / 640 = 270.
    ZrSetMovieWindowRect(120, 90, 480, 0);
    ZrGetMovieWindowRect(&left, &top, &width, &height);
    EXPECT_EQ(height, 0);
    {
        ZrMciPlayer player;
        ClearLog();
        ASSERT_TRUE(OpenSong(player, L"a.tvid"));
        // The type is the 4096 of a plain song from such a plug-in, with 0x10000 added for video.
        EXPECT_EQ(player.status.fileType, 0x10000 | 4096);
        int32_t w = 0, h = 0;
        player.GetVideoSize(&w, &h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 360);
        const std::vector<std::string> placed = Calls("SetWindowRect");
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0], "SetWindowRect 120 90 480 270 -> 1") << "height by the video's shape";
        ASSERT_TRUE(player.Play(0, 0, 0));
        ZrSetMovieWindowRect(200, 150, 400, 0);  // the user moves and narrows it
        player.Close();
    }
    // The rectangle outlives the closed player, and its open height has been filled in: 400 * 360
    // / 640 = 225.
    ZrGetMovieWindowRect(&left, &top, &width, &height);
    EXPECT_EQ(left, 200);
    EXPECT_EQ(top, 150);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 225);

    ZrMciPlayer next;
    ClearLog();
    ASSERT_TRUE(OpenSong(next, L"b.tvid"));
    const std::vector<std::string> placed = Calls("SetWindowRect");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0], "SetWindowRect 200 150 400 225 -> 1");
}

TEST_F(MciPlayerTest, CaptureFeedsTheSpectrumOnlyWhenSwitchedOn) {
    Add(L"p.gix", "exts=.tply\nlength=60000\ntick=10");
    Load();
    // Declared before both players, so it is still in place when they close their capture.
    WaveInRecorder input;
    {
        ZrMciPlayer player;
        ASSERT_TRUE(OpenSong(player, L"a.tply"));
        ASSERT_TRUE(player.Play(0, 0, 0));
        EXPECT_EQ(player.status.analyser, nullptr) << "off by default";
        player.Close();
        EXPECT_EQ(input.opens, 0);
    }
    // Created only after the first player has closed, so that one ran with the default setting.
    CaptureOn on;
    ZrMciPlayer player;
    ASSERT_TRUE(OpenSong(player, L"a.tply"));
    ASSERT_TRUE(player.Play(0, 0, 0));
    EXPECT_EQ(player.status.analyser, &player.analyser);
    ASSERT_TRUE(input.WaitQueued(2));
    EXPECT_EQ(input.opens, 1);
    player.Close();
    EXPECT_EQ(input.closes, 1);
}

TEST_F(MciPlayerTest, MidiSongsPlayAsOneFlatFileThroughPortAsPlugin) {
    Add(L"midi.gix", "exts=.tply\nlength=3000");
    Add(L"loops.gix", "exts=.tloop\nlength=3000\nlooplen=500");
    Load();
    // The one file object serves each open of this song and is released at the end of the test.
    IGixFile* song = new ZrGixMemoryFile(LoopingSong, sizeof(LoopingSong), L"tune.mid");
    ZrMidiOutSettings ports;
    ZrSeqSettings seq;
    ZrMciPlayer player;
    // Port A names no player plug-in: the sequencer's song, not this player's.
    EXPECT_EQ(player.OpenMidi(song, nullptr, &seq, &ports), 0);

    // Index 0 is port A. The recipe's extensions do not include .mid, so it is the port's path
    // that picks the plug-in here.
    ports.SetPort(0, L"..\\x64\\Player\\midi.gix");
    ClearLog();
    ASSERT_EQ(player.OpenMidi(song, nullptr, &seq, &ports), 1);
    EXPECT_EQ(Calls("Open"), std::vector<std::string>{"Open tune.mid request=100 -> 1"});
    ASSERT_EQ(Calls("Bytes").size(), 1u);
    // The number after the 6 characters of "Bytes " is the size of the file the plug-in read. It
    // is kept as the measure for the looping cases below.
    const long long withLoops = std::atoll(Calls("Bytes")[0].c_str() + 6);
    // The status block shows the song for the displays; its tags are the file's.
    EXPECT_EQ(player.status.length, 1000u);
    EXPECT_GT(player.status.eventCount, 0);
    EXPECT_GE(player.status.loopIndex, 0);
    EXPECT_NE(player.status.events, nullptr);
    char pool[2048];
    auto* info = new ZrMediaInfo(pool, sizeof(pool));
    EXPECT_EQ(player.SelectSong(1, info), 1u);
    EXPECT_STRNE(info->Lookup(L"MIDIFormat"), L"");
    EXPECT_STRNE(info->Lookup(L"LoopPoint"), L"");
    info->Release();
    EXPECT_EQ(player.status.length, 1000u);  // not the plug-in's 3000

    // Looping: a plug-in that loops the song by itself gets it without the
    // written-out repeats and fade; one that does not keeps them.
    player.SetLoop(true);
    const struct {
        const wchar_t* port;
        size_t opens;
        bool shorter;
    } cases[] = {
        {L"..\\x64\\Player\\loops.gix", 2, true},
        {L"..\\x64\\Player\\midi.gix", 1, false},
    };
    // The plug-in with a loop length in its recipe is opened twice, and its last open gets the
    // shorter file. The other case runs second, so it also shows that the shorter form does not
    // stick to the player.
    for (const auto& c : cases) {
        ports.SetPort(0, c.port);
        ClearLog();
        ASSERT_EQ(player.OpenMidi(song, nullptr, &seq, &ports), 1);
        EXPECT_EQ(Calls("Open").size(), c.opens);
        // back() takes the file of the last open, the one that is going to play.
        const long long bytes = std::atoll(Calls("Bytes").back().c_str() + 6);
        EXPECT_EQ(bytes < withLoops, c.shorter);
    }
    player.Close();
    // Close must clear the pointer and the count together, so that no display goes on looking up
    // events of a closed song.
    EXPECT_EQ(player.status.events, nullptr);
    EXPECT_EQ(player.status.eventCount, 0);

    // Other files go to the player plug-in for their extension.
    IGixFile* other = File(L"x.tloop");
    // Port A still names midi.gix, which does not list .tloop, so a result of 1 shows that the
    // extension chose loops.gix.
    EXPECT_EQ(player.OpenMidi(other, nullptr, &seq, &ports), 1);
    other->Release();
    song->Release();
}

}  // namespace
