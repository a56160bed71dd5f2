// The play list's entries (sort orders, kind texts, queued removals) and its
// operations over a list read from a file: duplicates merged, the first entry
// of an addition, the next entry by play mode and played marks.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/play_list.h"
#include "base/settings/app_init.h"
#include "tests/gix/host/host_test_support.h"

namespace {

ZrPlayListItem* Add(ZrPlayListItems& items, const wchar_t* path, const wchar_t* title,
                    int32_t length) {
    ZrPlayListItem* entry = items.AddNew();
    entry->path = ZrFileName(path);
    entry->SetText(title, L"");
    entry->length = length;
    return entry;
}

std::wstring Titles(const ZrPlayListItems& items) {
    std::wstring text;
    for (int i = 0; i < items.Count(); ++i)
        text += items.Get(i)->title;
    return text;
}

TEST(PlayListItems, SortsByColumnKeepingEqualEntriesInOrder) {
    struct Case {
        int column;
        int direction;
        const wchar_t* order;
    } cases[] = {
        {2, 1, L"BDAC"},   // unknown lengths (-1) first, in their order
        {2, -1, L"CABD"},  // descending: unknown lengths last
        {0, 1, L"ABCD"},  {0, -1, L"DCBA"}, {4, 1, L"DCBA"},  // by path
        {9, 1, L"ABCD"},                                      // an unknown column keeps the order
    };
    for (const Case& test : cases) {
        ZrPlayListItems items;
        Add(items, L"C:\\d.mpc", L"A", 3000);
        Add(items, L"C:\\c.mpc", L"B", -1);
        Add(items, L"C:\\b.mpc", L"C", 9000);
        Add(items, L"C:\\a.mpc", L"D", -1);
        items.Sort(test.column, test.direction);
        EXPECT_EQ(Titles(items), test.order) << test.column << " " << test.direction;
        items.Sort(test.column, test.direction);
        EXPECT_EQ(Titles(items), test.order) << "sorted twice";
    }
}

TEST(PlayListItems, KindTextOfEntries) {
    struct Case {
        const wchar_t* path;
        int32_t module;
        const wchar_t* kind;
    } cases[] = {
        {L"D:\\::AudioCD::0003", 255, L"AudioCD"},
        {L"C:\\music\\album.cue::0002", 255, L"CueSheet"},
        {L"C:\\a.zip>dir/song.mid", 67, L"XG"},
        {L"C:\\game.nsf::0012", 255, L"NSF"},
        {L"C:\\music\\track.cda", 255, L"AudioCD"},
        {L"C:\\music\\song.mpc", 255, L"MPC"},
        {L"C:\\music.d\\noext", 255, L""},
    };
    for (const Case& test : cases) {
        ZrPlayListItems items;
        ZrPlayListItem* entry = Add(items, test.path, L"", -1);
        entry->module = test.module;
        wchar_t kind[64];
        EXPECT_STREQ(ZrGetKindText(kind, sizeof(kind), entry), test.kind);
    }
}

TEST(PlayListItems, RemoveListMarksOneEntryPerListedPath) {
    ZrPlayListItems items;
    for (int copy = 0; copy < 3; ++copy)
        Add(items, L"C:\\Music\\a.mpc", L"a", -1);
    Add(items, L"C:\\Music\\b.zip>dir/b.mpc", L"b", -1);
    Add(items, L"C:\\Music\\c.mpc", L"c", -1);
    for (int i = 0; i < items.Count(); ++i)
        items.Get(i)->temporary = i;
    items.FileNameSort_unstable();
    ZrRemoveList removals;
    removals.Add(L"C:\\Music\\a.mpc");           // one of three copies
    removals.Add(L"c:/music/B.ZIP>dir\\b.mpc");  // the same as the next, once folded
    removals.Add(L"C:\\Music\\b.zip>dir/b.mpc");
    removals.Add(L"C:\\Music\\missing.mpc");
    EXPECT_EQ(removals.DoRemove(&items), 2);
    int marked = 0;
    for (int i = 0; i < items.Count(); ++i)
        marked += items.Get(i)->temporary == ZrPlayListRemovalMark ? 1 : 0;
    EXPECT_EQ(marked, 2);
    items.TemporarySort();
    EXPECT_EQ(items.Get(3)->temporary, ZrPlayListRemovalMark);
    EXPECT_EQ(items.Get(4)->temporary, ZrPlayListRemovalMark);
}

class PlayListFile : public ::testing::Test {
protected:
    // The random generator of random play lives from the start-up.
    PlayListFile() { ZrAppInit(); }
    ~PlayListFile() override { ZrAppDone(); }
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path =
            std::wstring(temp) + L"orvan_list_" + std::to_wstring(GetCurrentProcessId()) + L".m3u";
    }
    void TearDown() override {
        DeleteFileW(path.c_str());
        DeleteFileW((path + L"0.m3u").c_str());
    }
    // A plain M3U list of the paths.
    void Write(const std::vector<std::string>& entries) {
        std::string text;
        for (const std::string& entry : entries)
            text += entry + "\r\n";
        WriteBytes(path, text);
    }
    std::wstring path;
};

