// What an addition puts in the play list, shown by the real list view: whole
// archives walked member by member (nested archives, folders, multi-song
// files and CUE sheets inside), single members and sub-songs, archives met in
// a folder walk and in a list file, files of several songs, CD tracks over a
// scripted drive, cancel, and the list's limit with its one message. Songs
// come from the test decoder, archives from the test tar plug-in over tar
// files made by tests/fixtures/make_play_list_fixtures.sh.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cwctype>
#include <string>
#include <vector>

#include "app/play_list_view.h"
#include "playback/cd_toc_cache.h"
#include "settings/config/cfg_lists.h"
#include "tests/app/play_list_plugins.h"
#include "tests/base/files/plant_link.h"
#include "tests/media/media_test_files.h"
#include "tests/playback/mci_recorder.h"
#include "tests/ui/ui_test_support.h"
#include "ui/screen.h"
#include "ui/screenshot.h"

namespace {

std::wstring Fixture(const wchar_t* name) {
    return EnvironmentFolder("ORVAN_PLAY_LIST_FIXTURES") + L"\\" + name;
}

// Cancels the addition as soon as it has added that many entries.
class StoppingProgress : public ZrAddProgress {
public:
    explicit StoppingProgress(int entries) : entries(entries) {}
    void Begin() override {}
    bool Step(const wchar_t*, int added) override { return added < entries; }
    void End() override {}
    int entries;
};

class PlayListAdditions : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The second song of a .tsng file does not open.
        ASSERT_TRUE(plugins.Load("skip=2\nframes=441000"));
        album = Fixture(L"album.tar");
        list.OnLimitReached = [this]() { ++limitMessages; };
    }
    void TearDown() override {
        if (form.Handle())
            form.Hide();
        UiTest::TearDown();
        ZrClearCdTocCache();
    }

    void ShowView() {
        font.SetName(ZrJapaneseUiFace().c_str());
        TFormArgs args;
        args.className = L"TFrmPlayListAdditions";
        args.caption = L"Play list";
        args.clientWidth = 720;
        args.clientHeight = 300;
        args.font = &font;
        ASSERT_TRUE(form.Create(args));
        TWindowArgs viewArgs;
        viewArgs.parent = &form;
        viewArgs.align = alClient;
        ASSERT_TRUE(view.Create(viewArgs));
        list.OnArranged = [this]() { view.Refresh(); };
        list.OnListChanged = [this]() { view.Refresh(); };
        form.Show();
        Settle();
    }
    std::wstring Cell(int row, int column) {
        wchar_t text[300] = {};
        ListView_GetItemText(view.Handle(), row, column, text, 300);
        return text;
    }

    // Adds the items as one addition (a command line or a drop), the list
    // emptied first.
    void Add(const std::vector<std::wstring>& paths) {
        ZrFileNameList files;
        for (const std::wstring& path : paths) {
            ZrFileName name;
            name.FromFullName(path.c_str());
            files.Add(name);
        }
        list.AddFiles(files, true);
    }
    std::vector<std::wstring> Paths() const {
        std::vector<std::wstring> paths;
        for (int index = 0; index < list.Count(); ++index)
            paths.push_back(list.Get(index)->path.full);
        return paths;
    }
    // album.tar's entries by member.
    std::vector<std::wstring> Members(const std::vector<std::wstring>& members) const {
        std::vector<std::wstring> paths;
        for (const std::wstring& member : members)
            paths.push_back(album + L">" + member);
        return paths;
    }
    // Every playable member of album.tar in archive order: the sheet's
    // tracks take the place of the song they cut.
    std::vector<std::wstring> WholeAlbum() const {
        return Members({L"b.tdec", L"sub/a.tdec", L"inner.tar>c.tdec", L"inner.tar>deep/d.tdec",
                        L"inner.tar>live.cue::0001", L"set.tsng::0001", L"set.tsng::0003",
                        L"one.tone", L"sheet.cue::0001", L"sheet.cue::0002"});
    }

    PlayListPlugins plugins;
    TestFolder songs;
    TFont font;
    TForm form;
    ZrPlayList list;
    TZrPlayListView view{list};
    std::wstring album;
    int limitMessages = 0;
};

