// The play list's files: each of the four forms written and read back through
// the list reader, the M3U path rules, a failed save keeping the old file,
// the working list with its state file, and the list's limit.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "app/play_list.h"
#include "app/play_list_files.h"
#include "base/files/folders.h"
#include "base/settings/app_init.h"
#include "base/text/string_table.h"
#include "base/text/text_encoding.h"
#include "tests/gix/host/host_test_support.h"

namespace {

class PlayListFiles : public ::testing::Test {
protected:
    PlayListFiles() {
        ZrAppInit();
        ZrStringTableCreate();
    }
    ~PlayListFiles() override {
        ZrStringTableDestroy();
        ZrAppDone();
    }
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder = std::wstring(temp) + L"orvan_listfiles_" + std::to_wstring(GetCurrentProcessId()) +
                 L"\\";
        ZrCreateFolders(folder.c_str(), true);
    }
    void TearDown() override {
        std::wstring from = folder;
        from.push_back(0);
        SHFILEOPSTRUCTW operation = {};
        operation.wFunc = FO_DELETE;
        operation.pFrom = from.c_str();
        operation.fFlags = FOF_NO_UI;
        SHFileOperationW(&operation);
    }
    // A list of the paths (one per line, read as written).
    void Fill(ZrPlayList& list, const std::vector<std::wstring>& paths) {
        std::wstring text;
        for (const std::wstring& path : paths)
            text += path + L"\r\n";
        const std::wstring source = folder + L"source.m3u8";
        char* utf8 = nullptr;
        ZrWideToUtf8Alloc(text.c_str(), &utf8, -1);
        WriteBytes(source, std::string("\xEF\xBB\xBF") + utf8);
        free(utf8);
        ASSERT_TRUE(list.LoadList(ZrFileName(source.c_str()), false));
        ASSERT_EQ(list.Count(), int(paths.size()));
        // As given: the reader turns '/' of M3U lines into '\'.
        for (int index = 0; index < list.Count(); ++index)
            list.Get(index)->path.FromFullName(paths[size_t(index)].c_str());
        list.listFileName.clear();
    }
    std::wstring folder;
};

struct Entry {
    const wchar_t* path;
    const wchar_t* title;
    const wchar_t* artist;
    int32_t length;
    int32_t module;
    uint32_t companions;
    bool played;
    bool archived;  // inside an archive: M3U leaves it out
};

// Every kind of entry a list holds.
const Entry Entries[] = {
    {L"C:\\music\\one.mpc", L"One", L"Band", 61500, 255, ZrCompanionLrc, true, false},
    {L"C:\\music\\songs.zip>dir/two.mid", L"Two", L"", 120000, 67, ZrCompanionMimpiWrd, false,
     true},
    {L"C:\\music\\outer.zip>inner.lzh>deep/three.mid", L"Three", L"X", -1, 65,
     ZrCompanionKra | ZrCompanionNeoWrd, false, true},
    {L"C:\\music\\album.cue::0002", L"Four", L"Cue Artist", 200000, 255, 0, true, false},
    {L"C:\\game\\tunes.nsf::0012", L"Five", L"", 90000, 255, ZrCompanionTxt, false, false},
    {L"D:\\::AudioCD::0003", L"Track 3", L"", 180000, 255, 0, false, false},
    {L"C:\\曲\\歌.mpc", L"歌", L"歌手", 1000, 255, ZrCompanionSherryWrd, false, false},
    {L"C:\\music\\\x0E01\x0E02.mpc", L"\x0E01", L"", 2000, 255, 0, true, false},
};

void FillEntries(ZrPlayList& list) {
    for (int index = 0; index < list.Count(); ++index) {
        const Entry& expected = Entries[index];
        ZrPlayListItem* entry = list.Get(index);
        entry->SetText(expected.title, expected.artist);
        entry->length = expected.length;
        entry->module = expected.module;
        entry->companions = expected.companions;
        entry->played = expected.played;
    }
}

std::wstring Describe(const ZrPlayListItem* entry, bool full) {
    std::wstring text = std::wstring(entry->path.full) + L"|" + entry->title + L"|" +
                        entry->artist + L"|" + std::to_wstring(entry->length);
    if (full) {
        text += L"|" + std::to_wstring(entry->module) + L"|" + std::to_wstring(entry->companions) +
                L"|" + std::to_wstring(entry->played);
    }
    return text;
}

