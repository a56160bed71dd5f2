// What the play list takes from a player that opened one of its entries: a
// file of several songs names its entry by the song played, and whether the
// list counts as changed follows what the list's file keeps (an M3U list
// without extended information keeps no titles or lengths). Songs come from
// the test decoder, the archive from the test tar plug-in over the tar files
// made by tests/fixtures/make_play_list_fixtures.sh.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/play_list.h"
#include "app/play_list_length.h"
#include "media/play_list_entry.h"
#include "midi/lcd_control.h"
#include "midi/midi_module.h"
#include "playback/media_player.h"
#include "tests/app/play_list_plugins.h"
#include "tests/media/media_test_files.h"
#include "tests/ui/ui_test_support.h"

namespace {

class PlayListPlayerInfo : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // .tdec songs last 10.01 s.
        ASSERT_TRUE(plugins.Load("frames=441441"));
        song = songs.Write(L"a.tdec", "x");
    }

    // A list of one entry named path, as a list file written elsewhere
    // names it (nothing expanded), not changed since it was read.
    void ListOf(const std::wstring& path) {
        const std::wstring source = songs.WriteUtf8(L"source.m3u8", song + L"\r\n", true);
        ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
        ASSERT_EQ(list.Count(), 1);
        list.Get(0)->path.FromFullName(path.c_str());
        list.modified = false;
    }
    // Opens the entry's song and hands the list what the player learnt.
    void Play(const std::wstring& text) {
        ZrFileName path;
        path.FromFullName(text.c_str());
        ZrMediaPlayer player;
        ASSERT_TRUE(player.Open(path, nullptr, false, nullptr)) << "opens";
        EXPECT_TRUE(list.UpdateEntryFromPlayer(player, path));
        player.Close(false);
    }

    PlayListPlugins plugins;
    TestFolder songs;
    ZrPlayList list;
    std::wstring song;
};

// Played from its first song, a file of several songs names its entry by
// that song, and a file of one song drops the number; either change marks
// the list changed even where nothing else would (an M3U list without
// extended information). Entries of other songs and other kinds keep
// their names. The texts are stored trimmed.
TEST_F(PlayListPlayerInfo, AFileOfSeveralSongsNamesItsEntryByTheSongPlayed) {
    const std::wstring set = songs.Write(L"set.tsng", "x");
    const std::wstring one = songs.Write(L"one.tone", "x");
    songs.Write(L"set.tag",
                "[set.tsng]\r\nArtist= Tag Band \r\n[set.tsng::1]\r\nTitle=  Opening  \r\n");
    const std::wstring album = EnvironmentFolder("ORVAN_PLAY_LIST_FIXTURES") + L"\\album.tar";
    struct Case {
        std::wstring entry;
        std::wstring renamed;
    } cases[] = {
        {set, set + L"::0001"},
        {set + L"::0001", set + L"::0001"},
        {set + L"::0003", set + L"::0003"},
        {one + L"::0001", one},
        {one, one},
        {album + L">set.tsng", album + L">set.tsng::0001"},
        {album + L">one.tone::0001", album + L">one.tone"},
        {song, song},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.entry));
        ListOf(test.entry);
        list.listFileName = songs.Path() + L"mine.m3u";
        list.m3uOptions = 0;
        Play(test.entry);
        EXPECT_EQ(std::wstring(list.Get(0)->path.full), test.renamed);
        EXPECT_EQ(list.modified, test.renamed != test.entry);
        ZrFileName renamed;
        renamed.FromFullName(test.renamed.c_str());
        EXPECT_EQ(list.IndexOf(renamed), 0);
        EXPECT_TRUE(list.Get(0)->infoLoaded);
    }
    ListOf(set);
    Play(set);
    EXPECT_STREQ(list.Get(0)->title, L"Opening");
    EXPECT_STREQ(list.Get(0)->artist, L"Tag Band");
    EXPECT_EQ(list.Get(0)->length, 10010);
}