std::wstring Path(const ZrPlayList& list, int index) {
    return list.Get(index)->path.full;
}

TEST_F(PlayListFile, DuplicatesMergeIntoTheLaterEntryAndTheFirstAddedIsReported) {
    Write({"C:\\a.mpc", "C:\\b.mpc", "C:\\A.MPC", "C:\\c.mpc"});
    ZrPlayList list;
    std::vector<std::wstring> firsts;
    list.OnFirstAdd = [&](const ZrFileName& entry) { firsts.push_back(entry.full); };
    ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), false));
    ASSERT_EQ(list.Count(), 3);
    // The later entry stays and takes the place of the first one of the addition.
    EXPECT_EQ(Path(list, 0), L"C:\\A.MPC");
    EXPECT_EQ(Path(list, 1), L"C:\\b.mpc");
    EXPECT_EQ(Path(list, 2), L"C:\\c.mpc");
    EXPECT_EQ(firsts, std::vector<std::wstring>{L"C:\\A.MPC"});
    EXPECT_EQ(list.listFileName, path);
    // Appending the same list adds nothing new.
    ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), true));
    EXPECT_EQ(list.Count(), 3);
}

TEST_F(PlayListFile, NextEntryFollowsThePlayModeAndThePlayedMarks) {
    Write({"C:\\1.mpc", "C:\\2.mpc", "C:\\3.mpc", "C:\\4.mpc"});
    ZrPlayList list;
    ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), false));
    ZrFileName next;
    // Nothing plays or is selected: no next entry in sequence.
    EXPECT_FALSE(list.GetNext(true, &next));
    // Nothing selected: the focused row.
    list.Focus(2);
    ASSERT_TRUE(list.GetNext(true, &next));
    EXPECT_STREQ(next.full, L"C:\\3.mpc") << "the focused entry itself";
    list.Select(1);
    ASSERT_TRUE(list.GetNext(true, &next));
    EXPECT_STREQ(next.full, L"C:\\2.mpc") << "the selected entry itself";
    ASSERT_TRUE(list.SetPlaying(ZrFileName(L"C:\\2.mpc")));
    ASSERT_TRUE(list.GetNext(true, &next));
    EXPECT_STREQ(next.full, L"C:\\3.mpc");
    ASSERT_TRUE(list.GetNext(false, &next));
    EXPECT_STREQ(next.full, L"C:\\1.mpc");
    ASSERT_TRUE(list.SetPlaying(ZrFileName(L"C:\\4.mpc")));
    EXPECT_FALSE(list.GetNext(true, &next)) << "the end of the list; repeat is the window's";

    // Only unplayed entries: the search wraps to those before the start.
    list.SetPlayMode(0, true);
    list.MarkPlayed(0, true);
    list.MarkPlayed(3, true);
    ASSERT_TRUE(list.GetNext(true, &next));
    EXPECT_STREQ(next.full, L"C:\\2.mpc");
    list.MarkPlayed(1, true);
    list.MarkPlayed(2, true);
    EXPECT_FALSE(list.GetNext(true, &next));
    list.ClearPlayedMarks(false);
    ASSERT_TRUE(list.GetNext(true, &next));
    EXPECT_STREQ(next.full, L"C:\\1.mpc");

    // Single mode has no next entry; random mode never repeats the playing one.
    list.SetPlayMode(3, false);
    EXPECT_FALSE(list.GetNext(true, &next));
    list.SetPlayMode(1, false);
    for (int draw = 0; draw < 50; ++draw) {
        ASSERT_TRUE(list.GetNext(true, &next));
        EXPECT_STRNE(next.full, L"C:\\4.mpc");
    }
}