TEST_F(PlayListFiles, EachFormReadsBackAsWrittenByteForByte) {
    struct Case {
        const wchar_t* name;
        int options;
        bool ansi;
        bool m3u;
    } cases[] = {
        {L"list.zrmu", 0, false, false},
        {L"list.zrm", 0, true, false},
        {L"list.m3u8", 1, false, true},
        {L"list.m3u", 1, true, true},
    };
    std::vector<std::wstring> paths;
    for (const Entry& entry : Entries)
        paths.push_back(entry.path);
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << std::string(test.name, test.name + wcslen(test.name)));
        ZrPlayList list;
        Fill(list, paths);
        FillEntries(list);
        const std::wstring path = folder + test.name;
        ASSERT_TRUE(list.SaveList(path.c_str(), test.options));
        EXPECT_EQ(list.listFileName, path);

        // What each form keeps: M3U no archive members, the ANSI forms no
        // path the code page cannot hold.
        std::vector<std::wstring> expected;
        bool leftOut = false;
        for (const Entry& entry : Entries) {
            const bool kept =
                !(test.m3u && entry.archived) && !(test.ansi && ZrIsNotAnsiSafe(entry.path));
            leftOut |= !kept;
            if (!kept)
                continue;
            if (test.m3u) {
                // Seconds, cut; the artist and title of "#EXTINF:".
                const int32_t length = entry.length < 0 ? -1 : entry.length / 1000 * 1000;
                expected.push_back(std::wstring(entry.path) + L"|" + entry.title + L"|" +
                                   entry.artist + L"|" + std::to_wstring(length));
            } else {
                wchar_t text[600];
                swprintf(text, 600, L"%ls|%ls|%ls|%d|%d|%u|%d", entry.path, entry.title,
                         entry.artist, entry.length, entry.module, entry.companions,
                         int(entry.played));
                expected.push_back(text);
            }
        }
        EXPECT_EQ(list.modified, test.m3u && leftOut);
        EXPECT_TRUE(leftOut || !test.ansi) << "the table holds a name no ANSI form can hold";

        ZrPlayList back;
        ASSERT_TRUE(back.LoadList(ZrFileName(path.c_str()), false));
        std::vector<std::wstring> read;
        for (int index = 0; index < back.Count(); ++index)
            read.push_back(Describe(back.Get(index), !test.m3u));
        EXPECT_EQ(read, expected);

        // Written again from what was read: the same bytes.
        const std::wstring again = folder + L"again_" + test.name;
        ASSERT_TRUE(back.SaveList(again.c_str(), test.options));
        EXPECT_EQ(ReadBytes(again), ReadBytes(path));
    }
}

TEST_F(PlayListFiles, ZrmuStartsWithTheMarkTheNameLineAndTheHeader) {
    ZrPlayList list;
    Fill(list, {L"C:\\a.mpc"});
    const std::wstring path = folder + L"head.zrmu";
    ASSERT_TRUE(list.SaveList(path.c_str(), 0));
    const std::string bytes = ReadBytes(path);
    const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data() + 2),
                            (bytes.size() - 2) / 2);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(text.find(L"ZrMIDI Player Play List\r\n;↑ヘッダー情報です。改変しないで下さい。\r\n"),
              0u);
    // The version of the program that wrote it, as its version resource
    // carries it.
    EXPECT_NE(text.find(L"\r\n;このリストファイルは Orvane Player Version 0.1.0.0 0.1a 2026 12/14 "
                        L"によって作成されました。\r\n"),
              std::wstring::npos);
    const std::wstring record = L";\r\n0:C:\\a.mpc\r\n1:\r\n2:\r\n3:\r\n4:-1\r\n5:MPC\r\n6:0\r\n7:"
                                L"0\r\n8:0\r\n9:0\r\nA:0\r\n@\r\n";
    ASSERT_GT(text.size(), record.size());
    EXPECT_EQ(text.substr(text.size() - record.size()), record);
}