// A renamed entry that meets the entry of its new name becomes one with it
// as an addition's duplicates do: the one that stood later stays, with the
// played mark and the playing row of the other, and takes what was learnt
// when its length was unknown. The list tells its owner (OnListChanged drops
// the song opened ahead). Without such an entry nothing merges.
TEST_F(PlayListPlayerInfo, ARenamedEntryMergesWithTheEntryOfItsNewName) {
    const std::wstring set = songs.Write(L"set.tsng", "x");
    const std::wstring one = songs.Write(L"one.tone", "x");
    struct Case {
        const char* what;
        std::vector<std::wstring> entries;
        int opened;  // the row played; the other entry of its name is marked played
        std::vector<std::wstring> merged;
        int playing;
        int changes;  // OnListChanged
    } const cases[] = {
        {"plain before numbered", {set, song, set + L"::0001"}, 0, {song, set + L"::0001"}, 1, 1},
        {"numbered before plain", {set + L"::0001", song, set}, 2, {song, set + L"::0001"}, 1, 1},
        {"one song, numbered first", {one + L"::0001", song, one}, 0, {song, one}, 1, 1},
        {"one song, plain first", {one, one + L"::0001", song}, 1, {one, song}, 0, 1},
        {"no other entry", {set, song}, 0, {set + L"::0001", song}, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::wstring text;
        for (const std::wstring& entry : test.entries)
            text += entry + L"\r\n";
        const std::wstring source = songs.WriteUtf8(L"source.m3u8", text, true);
        ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
        ASSERT_EQ(list.Count(), int(test.entries.size()));
        const std::wstring opened = test.entries[size_t(test.opened)];
        for (int row = 0; row < list.Count(); ++row) {
            const std::wstring name = list.Get(row)->path.full;
            if (row != test.opened && name != song)
                list.MarkPlayed(row, true);
        }
        ASSERT_TRUE(list.SetPlaying(ZrFileName(opened.c_str())));
        list.modified = false;
        int changes = 0;
        list.OnListChanged = [&changes]() { ++changes; };
        Play(opened);
        list.OnListChanged = nullptr;
        std::vector<std::wstring> names;
        for (int row = 0; row < list.Count(); ++row)
            names.push_back(list.Get(row)->path.full);
        EXPECT_EQ(names, test.merged);
        EXPECT_EQ(list.Playing(), test.playing);
        EXPECT_EQ(changes, test.changes);
        EXPECT_TRUE(list.modified);
        const ZrPlayListItem* kept = list.Get(test.playing);
        ASSERT_TRUE(kept);
        // What the player learnt, wherever the entry that stays stood.
        EXPECT_NE(kept->title[0], L'\0');
        EXPECT_GE(kept->length, 0);
        EXPECT_EQ(kept->played, test.changes != 0);
    }
}

// Which differences between the entry and what the player learnt make the
// list changed, by what the list's file keeps: any list of our own kinds
// keeps everything; an M3U list only with extended information, and then
// lengths in whole seconds and no kinds.
TEST_F(PlayListPlayerInfo, WhatThePlayerLearntChangesTheListWhereItsFileKeepsIt) {
    // What the player tells of the song.
    ListOf(song);
    Play(song);
    const ZrPlayListItem* known = list.Get(0);
    const std::wstring title = known->title;
    const std::wstring artist = known->artist;
    const int32_t module = known->module;
    ASSERT_EQ(known->length, 10010);
    ASSERT_EQ(known->companions, 0u);

    struct Kept {
        const wchar_t* file;
        int options;
    } const kinds[] = {{L"", 0}, {L"mine.zrm", 0}, {L"mine.m3u", 0}, {L"mine.m3u8", 1}};
    struct Case {
        const char* what;
        void (*prepare)(ZrPlayListItem* entry);
        int changed[4];  // by kinds, 1: changed
    } const cases[] = {
        {"nothing new", [](ZrPlayListItem*) {}, {0, 0, 0, 0}},
        {"no title yet",
         [](ZrPlayListItem* e) { e->SetText(L"", std::wstring(e->artist).c_str()); },
         {1, 1, 0, 1}},
        {"another artist",
         [](ZrPlayListItem* e) { e->SetText(std::wstring(e->title).c_str(), L"Other"); },
         {1, 1, 0, 1}},
        {"a screen was beside it",
         [](ZrPlayListItem* e) { e->companions = ZrCompanionSherryWrd; },
         {1, 1, 0, 1}},
        {"the same whole seconds", [](ZrPlayListItem* e) { e->length = 10000; }, {1, 1, 0, 0}},
        {"another second", [](ZrPlayListItem* e) { e->length = 9000; }, {1, 1, 0, 1}},
        {"length unknown", [](ZrPlayListItem* e) { e->length = -1; }, {1, 1, 0, 1}},
        {"another kind", [](ZrPlayListItem* e) { e->module = ZrMidiModuleGm; }, {1, 1, 0, 0}},
    };
    for (const Case& test : cases) {
        for (size_t kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << test.what << ", list file \""
                                            << testing::PrintToString(kinds[kind].file) << "\"");
            ListOf(song);
            list.listFileName = kinds[kind].file[0] ? songs.Path() + kinds[kind].file : L"";
            list.m3uOptions = kinds[kind].options;
            ZrPlayListItem* entry = list.Get(0);
            entry->SetText(title.c_str(), artist.c_str());
            entry->length = 10010;
            entry->module = module;
            entry->companions = 0;
            test.prepare(entry);
            Play(song);
            EXPECT_EQ(list.modified, test.changed[kind] != 0);
            // Whatever the list keeps, the entry takes what the player learnt.
            EXPECT_EQ(std::wstring(list.Get(0)->title), title);
            EXPECT_EQ(std::wstring(list.Get(0)->artist), artist);
            EXPECT_EQ(list.Get(0)->length, 10010);
            EXPECT_EQ(list.Get(0)->module, module);
            EXPECT_EQ(list.Get(0)->companions, 0u);
        }
    }
}