// The entry an addition starts with: in random and medley play a random one
// of the added entries (only unplayed ones with played marks), else the
// first added, or with played marks the first unplayed one from there on.
TEST_F(PlayListFile, TheFirstEntryOfAnAdditionFollowsThePlayMode) {
    Write({"C:\\n1.mpc", "C:\\n2.mpc", "C:\\n3.mpc", "C:\\n4.mpc"});
    struct Case {
        int mode;
        bool marks;
        std::vector<int> playedNew;  // added entries (0..3) already played
        std::vector<int> allowed;    // added entries that may come first
    } cases[] = {
        {0, false, {0}, {0}},
        {0, true, {0, 1}, {2}},
        {0, true, {0, 1, 2, 3}, {0}},  // all played: the first added
        {1, false, {}, {0, 1, 2, 3}},
        {2, true, {0, 2}, {1, 3}},
        {1, true, {0, 1, 2, 3}, {0, 1, 2, 3}},  // none unplayed: any added one
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.mode << " " << test.marks);
        std::vector<int> seen(4, 0);
        for (int draw = 0; draw < 60; ++draw) {
            ZrPlayList list;
            // Two entries and the songs to add, some of them played, one
            // of the two playing; adding the songs again merges them, the
            // new entries keeping the marks.
            WriteBytes(path + L"0.m3u", "C:\\old1.mpc\r\nC:\\old2.mpc\r\n");
            ASSERT_TRUE(list.LoadList(ZrFileName((path + L"0.m3u").c_str()), false));
            ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), true));
            for (int n : test.playedNew)
                list.MarkPlayed(2 + n, true);
            ASSERT_TRUE(list.SetPlaying(ZrFileName(L"C:\\old2.mpc")));
            list.SetPlayMode(test.mode, test.marks);
            std::vector<std::wstring> firsts;
            list.OnFirstAdd = [&](const ZrFileName& entry) { firsts.push_back(entry.full); };
            ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), true));
            ASSERT_EQ(list.Count(), 6);
            ASSERT_EQ(firsts.size(), 1u);
            const int chosen = int(firsts[0][4] - L'1');
            ASSERT_TRUE(std::find(test.allowed.begin(), test.allowed.end(), chosen) !=
                        test.allowed.end())
                << std::string(firsts[0].begin(), firsts[0].end());
            ++seen[size_t(chosen)];
        }
        // A random choice reaches every allowed entry.
        for (int n : test.allowed)
            EXPECT_GT(seen[size_t(n)], 0) << n;
    }
}

// Played marks changed for several rows, or all cleared: the rows given
// change, and the list tells that its order's view and the song after the
// playing one may have changed, in that order.
TEST_F(PlayListFile, PlayedMarksOfRowsAndClearingThemTellTheView) {
    Write({"C:\\1.mpc", "C:\\2.mpc", "C:\\3.mpc", "C:\\4.mpc", "C:\\5.mpc"});
    ZrPlayList list;
    ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), false));
    std::string events;
    list.OnArranged = [&]() { events += "A"; };
    list.OnListChanged = [&]() { events += "C"; };
    auto marks = [&]() {
        std::string text;
        for (int n = 0; n < list.Count(); ++n)
            text += list.Get(n)->played ? '1' : '0';
        return text;
    };
    list.SetPlayedOfRows({1, 3, 4, 9, -1}, true);
    EXPECT_EQ(marks(), "01011");
    EXPECT_EQ(events, "AC");
    list.SetPlayedOfRows({4, 0}, false);
    EXPECT_EQ(marks(), "01010");
    list.ClearPlayedMarks(false);
    EXPECT_EQ(marks(), "00000");
    EXPECT_EQ(events, "ACACAC");
}