TEST_F(PlayListFiles, M3uPathsFollowTheRelativeAndDriveOptions) {
    const std::wstring lists = folder + L"lists\\";
    ZrCreateFolders(lists.c_str(), true);
    const std::wstring root = folder.substr(0, 2);  // "C:" or the like
    const std::wstring other = folder.substr(2) + L"other\\c.mpc";
    ZrPlayList list;
    Fill(list,
         {lists + L"a.mpc", lists + L"sub\\b.mpc", root + other, L"\\\\server\\share\\d.mpc"});
    struct Case {
        int options;
        std::vector<std::wstring> lines;
    } cases[] = {
        {0, {lists + L"a.mpc", lists + L"sub\\b.mpc", root + other, L"\\\\server\\share\\d.mpc"}},
        {2, {L"a.mpc", L"sub\\b.mpc", root + other, L"\\\\server\\share\\d.mpc"}},
        {4,
         {lists.substr(2) + L"a.mpc", lists.substr(2) + L"sub\\b.mpc", other,
          L"\\\\server\\share\\d.mpc"}},
        {6, {L"a.mpc", L"sub\\b.mpc", other, L"\\\\server\\share\\d.mpc"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.options);
        const std::wstring path = lists + L"paths.m3u8";
        ASSERT_TRUE(list.SaveList(path.c_str(), test.options));
        EXPECT_FALSE(list.modified);
        std::wstring expected;
        for (const std::wstring& line : test.lines)
            expected += line + L"\r\n";
        char* utf8 = nullptr;
        ZrWideToUtf8Alloc(expected.c_str(), &utf8, -1);
        EXPECT_EQ(ReadBytes(path), std::string("\xEF\xBB\xBF") + utf8);
        free(utf8);
        ZrPlayList back;
        ASSERT_TRUE(back.LoadList(ZrFileName(path.c_str()), false));
        ASSERT_EQ(back.Count(), list.Count());
        for (int index = 0; index < back.Count(); ++index)
            EXPECT_STREQ(back.Get(index)->path.full, list.Get(index)->path.full);
    }
}

TEST_F(PlayListFiles, AFailedSaveKeepsTheOldFileAndTheListsName) {
    ZrPlayList list;
    Fill(list, {L"C:\\a.mpc", L"C:\\b.mpc"});
    list.listFileName = L"C:\\before.zrmu";
    list.modified = true;
    const std::wstring path = folder + L"held.zrmu";
    WriteBytes(path, "old");
    // Held open without sharing: it cannot be replaced.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::wstring missing = folder + L"no such folder\\list.zrmu";
    for (const std::wstring& target : {path, missing}) {
        EXPECT_FALSE(list.SaveList(target.c_str(), 0));
        EXPECT_EQ(list.listFileName, L"C:\\before.zrmu");
        EXPECT_TRUE(list.modified);
    }
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), "old");
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << "no temporary file is left behind";
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);
}

class ListState : public PlayListFiles {
protected:
    void SetUp() override {
        PlayListFiles::SetUp();
        state = folder + L"cache\\state.bin";
        working = folder + L"cache\\default.zrmu";
    }
    std::wstring state;
    std::wstring working;
};

std::vector<std::wstring> Paths(int count) {
    std::vector<std::wstring> paths;
    for (int n = 0; n < count; ++n)
        paths.push_back(L"C:\\songs\\" + std::to_wstring(1000 + n) + L".mpc");
    return paths;
}

TEST_F(ListState, OrderMarksAndNameSurviveAClose) {
    const std::wstring named = folder + L"mine.zrmu";
    // A list of its own, inside nested archives (the time is the outer
    // archive's) and an unnamed one.
    const std::wstring archive = folder + L"lists.zip";
    WriteBytes(archive, "PK");
    for (const std::wstring& name :
         {named, archive + L">inner.zip>deep/mine.zrmu", std::wstring()}) {
        SCOPED_TRACE(testing::Message() << name.size());
        ZrPlayList list;
        Fill(list, Paths(40));
        for (int index = 0; index < 40; ++index) {
            list.Get(index)->SetText(std::to_wstring(index % 7).c_str(), L"");
            list.Get(index)->played = index % 3 == 0;
        }
        if (name == named) {
            ASSERT_TRUE(list.SaveList(named.c_str(), 0));
        }
        list.listFileName = name;
        list.modified = true;
        std::vector<int> selection;
        list.ColumnClick(0, &selection);
        list.ColumnClick(0, &selection);  // descending by title
        std::vector<std::wstring> shown;
        for (int index = 0; index < list.Count(); ++index)
            shown.push_back(Describe(list.Get(index), true));
        ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));
        // The list's own order and name are unchanged by the save.
        EXPECT_EQ(list.listFileName, name);
        EXPECT_EQ(Describe(list.Get(0), true), shown[0]);

        ZrPlayList next;
        ASSERT_TRUE(next.LoadListState(state.c_str(), working.c_str(), name.c_str()));
        std::vector<std::wstring> restored;
        for (int index = 0; index < next.Count(); ++index)
            restored.push_back(Describe(next.Get(index), true));
        EXPECT_EQ(restored, shown);
        EXPECT_EQ(next.listFileName, name);
        EXPECT_TRUE(next.modified);
        EXPECT_TRUE(next.Arranged());
        EXPECT_EQ(next.SortColumn(), 0);
        EXPECT_EQ(next.SortState(0), 255);
        // The header's third click gives the list's own order back.
        next.ColumnClick(0, &selection);
        EXPECT_STREQ(next.Get(0)->path.full, L"C:\\songs\\1000.mpc");
        EXPECT_STREQ(next.Get(39)->path.full, L"C:\\songs\\1039.mpc");
    }
}