// The lyric kinds of an entry are the kind the player shows when it looked
// for lyrics (it does with an LCD attached); a player that did not look
// leaves the kinds the entry knew.
TEST_F(PlayListPlayerInfo, LyricKindsComeFromAPlayerThatLookedForThem) {
    songs.Write(L"a.lrc", "[00:00.00]la\n");
    struct Case {
        const char* what;
        bool lcd;
        uint32_t known;
        uint32_t stored;
    } const cases[] = {
        {"no LCD", false, ZrCompanionLrc | ZrCompanionTxt, ZrCompanionLrc | ZrCompanionTxt},
        {"no LCD, none known", false, 0, 0},
        {"an LCD", true, ZrCompanionLrc | ZrCompanionTxt, ZrCompanionLrc},
        {"an LCD, none known", true, 0, ZrCompanionLrc},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ListOf(song);
        list.Get(0)->companions = test.known;
        TZrLCD lcd;
        ZrMediaPlayer player;
        if (test.lcd)
            player.SetLCD(&lcd);
        ASSERT_TRUE(player.Open(ZrFileName(song.c_str()), nullptr, false, nullptr));
        EXPECT_TRUE(list.UpdateEntryFromPlayer(player, ZrFileName(song.c_str())));
        player.Close(false);
        player.SetLCD(nullptr);
        EXPECT_EQ(list.Get(0)->companions, test.stored);
        EXPECT_EQ(list.Get(0)->icon, ZrCompanionFlagsToIndex(test.stored));
    }
}

// Lengths found in the background open each song of a file of several
// songs by its own entry: the three entries keep their names (none merges
// with another) and each learns its length, and a list whose file keeps no
// lengths is not changed by it.
TEST_F(PlayListPlayerInfo, BackgroundLengthsKeepTheSongsOfAFileOfSeveral) {
    const std::wstring set = songs.Write(L"set.tsng", "x");
    const std::vector<std::wstring> names = {set + L"::0001", set + L"::0002", set + L"::0003",
                                             song};
    std::wstring text;
    for (const std::wstring& name : names)
        text += name + L"\r\n";
    const std::wstring source = songs.WriteUtf8(L"mine.m3u", text, true);
    ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
    list.m3uOptions = 0;
    list.modified = false;
    int changes = 0;
    list.OnListChanged = [&changes]() { ++changes; };
    ZrPlayListLengthProbe probe(list, [](int* first, int* count) {
        *first = 0;
        *count = 2;
    });
    bool done = false;
    probe.OnDone = [&]() { done = true; };
    probe.SetMode(2);
    ASSERT_TRUE(PumpUntil([&]() { return done; }, 60000));
    probe.SetMode(0);
    list.OnListChanged = nullptr;
    std::vector<std::wstring> now;
    for (int row = 0; row < list.Count(); ++row) {
        now.push_back(list.Get(row)->path.full);
        EXPECT_EQ(list.Get(row)->length, 10010) << row;
    }
    EXPECT_EQ(now, names);
    EXPECT_FALSE(list.modified);
    EXPECT_EQ(changes, 0);
}

}  // namespace