// The user's changes of played marks change the list (its ZRM file keeps
// them): a mark set or cleared through the rows, or cleared all at once,
// when one changed; a repeat's new round changes nothing of the list.
TEST_F(PlayListFile, MarksTheUserChangesMakeTheListModified) {
    Write({"C:\\1.mpc", "C:\\2.mpc", "C:\\3.mpc"});
    const struct {
        const char* name;
        const char* before;  // the marks first set
        std::function<void(ZrPlayList&)> change;
        bool modified;
    } cases[] = {
        {"rows marked", "000",
         [](ZrPlayList& l) {
             l.SetPlayedOfRows({0, 2}, true);
         },
         true},
        {"rows unmarked", "010", [](ZrPlayList& l) { l.SetPlayedOfRows({1}, false); }, true},
        {"rows already so", "010",
         [](ZrPlayList& l) {
             l.SetPlayedOfRows({0, 2}, false);
         },
         false},
        {"all cleared", "011", [](ZrPlayList& l) { l.ClearPlayedMarks(true); }, true},
        {"none to clear", "000", [](ZrPlayList& l) { l.ClearPlayedMarks(true); }, false},
        {"repeat's round", "111", [](ZrPlayList& l) { l.ClearPlayedMarks(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZrPlayList list;
        ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), false));
        for (int n = 0; n < 3; ++n)
            list.MarkPlayed(n, c.before[n] == '1');
        ASSERT_FALSE(list.modified);
        c.change(list);
        EXPECT_EQ(list.modified, c.modified);
    }
}

// Reading a list: replacing leaves it unchanged, appending changes it,
// except appending to an empty list without a name, which takes the name
// and keeps the flag it had (a list just closed stays to be saved).
TEST_F(PlayListFile, ReadingAListSetsTheModifiedFlag) {
    Write({"C:\\1.mpc", "C:\\2.mpc"});
    const std::wstring other = path + L"0.m3u";
    WriteBytes(other, "C:\\9.mpc\r\n");
    struct Case {
        const char* what;
        bool startEmpty;
        bool named;
        bool modifiedBefore;
        bool append;
        bool modifiedAfter;
    } cases[] = {
        {"replace", false, true, true, false, false},
        {"append to a list", false, true, false, true, true},
        {"append to an empty named list", true, true, false, true, true},
        {"append to an empty unnamed changed list", true, false, true, true, true},
        {"append to an empty unnamed unchanged list", true, false, false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ZrPlayList list;
        if (!test.startEmpty) {
            ASSERT_TRUE(list.LoadList(ZrFileName(other.c_str()), false));
        }
        list.listFileName = test.named ? other : L"";
        list.modified = test.modifiedBefore;
        ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), test.append));
        EXPECT_EQ(list.modified, test.modifiedAfter);
        EXPECT_EQ(list.listFileName, test.startEmpty || !test.append ? path : other);
    }
}

// A save while an addition runs (its step lets the user's Ctrl+S through)
// is refused: half an addition, not yet merged, is written nowhere.
TEST_F(PlayListFile, SavingIsRefusedWhileAnAdditionRuns) {
    class SaveDuringStep : public ZrAddProgress {
    public:
        explicit SaveDuringStep(ZrPlayList& list, std::wstring target)
            : list(list), target(std::move(target)) {}
        void Begin() override {}
        bool Step(const wchar_t*, int) override {
            if (!tried) {
                tried = true;
                saved = list.SaveList(target.c_str(), 0);
            }
            return true;
        }
        void End() override {}
        ZrPlayList& list;
        std::wstring target;
        bool tried = false;
        bool saved = true;
    };
    const std::wstring saved = path + L"0.zrmu";
    ZrPlayList list;
    SaveDuringStep progress(list, saved);
    list.addProgress = &progress;
    ZrFileNameList files;
    files.AddPath(path.c_str());  // any file: the step comes before it is looked at
    WriteBytes(path, "C:\\1.mpc\r\n");
    list.AddFiles(files, false);
    ASSERT_TRUE(progress.tried);
    EXPECT_FALSE(progress.saved);
    EXPECT_EQ(GetFileAttributesW(saved.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(list.listFileName.empty());
    // Once it ended, the save goes through.
    EXPECT_TRUE(list.SaveList(saved.c_str(), 0));
    DeleteFileW(saved.c_str());
}

}  // namespace