TEST_F(ListState, AStateThatDoesNotMatchIsIgnored) {
    const std::wstring named = folder + L"mine.zrmu";
    ZrPlayList list;
    Fill(list, Paths(3));
    ASSERT_TRUE(list.SaveList(named.c_str(), 0));
    ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));
    EXPECT_FALSE(ZrPlayList().LoadListState(state.c_str(), working.c_str(), L"C:\\other.zrmu"));
    EXPECT_FALSE(ZrPlayList().LoadListState(L"", working.c_str(), named.c_str()));
    // Changed outside the program: its time differs.
    HANDLE file = CreateFileW(named.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILETIME later = {0x12345678, 0x01DA0000};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &later));
    CloseHandle(file);
    EXPECT_FALSE(ZrPlayList().LoadListState(state.c_str(), working.c_str(), named.c_str()));
}

// A state file that cannot be read as one (garbage, empty, a name length
// of 0xFFFFFFFF, cut short, a count of marks that does not fit) says nothing
// against the working list written with it: the list comes back, its marks
// as written with its entries, under the remembered name. A start with such
// a state began with an empty list, which the close then wrote over the
// working list. A state of another list or of a list file changed since is
// no damaged one: the list file is read as it now is.
TEST_F(ListState, ADamagedStateKeepsTheWorkingList) {
    ZrPlayList list;
    Fill(list, Paths(40));
    list.Get(1)->played = true;
    ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));
    const std::string good = ReadBytes(state);
    std::string random(200, '\0');
    for (size_t n = 0; n < random.size(); ++n)
        random[n] = char((n * 7919 + 13) % 251);
    std::string otherCount = good;
    otherCount[13] = 9;  // the word count, right after name length, time and modified
    const struct {
        const char* name;
        std::string bytes;
        bool damaged;
    } cases[] = {
        {"random bytes", random, true},
        {"empty", "", true},
        {"name length 0xFFFFFFFF", std::string("\xFF\xFF\xFF\xFF", 4) + good.substr(4), true},
        {"cut inside the time", good.substr(0, 8), true},
        {"another count of marks", otherCount, true},
        {"the good state", good, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        WriteBytes(state, test.bytes);
        ZrPlayList next;
        bool unreadable = false;
        const bool applied = next.LoadListState(state.c_str(), working.c_str(), L"", &unreadable);
        EXPECT_EQ(unreadable, test.damaged);
        EXPECT_EQ(applied, !test.damaged);
        if (unreadable) {
            ZrPlayList kept;
            ASSERT_TRUE(kept.LoadWorkingList(working.c_str(), L""));
            ASSERT_EQ(kept.Count(), 40);
            EXPECT_TRUE(kept.Get(1)->played);
            EXPECT_FALSE(kept.Get(2)->played);
            EXPECT_FALSE(kept.modified);
        }
    }
    // Another list's state is not damaged.
    WriteBytes(state, good);
    bool unreadable = true;
    EXPECT_FALSE(
        ZrPlayList().LoadListState(state.c_str(), working.c_str(), L"C:\\other.zrmu", &unreadable));
    EXPECT_FALSE(unreadable);
}