// A whole archive adds its playable members in archive order, whether it is
// given alone, found in a folder or named by a list file; a sheet's tracks,
// also in a nested archive, take the place of the song they cut; members and
// sub-songs named alone add themselves; what is not there adds nothing.
TEST_F(PlayListAdditions, ArchivesAddTheirPlayableMembersInArchiveOrder) {
    const std::wstring folder = songs.Path() + L"folder";
    ZrCreateFolders(folder.c_str(), true);
    CopyFileW(album.c_str(), (folder + L"\\album.tar").c_str(), FALSE);
    songs.Write(L"folder\\zz.tdec", "x");
    songs.Write(L"folder\\notes.txt", "x");
    const std::wstring list8 =
        songs.WriteUtf8(L"list.m3u8", album + L"\r\n" + folder + L"\\zz.tdec\r\n", true);
    // The copy's members, then the song after it in name order.
    std::vector<std::wstring> inFolder;
    for (const std::wstring& path : WholeAlbum())
        inFolder.push_back(folder + L"\\album.tar" + path.substr(album.size()));
    inFolder.push_back(folder + L"\\zz.tdec");
    std::vector<std::wstring> fromList = WholeAlbum();
    fromList.push_back(folder + L"\\zz.tdec");
    struct Case {
        const char* what;
        std::vector<std::wstring> given;
        std::vector<std::wstring> listed;
    } cases[] = {
        {"whole archive", {album}, WholeAlbum()},
        {"in a folder walk", {folder}, inFolder},
        {"a member", {album + L">sub/a.tdec"}, Members({L"sub/a.tdec"})},
        {"a nested member",
         {album + L">inner.tar>deep/d.tdec"},
         Members({L"inner.tar>deep/d.tdec"})},
        {"a sub-song", {album + L">set.tsng::0003"}, Members({L"set.tsng::0003"})},
        {"a multi-song member",
         {album + L">set.tsng"},
         Members({L"set.tsng::0001", L"set.tsng::0003"})},
        {"a sheet member",
         {album + L">sheet.cue"},
         Members({L"sheet.cue::0001", L"sheet.cue::0002"})},
        {"a missing member", {album + L">gone.tdec"}, {}},
        {"no sub-song number", {album + L">set.tsng::x"}, {}},
        {"no archive", {Fixture(L"broken.tar")}, {}},
        {"no such archive", {songs.Path() + L"gone.tar"}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Add(test.given);
        EXPECT_EQ(Paths(), test.listed);
        EXPECT_EQ(limitMessages, 0);
    }
    // A list file naming the archive.
    ASSERT_TRUE(list.LoadList(ZrFileName(list8.c_str()), false));
    EXPECT_EQ(Paths(), fromList);

    // What the view shows of the whole archive: tags, the sheet's texts, the
    // lyrics found beside a member.
    ShowView();
    Add({album});
    view.Refresh();
    Settle();
    ASSERT_EQ(list.Count(), 10);
    EXPECT_EQ(Cell(4, 0), L"Live");
    EXPECT_EQ(Cell(5, 0), L"Opening");
    EXPECT_EQ(Cell(5, 1), L"Tag Band");
    EXPECT_EQ(Cell(6, 0), L"Finale");
    EXPECT_EQ(Cell(8, 0), L"Cut One");
    EXPECT_EQ(Cell(9, 0), L"Cut Two");
    EXPECT_EQ(Cell(8, 2), L"00:05");
    EXPECT_EQ(Cell(8, 3), L"CueSheet");
    EXPECT_EQ(list.Get(0)->companions, uint32_t(ZrCompanionLrc));
    EXPECT_EQ(list.Get(1)->companions, 0u);
    ASSERT_TRUE(ZrSaveWindowPng(form.Handle(),
                                (ArtifactsFolder() + L"\\playlist_archive_added.png").c_str()));
}

// Files of several songs give an entry per song whose tags read, titled by
// them; a kind that holds one song is listed under the file's own path; a
// song named by its number is taken as given.
TEST_F(PlayListAdditions, MultiSongFilesAddAnEntryPerSong) {
    const std::wstring set = songs.Write(L"set.tsng", "x");
    const std::wstring one = songs.Write(L"one.tone", "x");
    songs.Write(L"set.lrc", "[00:00.00]la\n");
    songs.Write(L"set.tag", "[set.tsng]\r\nArtist=Tag Band\r\n[set.tsng::1]\r\nTitle=Opening\r\n"
                            "[set.tsng::3]\r\nTitle=Finale\r\n");
    struct Case {
        std::wstring given;
        std::vector<std::wstring> listed;
        std::vector<std::wstring> titles;
    } cases[] = {
        {set, {set + L"::0001", set + L"::0003"}, {L"Opening", L"Finale"}},
        {one, {one}, {L"[one.tone]"}},
        {set + L"::0002", {set + L"::0002"}, {L""}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.given));
        Add({test.given});
        EXPECT_EQ(Paths(), test.listed);
        std::vector<std::wstring> titles;
        for (int index = 0; index < list.Count(); ++index)
            titles.push_back(list.Get(index)->title);
        EXPECT_EQ(titles, test.titles);
    }
    Add({set});
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0)->companions, uint32_t(ZrCompanionLrc)) << "found beside the file";
    EXPECT_TRUE(list.Get(1)->infoLoaded);
}