// A working list kept without its state, under the name of a list file, is
// changed only where it differs from that file as the file now reads: its
// entries, and the played marks where the file keeps them. It counted as
// changed on every such start, and since the close keeps the mark, every
// later close asked whether to save a list nobody had touched.
TEST_F(ListState, AWorkingListKeptWithoutItsStateIsChangedOnlyWhereItDiffersFromItsFile) {
    ZrPlayList list;
    Fill(list, Paths(40));
    list.Get(1)->played = true;
    ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));
    const std::wstring same = folder + L"same.zrmu";
    const std::wstring paths = folder + L"paths.m3u8";
    const std::wstring marks = folder + L"marks.zrmu";
    const std::wstring fewer = folder + L"fewer.zrmu";
    ASSERT_TRUE(list.SaveList(same.c_str(), 0));
    ASSERT_TRUE(list.SaveList(paths.c_str(), 0));
    list.Get(1)->played = false;
    ASSERT_TRUE(list.SaveList(marks.c_str(), 0));
    list.DeleteAt(39);
    ASSERT_TRUE(list.SaveList(fewer.c_str(), 0));
    const struct {
        std::wstring name;
        bool changed;
    } cases[] = {
        {same, false},                     // saved from the same list
        {paths, false},                    // the same songs; the file keeps no marks
        {marks, true},                     // one played mark fewer
        {fewer, true},                     // one song fewer
        {folder + L"missing.zrmu", true},  // no file to compare with
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.name.substr(folder.size()));
        ZrPlayList named;
        ASSERT_TRUE(named.LoadWorkingList(working.c_str(), test.name.c_str()));
        EXPECT_EQ(named.listFileName, test.name);
        EXPECT_EQ(named.Count(), 40);
        EXPECT_EQ(named.modified, test.changed);
    }
}

TEST_F(ListState, PlayedMarksTakeOneBitPerEntryInWholeWords) {
    ZrPlayList list;
    Fill(list, Paths(64));
    list.Get(0)->played = true;
    list.Get(33)->played = true;
    list.Get(63)->played = true;
    ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));
    const std::string bytes = ReadBytes(state);
    // Name length 0, time 0, modified, three words (the last one empty), no order.
    ASSERT_EQ(bytes.size(), 4u + 8u + 1u + 4u + 12u);
    const auto word = [&](size_t at) {
        uint32_t value;
        memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    EXPECT_EQ(word(13), 3u);
    EXPECT_EQ(word(17), 1u);
    EXPECT_EQ(word(21), 0x80000002u);
    EXPECT_EQ(word(25), 0u);
}