// CD tracks, over a scripted drive of twelve tracks (track 5 holds data):
// named by marker or by a .cda file, each becomes "D:\::AudioCD::NNNN" with
// its length from the disc's table; the whole disc keeps its path with the
// disc's length; data tracks, tracks past the disc and numbers above 254 are
// refused; a drive without a readable disc adds nothing. No CD drive exists
// under the test display, so the drive is the MCI stand-in.
TEST_F(PlayListAdditions, CdTracksTakeTheirLengthsFromTheDisc) {
    constexpr DWORD Slot = 300000;
    MciRecorder drive;
    drive.AudioDisc(12, Slot);
    drive.tracks[4].audio = false;
    const std::wstring cd = songs.Path() + L"cd";
    ZrCreateFolders(cd.c_str(), true);
    for (const wchar_t* name : {L"Track02.cda", L"Track05.cda", L"Track13.cda"})
        songs.Write(std::wstring(L"cd\\") + name, "RIFF");
    const wchar_t letter = wchar_t(towupper(cd[0]));
    const std::wstring onDisk = std::wstring(1, letter) + L":\\::AudioCD::0002";
    struct Case {
        const char* what;
        std::wstring given;
        bool disc;
        std::vector<std::wstring> listed;
        std::vector<int> lengths;
    } cases[] = {
        {"by marker", L"e:\\::AudioCD::3", true, {L"E:\\::AudioCD::0003"}, {int(Slot)}},
        {"the whole disc",
         L"E:\\::AudioCD::####",
         true,
         {L"E:\\::AudioCD::####"},
         {int(11 * Slot)}},
        {"the .cda files of a folder", cd, true, {onDisk}, {int(Slot)}},
        {"a .cda file", cd + L"\\Track02.cda", true, {onDisk}, {int(Slot)}},
        {"a data track", L"E:\\::AudioCD::5", true, {}, {}},
        {"past the disc", L"E:\\::AudioCD::99", true, {}, {}},
        {"above 254", L"E:\\::AudioCD::255", true, {}, {}},
        {"no disc", L"E:\\::AudioCD::3", false, {}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ZrClearCdTocCache();
        drive.discPresent = test.disc;
        Add({test.given});
        EXPECT_EQ(Paths(), test.listed);
        std::vector<int> lengths;
        for (int index = 0; index < list.Count(); ++index)
            lengths.push_back(list.Get(index)->length);
        EXPECT_EQ(lengths, test.lengths);
    }
}

// Every kind of entry has a title once added: members, sheet tracks, songs
// of a file of several and CD tracks without one of their own take their
// file's name in brackets, and keep it in a saved list.
TEST_F(PlayListAdditions, EveryKindOfEntryKeepsATitle) {
    MciRecorder drive;
    drive.AudioDisc(3, 300000);
    const std::wstring set = songs.Write(L"set.tsng", "x");
    Add({album, set, L"E:\\::AudioCD::2"});
    ASSERT_EQ(list.Count(), 13);
    for (int index = 0; index < list.Count(); ++index) {
        const ZrPlayListItem* entry = list.Get(index);
        EXPECT_NE(std::wstring(entry->title), L"") << index;
    }
    EXPECT_EQ(std::wstring(list.Get(12)->title), L"[::AudioCD::0002]");
    const std::wstring saved = songs.Path() + L"titles.zrmu";
    ASSERT_TRUE(list.SaveList(saved.c_str(), 0));
    ZrPlayList back;
    ASSERT_TRUE(back.LoadList(ZrFileName(saved.c_str()), false));
    ASSERT_EQ(back.Count(), list.Count());
    for (int index = 0; index < list.Count(); ++index)
        EXPECT_EQ(std::wstring(back.Get(index)->title), std::wstring(list.Get(index)->title))
            << index;
    ZrClearCdTocCache();
}

// Cancel stops an archive's walk, a multi-song file and a sheet at the next
// entry: what was added stays and the duplicate rule still runs.
TEST_F(PlayListAdditions, CancelStopsAnAdditionAtTheNextEntry) {
    const std::wstring set = songs.Write(L"set.tsng", "x");
    struct Case {
        std::wstring given;
        int entries;
        std::vector<std::wstring> listed;
    } cases[] = {
        {album, 2, Members({L"b.tdec", L"sub/a.tdec"})},
        {album + L">sheet.cue", 1, Members({L"sheet.cue::0001"})},
        {set, 1, {set + L"::0001"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.given));
        StoppingProgress progress(test.entries);
        list.addProgress = &progress;
        Add({test.given});
        list.addProgress = nullptr;
        EXPECT_EQ(Paths(), test.listed);
    }
}

// A whole archive named in a list file is walked with the addition's
// window: it shows the walk's progress, and its Cancel stops the archive's
// members (and the list's further archives) while the list's songs after it
// are still read; the window is told the walk ended, and a list read next is
// read as usual.
TEST_F(PlayListAdditions, AnArchiveInAListFileIsWalkedWithTheAdditionsWindow) {
    class Recording : public ZrAddProgress {
    public:
        explicit Recording(int entries) : entries(entries) {}
        void Begin() override { ++begun; }
        bool Step(const wchar_t*, int added) override {
            ++steps;
            return added < entries;
        }
        void End() override { ++ended; }
        int entries;
        int begun = 0;
        int steps = 0;
        int ended = 0;
    };
    const std::wstring song = songs.Write(L"zz.tdec", "x");
    const std::wstring listFile =
        songs.WriteUtf8(L"list.m3u8", album + L"\r\n" + song + L"\r\n", true);
    std::vector<std::wstring> whole = WholeAlbum();
    whole.push_back(song);
    std::vector<std::wstring> cancelled = Members({L"b.tdec", L"sub/a.tdec"});
    cancelled.push_back(song);
    const struct {
        const char* what;
        int entries;  // Cancel once that many entries were added
        std::vector<std::wstring> listed;
    } cases[] = {{"walked to its end", 1000, whole}, {"cancelled", 2, cancelled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recording progress(c.entries);
        list.addProgress = &progress;
        ASSERT_TRUE(list.LoadList(ZrFileName(listFile.c_str()), false));
        list.addProgress = nullptr;
        EXPECT_EQ(Paths(), c.listed);
        EXPECT_EQ(progress.begun, 1);
        EXPECT_GT(progress.steps, 0);
        EXPECT_EQ(progress.ended, 1);
        EXPECT_FALSE(list.Busy());
    }
}

// A program that ends under a running addition (the session's end, which
// does not wait for the addition's loop) ends the addition where it stands:
// what it added so far is merged by the duplicate rule and kept as the
// list's state, each song once, and nothing more is added. The state was
// not written while an addition ran, and the list of an earlier run came
// back.
TEST_F(PlayListAdditions, AnAdditionEndedUnderItsLoopIsKeptMerged) {
    ZrFileNameList first;
    first.Add(ZrFileName(songs.Write(L"a.tdec", "x").c_str()));
    list.AddFiles(first, false);
    const std::wstring state = songs.Path() + L"cache\\state.bin";
    const std::wstring working = songs.Path() + L"cache\\default.zrmu";
    // The end comes after the addition's second song, a song the list holds.
    class EndingProgress : public ZrAddProgress {
    public:
        EndingProgress(ZrPlayList& list, const std::wstring& state, const std::wstring& working)
            : list(list), state(state), working(working) {}
        void Begin() override {}
        bool Step(const wchar_t*, int added) override {
            if (added == 2 && !ended) {
                ended = true;
                list.EndAddition();
                saved = list.SaveListState(state.c_str(), working.c_str());
            }
            return true;
        }
        void End() override {}
        ZrPlayList& list;
        const std::wstring& state;
        const std::wstring& working;
        bool ended = false;
        bool saved = false;
    } progress(list, state, working);
    ZrFileNameList more;
    for (const wchar_t* name : {L"b.tdec", L"a.tdec", L"c.tdec"})
        more.Add(ZrFileName(songs.Write(name, "x").c_str()));
    list.addProgress = &progress;
    list.AddFiles(more, false);
    list.addProgress = nullptr;
    ASSERT_TRUE(progress.saved);
    const std::vector<std::wstring> listed = {songs.Path() + L"b.tdec", songs.Path() + L"a.tdec"};
    EXPECT_EQ(Paths(), listed);
    ZrPlayList back;
    ASSERT_TRUE(back.LoadWorkingList(working.c_str(), L""));
    std::vector<std::wstring> kept;
    for (int index = 0; index < back.Count(); ++index)
        kept.push_back(back.Get(index)->path.full);
    EXPECT_EQ(kept, listed);
}

// The cursor while an addition runs: a walk (a folder, a whole archive,
// several files) goes on while the user works and shows the working-in-the-
// background cursor; one song or one member is a short wait. Either way the
// cursor is given back when the addition ended.
TEST_F(PlayListAdditions, TheCursorTellsAWalkFromAShortWait) {
    class CursorAtStep : public ZrAddProgress {
    public:
        void Begin() override {}
        bool Step(const wchar_t*, int) override {
            if (seen == crDefault)
                seen = Screen.Cursor();
            return true;
        }
        void End() override {}
        TCursor seen = crDefault;
    };
    const std::wstring song = songs.Write(L"folder\\a.tdec", "x");
    const std::wstring other = songs.Write(L"b.tdec", "x");
    struct Case {
        std::vector<std::wstring> given;
        TCursor cursor;
    } const cases[] = {
        {{songs.Path() + L"folder"}, crAppStart},
        {{album}, crAppStart},
        {{song, other}, crAppStart},
        {{song}, crHourGlass},
        {{album + L">b.tdec"}, crHourGlass},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.given));
        CursorAtStep progress;
        list.addProgress = &progress;
        Add(test.given);
        list.addProgress = nullptr;
        EXPECT_EQ(progress.seen, test.cursor);
        EXPECT_EQ(Screen.Cursor(), crDefault);
    }
}