// The working list and the state byte for byte, with the list shown in its
// own order, sorted, sorted the other way and with rows moved: every record
// as the format's table gives its lines, in the list's own order, the
// marks in that order and, for an arranged list, the sort and each entry's
// shown row; a ZRM list in the code page likewise. The close of a big list
// finds the list's own order without moving its rows: a record, a mark or a
// row taken from the shown order shows here.
TEST_F(ListState, TheWorkingListAndTheStateHoldTheListsOwnOrderByteForByte) {
    std::vector<std::wstring> paths;
    for (const Entry& entry : Entries)
        paths.push_back(entry.path);
    const int count = int(paths.size());
    // The lines of an entry's record.
    const auto record = [](const ZrPlayListItem* entry) {
        const uint32_t flags = entry->companions;
        wchar_t kind[64];
        std::wstring text = L"0:" + std::wstring(entry->path.container) + L"\r\n1:" +
                            (entry->path.member ? entry->path.member : L"") + L"\r\n2:" +
                            entry->title + L"\r\n3:" + entry->artist + L"\r\n4:" +
                            std::to_wstring(entry->length) + L"\r\n5:" +
                            ZrGetKindText(kind, sizeof(kind), entry) + L"\r\n";
        text += flags & ZrCompanionMimpiWrd ? L"6:1\r\n" : L"6:0\r\n";
        text += flags & ZrCompanionSherryWrd ? L"7:1\r\n" : L"7:0\r\n";
        text += flags & ZrCompanionKra   ? L"8:3\r\n"
                : flags & ZrCompanionLrc ? L"8:2\r\n"
                : flags & ZrCompanionTxt ? L"8:1\r\n"
                                         : L"8:0\r\n";
        text += flags & ZrCompanionNeoWrd ? L"9:1\r\n" : L"9:0\r\n";
        text += entry->played ? L"A:1\r\n@\r\n" : L"A:0\r\n@\r\n";
        return text;
    };
    const auto value = [](auto number) {
        return std::string(reinterpret_cast<const char*>(&number), sizeof(number));
    };
    const struct {
        const char* name;
        std::function<void(ZrPlayList&)> arrange;
        bool arranged;
        int32_t column;
        int32_t sort;
    } cases[] = {
        {"own order", [](ZrPlayList&) {}, false, 0, 0},
        {"by title", [](ZrPlayList& list) { list.ColumnClick(0, nullptr); }, true, 0, 1},
        {"by length, descending",
         [](ZrPlayList& list) {
             list.ColumnClick(2, nullptr);
             list.ColumnClick(2, nullptr);
         },
         true, 2, -1},
        {"rows moved",
         [](ZrPlayList& list) {
             std::vector<int> selection = {5, 7};
             list.MoveSelection(1, &selection);
         },
         true, -1, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ZrPlayList list;
        Fill(list, paths);
        FillEntries(list);
        list.modified = true;
        test.arrange(list);
        ASSERT_EQ(list.Arranged(), test.arranged);
        // Where each entry of the list's own order (the order it was read
        // in) is shown.
        std::vector<int32_t> shownAt;
        for (const std::wstring& path : paths) {
            int row = 0;
            while (row < count && list.Get(row)->path.full != path)
                ++row;
            shownAt.push_back(row);
        }
        ASSERT_EQ(shownAt != std::vector<int32_t>({0, 1, 2, 3, 4, 5, 6, 7}), test.arranged)
            << "an arranged list is shown in another order";
        ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));

        std::string expectedState =
            value(uint32_t(0)) + value(uint64_t(0)) + value(uint8_t(1)) + value(uint32_t(1));
        uint32_t marks = 0;
        for (int entry = 0; entry < count; ++entry)
            marks |= Entries[entry].played ? 1u << entry : 0;
        expectedState += value(marks);
        if (test.arranged) {
            expectedState += value(test.column) + value(test.sort) + value(uint32_t(count));
            for (int32_t row : shownAt)
                expectedState += value(row);
        }
        EXPECT_EQ(ReadBytes(state), expectedState);

        // The header as the program writes it, then the records.
        const std::string bytes = ReadBytes(working);
        ASSERT_EQ(bytes.size() % 2, 0u);
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        const size_t records = text.find(L"\r\n0:") + 2;
        ASSERT_NE(records, std::wstring::npos + 2);
        std::wstring expected;
        for (int32_t row : shownAt)
            expected += record(list.Get(row));
        EXPECT_EQ(text.substr(0, 1), L"\xFEFF");
        EXPECT_EQ(text.substr(records), expected);

        // In the code page, in the shown order, without the path it cannot hold.
        const std::wstring ansiPath = folder + L"list.zrm";
        ASSERT_TRUE(list.SaveList(ansiPath.c_str(), 0));
        std::wstring shown = text.substr(1, records - 1);
        for (int row = 0; row < count; ++row) {
            if (!ZrIsNotAnsiSafe(list.Get(row)->path.full))
                shown += record(list.Get(row));
        }
        const int size = WideCharToMultiByte(CP_ACP, 0, shown.c_str(), int(shown.size()), nullptr,
                                             0, nullptr, nullptr);
        std::string ansi(size_t(size), '\0');
        WideCharToMultiByte(CP_ACP, 0, shown.c_str(), int(shown.size()), ansi.data(), size, nullptr,
                            nullptr);
        EXPECT_EQ(ReadBytes(ansiPath), ansi);
    }
}