// A walk (a folder, a whole archive) looks at every folder it meets without
// the system's critical-error box: a drive with no disc in it raises no box
// asking for one. The thread's error mode is given back at the end.
TEST_F(PlayListAdditions, AWalkRaisesNoCriticalErrorBoxes) {
    class ModeAtStep : public ZrAddProgress {
    public:
        void Begin() override {}
        bool Step(const wchar_t*, int) override {
            mode = GetThreadErrorMode();
            return true;
        }
        void End() override {}
        DWORD mode = 0;
    };
    songs.Write(L"walked\\a.tdec", "x");
    const DWORD before = GetThreadErrorMode();
    ASSERT_EQ(before & SEM_FAILCRITICALERRORS, 0u);
    for (const std::wstring& given : {songs.Path() + L"walked", album}) {
        SCOPED_TRACE(testing::PrintToString(given));
        ModeAtStep progress;
        list.addProgress = &progress;
        Add({given});
        list.addProgress = nullptr;
        EXPECT_NE(progress.mode & SEM_FAILCRITICALERRORS, 0u) << "during the walk";
        EXPECT_EQ(GetThreadErrorMode(), before) << "after it";
    }
}

// While an addition runs and a song plays, the rows added so far show at the
// playing row's next blink: a long addition fills the list as it goes (the
// list showed nothing new until the addition ended). Delete meanwhile
// deletes nothing and keeps the selection.
TEST_F(PlayListAdditions, ALongAdditionShowsItsRowsAtThePlayingRowsNextBlink) {
    ShowView();
    ZrFileNameList first;
    first.Add(ZrFileName(songs.Write(L"first.tdec", "x").c_str()));
    list.AddFiles(first, false);
    ASSERT_TRUE(list.SetPlaying(list.Get(0)->path));
    view.Refresh();
    class LookingProgress : public ZrAddProgress {
    public:
        explicit LookingProgress(TZrPlayListView& view) : view(view) {}
        void Begin() override {}
        // After the second song the user waits up to 3 s, looks at the list,
        // chooses the two new rows and presses Delete.
        bool Step(const wchar_t*, int added) override {
            if (added == 2 && shownRows < 0) {
                PumpUntil([this] { return view.RowCount() >= 3; }, 3000);
                shownRows = view.RowCount();
                view.SetSelection({1, 2});
                view.SetFocus();
                SendMessageW(view.Handle(), WM_KEYDOWN, VK_DELETE, 0);
                selectedAfterDelete = view.Selection();
            }
            return true;
        }
        void End() override {}
        TZrPlayListView& view;
        int shownRows = -1;
        std::vector<int> selectedAfterDelete;
    } progress(view);
    ZrFileNameList more;
    for (const wchar_t* name : {L"a.tdec", L"b.tdec", L"c.tdec"})
        more.Add(ZrFileName(songs.Write(name, "x").c_str()));
    list.addProgress = &progress;
    list.AddFiles(more, false);
    list.addProgress = nullptr;
    EXPECT_EQ(progress.shownRows, 3);
    EXPECT_EQ(progress.selectedAfterDelete, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(view.RowCount(), 4);
}

// Links in an added folder that lead back up the tree (two of them double
// the paths at every level, to the depth limit) are not entered: the
// addition ends with each song once. It went on for minutes, growing.
TEST_F(PlayListAdditions, LinksBackUpTheTreeAreNotEntered) {
    const std::wstring root = songs.Path() + L"loop";
    songs.Write(L"loop\\a.tdec", "x");
    songs.Write(L"loop\\sub\\b.tdec", "x");
    if (!PlantLink(root + L"\\self", root, true) || !PlantLink(root + L"\\sub\\up", root, true)) {
        RemovePlantedTree(root);
        GTEST_SKIP() << "no links can be made here";
    }
    Add({root});
    EXPECT_EQ(Paths(), (std::vector<std::wstring>{root + L"\\a.tdec", root + L"\\sub\\b.tdec"}));
    RemovePlantedTree(root);
}

// A folder is walked as deep as a song's path can go: a song 40 levels down
// is added (the walk stopped at 32 levels without a word), and the folders
// whose paths leave no room for a song in them are left out, the user told
// once of the first and how many.
TEST_F(PlayListAdditions, FoldersTooDeepForASongAreLeftOutAndToldOf) {
    std::wstring folder = songs.Path() + L"deep";
    std::vector<std::wstring> added;
    std::wstring firstLeftOut;
    for (int level = 1; firstLeftOut.empty(); ++level) {
        folder += L"\\d";
        if (folder.size() + 2 >= MAX_PATH)
            firstLeftOut = folder;
        // A song at level 40 and in every folder from there down.
        if (level >= 40) {
            const std::wstring song =
                songs.Write(folder.substr(songs.Path().size()) + L"\\s.tdec", "x");
            if (firstLeftOut.empty())
                added.push_back(song);
        }
    }
    ASSERT_FALSE(added.empty());
    added.insert(added.begin(), songs.Write(L"deep\\a.tdec", "x"));
    const std::wstring shallow = songs.Write(L"shallow\\b.tdec", "x");
    std::vector<std::pair<std::wstring, int>> told;  // the first folder left out, how many
    list.OnFoldersTooDeep = [&](const std::wstring& first, int count) {
        told.emplace_back(first, count);
    };
    using Told = std::vector<std::pair<std::wstring, int>>;
    const struct {
        const char* name;
        std::wstring given;
        std::vector<std::wstring> paths;
        Told told;
    } cases[] = {
        {"the whole tree", songs.Path() + L"deep", added, {{firstLeftOut, 1}}},
        {"the folder left out itself", firstLeftOut, {}, {{firstLeftOut, 1}}},
        {"a folder that is not deep", songs.Path() + L"shallow", {shallow}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        Add({c.given});
        EXPECT_EQ(Paths(), c.paths);
        EXPECT_EQ(told, c.told);
    }
    list.OnFoldersTooDeep = nullptr;
}

// The limit of 1,048,576 entries: each kind of addition (an archive, a folder
// with a sheet, a multi-song file, a folder of CD tracks) stops there, keeps
// what fitted, and the user is told once.
TEST_F(PlayListAdditions, EachKindOfAdditionStopsAtTheLimitAndSaysSoOnce) {
    constexpr int Room = 1;
    std::string text;
    text.reserve(size_t(ZrPlayListRemovalMark) * 18);
    char line[32];
    for (int n = 0; n < ZrPlayListRemovalMark - Room; ++n) {
        snprintf(line, sizeof(line), "C:\\l\\%07d.mpc\r\n", n);
        text += line;
    }
    const std::wstring full = songs.Write(L"full.m3u", text);
    ASSERT_TRUE(list.LoadList(ZrFileName(full.c_str()), false));
    ASSERT_EQ(list.Count(), ZrPlayListRemovalMark - Room);
    const std::wstring set = songs.Write(L"set.tsng", "x");
    const std::wstring sheet = songs.Write(
        L"sheet\\sheet.cue", "FILE \"w.tdec\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                             "  TRACK 02 AUDIO\r\n    INDEX 01 00:01:00\r\n"
                             "  TRACK 03 AUDIO\r\n    INDEX 01 00:02:00\r\n");
    // Two CD tracks on the scripted drive.
    MciRecorder drive;
    drive.AudioDisc(3, 60000);
    for (const wchar_t* name : {L"cd\\Track02.cda", L"cd\\Track03.cda"})
        songs.Write(name, "RIFF");
    const std::wstring track2 =
        std::wstring(1, wchar_t(towupper(songs.Path()[0]))) + L":\\::AudioCD::0002";
    struct Case {
        std::wstring given;
        std::wstring last;  // the last entry that fitted
    } cases[] = {
        {album, album + L">b.tdec"},
        {songs.Path() + L"sheet", sheet + L"::0001"},
        {set, set + L"::0001"},
        {songs.Path() + L"cd", track2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.given));
        limitMessages = 0;
        ZrFileNameList files;
        files.AddPath(test.given.c_str());
        files.AddPath(set.c_str());  // nothing more goes in
        list.AddFiles(files, false);
        EXPECT_EQ(list.Count(), ZrPlayListRemovalMark);
        EXPECT_EQ(limitMessages, 1);
        EXPECT_EQ(list.Get(ZrPlayListRemovalMark - 1)->path.full, test.last);
        list.DeleteRows({ZrPlayListRemovalMark - 1});
        ASSERT_EQ(list.Count(), ZrPlayListRemovalMark - Room);
    }
}

}  // namespace