// The state describes the working list written with it: when that list
// cannot be written, no state is left to be applied to another list.
TEST_F(ListState, NoStateOutlivesAWorkingListThatCouldNotBeWritten) {
    ZrPlayList first;
    Fill(first, Paths(3));
    first.Get(0)->played = true;
    ASSERT_TRUE(first.SaveListState(state.c_str(), working.c_str()));

    ZrPlayList second;
    Fill(second, Paths(4));
    second.Get(3)->played = true;
    HANDLE held = CreateFileW(working.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(second.SaveListState(state.c_str(), working.c_str()));
    CloseHandle(held);

    // The first list with its own marks, as its working list still is.
    ZrPlayList next;
    ASSERT_TRUE(next.LoadListState(state.c_str(), working.c_str(), L""));
    ASSERT_EQ(next.Count(), 3);
    EXPECT_TRUE(next.Get(0)->played);
    EXPECT_FALSE(next.Get(2)->played);
}

// An entry that the list's reader passes over (no absolute path) leaves
// every played mark on its own entry: the marks of the entries after it
// went onto the entry after their own.
TEST_F(ListState, MarksStayOnTheirEntriesPastAnEntryLeftOut) {
    ZrPlayList list;
    Fill(list, Paths(5));
    list.Get(1)->path = ZrFileName(L"relative.mpc");
    list.Get(2)->played = true;
    list.Get(4)->played = true;
    ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));

    ZrPlayList next;
    ASSERT_TRUE(next.LoadListState(state.c_str(), working.c_str(), L""));
    std::vector<std::wstring> marked;
    for (int index = 0; index < next.Count(); ++index) {
        if (next.Get(index)->played)
            marked.push_back(next.Get(index)->path.full);
    }
    EXPECT_EQ(next.Count(), 4);
    EXPECT_EQ(marked, (std::vector<std::wstring>{L"C:\\songs\\1002.mpc", L"C:\\songs\\1004.mpc"}));
}

// The sort comes after the words of marks, one more word than whole words
// of 32 entries: a list of 32 or 64 entries came back unsorted (its sort
// was read from the last word of marks).
TEST_F(ListState, ASortedListOfWholeWordsOfEntriesComesBackSorted) {
    for (int count : {31, 32, 64}) {
        SCOPED_TRACE(count);
        ZrPlayList list;
        Fill(list, Paths(count));
        std::vector<int> selection;
        list.ColumnClick(4, &selection);
        list.ColumnClick(4, &selection);  // descending by path
        ASSERT_TRUE(list.SaveListState(state.c_str(), working.c_str()));
        ZrPlayList next;
        ASSERT_TRUE(next.LoadListState(state.c_str(), working.c_str(), L""));
        EXPECT_TRUE(next.Arranged());
        EXPECT_EQ(next.SortColumn(), 4);
        EXPECT_STREQ(next.Get(0)->path.full, list.Get(0)->path.full);
    }
}

TEST_F(PlayListFiles, MissingFilesLeaveTheList) {
    const std::wstring song = folder + L"here.mpc";
    const std::wstring archive = folder + L"songs.zip";
    WriteBytes(song, "MPCK");
    WriteBytes(archive, "PK");
    ZrPlayList list;
    Fill(list, {song, folder + L"gone.mpc", L"D:\\::AudioCD::0002", archive + L">a/b.mpc",
                folder + L"gone.zip>c.mpc", song + L"::0002"});
    ASSERT_TRUE(list.SetPlaying(list.Get(3)->path));
    EXPECT_EQ(list.RemoveMissing(), 3);
    std::vector<std::wstring> kept;
    for (int index = 0; index < list.Count(); ++index)
        kept.push_back(list.Get(index)->path.full);
    EXPECT_EQ(kept, (std::vector<std::wstring>{song, archive + L">a/b.mpc", song + L"::0002"}));
    EXPECT_EQ(list.Playing(), 1) << "the playing row stays on its entry";
}

// One limit everywhere: a list file longer than the list stops at it, and
// the user is told.
TEST_F(PlayListFiles, AListLongerThanTheLimitStopsThereAndSaysSo) {
    const std::wstring path = folder + L"long.m3u";
    std::string text;
    text.reserve(size_t(ZrPlayListRemovalMark + 1) * 18);
    char line[32];
    for (int n = 0; n <= ZrPlayListRemovalMark; ++n) {
        snprintf(line, sizeof(line), "C:\\l\\%07d.mpc\r\n", n);
        text += line;
    }
    WriteBytes(path, text);
    ZrPlayList list;
    int told = 0;
    list.OnLimitReached = [&]() { ++told; };
    ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), false));
    EXPECT_EQ(list.Count(), ZrPlayListRemovalMark);
    EXPECT_EQ(told, 1);
    EXPECT_STREQ(list.Get(ZrPlayListRemovalMark - 1)->path.full, L"C:\\l\\1048575.mpc");
    // Nothing more goes in, and each refused addition says so once.
    ASSERT_TRUE(list.LoadList(ZrFileName(path.c_str()), true));
    EXPECT_EQ(list.Count(), ZrPlayListRemovalMark);
    EXPECT_EQ(told, 2);
}

}  // namespace
