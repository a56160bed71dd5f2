/*
 * Checks how ZrPlayListReader turns list files into entries, and the smaller conversions around
 * it: module names, companion flags, path roots and an entry's texts. The list tests write a file
 * into a TestFolder, open it and call ReadNext until it returns false. For the detailed
 * comparisons ReadAll copies the entries into Expected records and ExpectEntries checks them field
 * by field. The long lists are counted and compared while they are read, which avoids holding
 * copies of all their entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/play_list_reader.h"
#include "media_test_files.h"

namespace {

// One entry as a test expects or found it. The texts are strings of its own, so they stay valid
// when the reader's entry is filled again.
struct Expected {
    std::wstring path;  // the combined text; a leading '*' stands for the list's folder
    std::wstring title;
    std::wstring artist;
    // Milliseconds, or -1 when the list gives no usable length.
    int length;
    // The code ZrMidiModuleFromShortName gives, which is 255 for a missing or unknown name.
    int module;
    uint32_t companions;
    bool played;
};

std::vector<Expected> ReadAll(const std::wstring& listPath, ZrPlayListReader::Kind* kind) {
    std::vector<Expected> entries;
    ZrPlayListReader reader;
    // A list that does not open gives no entries and leaves kind untouched, so callers set it to
    // KindNone beforehand.
    if (!reader.Open(ZrFileName(listPath.c_str())))
        return entries;
    *kind = reader.GetKind();
    ZrPlayListEntry entry;
    while (reader.ReadNext(entry)) {
        // The loop fills one entry object again and again, so its texts have to be copied before
        // the next ReadNext.
        entries.push_back({entry.path.full, entry.title, entry.artist, entry.length, entry.module,
                           entry.companions, entry.played});
    }
    return entries;
}

void ExpectEntries(const std::vector<Expected>& got, const std::vector<Expected>& want,
                   const std::wstring& folder) {
    // A wrong count ends this helper at once. The loop below runs over want and would otherwise
    // read past the end of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        std::wstring path = want[i].path;
        // An entry without a path is a valid expectation, so the first character is looked at only
        // after the test for empty. The scratch folder has a different name in each run, hence the
        // placeholder.
        if (!path.empty() && path[0] == L'*')
            path = folder + path.substr(1);
        EXPECT_EQ(got[i].path, path) << i;
        EXPECT_EQ(got[i].title, want[i].title) << i;
        EXPECT_EQ(got[i].artist, want[i].artist) << i;
        EXPECT_EQ(got[i].length, want[i].length) << i;
        EXPECT_EQ(got[i].module, want[i].module) << i;
        EXPECT_EQ(got[i].companions, want[i].companions) << i;
        EXPECT_EQ(got[i].played, want[i].played) << i;
    }
}

TEST(PlayListEntry, ModuleShortNamesBothWays) {
    const struct {
        int code;
        const wchar_t* name;
    } rows[] = {{65, L"GS"},     {512, L"SC-88"}, {513, L"88Pro"},  {514, L"SC-8850"},
                {67, L"XG"},     {256, L"MU80"},  {257, L"MU90"},   {258, L"MU100"},
                {259, L"MU128"}, {260, L"MU500"}, {261, L"MU1000"}, {262, L"MU2000"},
                {253, L"GM"},    {768, L"GM2"},   {66, L"KORG"},    {254, L"???"}};
    // Each row is checked in both directions, so no two of these codes may share a name.
    for (const auto& row : rows) {
        EXPECT_STREQ(ZrMidiModuleShortName(row.code), row.name);
        EXPECT_EQ(ZrMidiModuleFromShortName(row.name), row.code);
    }
    // 255 stands for no known module: its name is empty, and unknown, empty and null names lead
    // back to it. Case counts, so "mu2000" is not MU2000.
    EXPECT_STREQ(ZrMidiModuleShortName(255), L"");
    EXPECT_STREQ(ZrMidiModuleShortName(999), L"");
    EXPECT_EQ(ZrMidiModuleFromShortName(L"mu2000"), 255);
    EXPECT_EQ(ZrMidiModuleFromShortName(L""), 255);
    EXPECT_EQ(ZrMidiModuleFromShortName(nullptr), 255);
}

TEST(PlayListEntry, CompanionIndexAndText) {
    // Several flags can be set at once, but the result is one index. 0x20 gives 0 when it stands
    // alone; beside another flag in these rows the other one decides, so 0x21 gives 3 and 0x30
    // gives 1. No flag at all gives -1.
    const struct {
        uint32_t flags;
        int index;
    } rows[] = {{0, -1}, {0x21, 3}, {0x24, 5}, {0x22, 4}, {0x18, 2}, {0x30, 1}, {0x20, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(ZrCompanionFlagsToIndex(row.flags), row.index);

    ZrPlayListEntry entry;
    // Tab, carriage return and line feed each become one blank, which is why two blanks stand
    // before the c. A null artist is stored as an empty string.
    entry.SetText(L"a\tb\r\nc", nullptr);
    EXPECT_STREQ(entry.title, L"a b  c");
    EXPECT_STREQ(entry.artist, L"");
    // The old artist becomes the title and the old title the artist. Both sources must stay
    // readable until the new texts are built, or the second one would be lost.
    entry.SetText(entry.artist, entry.title);  // texts from the entry's own block
    EXPECT_STREQ(entry.title, L"");
    EXPECT_STREQ(entry.artist, L"a b  c");
    entry.SetText(L"", nullptr);
    EXPECT_STREQ(entry.title, L"");
    // This compares the pointers, not the texts: when both are empty, title and artist share one
    // empty string.
    EXPECT_EQ(entry.title, entry.artist);
}

TEST(PlayListReader, PathRoots) {
    // The size is in bytes and includes the terminating zero. "D:" needs (2 + 1) * 2 = 6, so 6 is
    // just enough and 4 gives an empty string. \\server\share needs (14 + 1) * 2 = 30, so 20 is
    // too small. A root that does not fit is dropped whole, not cut. A relative path and a server
    // without a share have no root.
    const struct {
        const wchar_t* path;
        int bytes;
        const wchar_t* root;
    } rows[] = {{L"D:\\lists\\a.m3u", 520, L"D:"},
                {L"\\\\server\\share\\lists\\a.m3u", 520, L"\\\\server\\share"},
                {L"\\\\server\\share", 520, L"\\\\server\\share"},
                {L"\\\\server", 520, L""},
                {L"lists\\a.m3u", 520, L""},
                {L"D:\\x", 6, L"D:"},
                {L"D:\\x", 4, L""},
                {L"\\\\server\\share\\x", 20, L""}};
    for (const auto& row : rows) {
        // The buffer starts with other text, so an empty result proves that the function wrote the
        // zero itself.
        wchar_t buffer[260] = L"junk";
        EXPECT_STREQ(ZrGetPathRoot(buffer, row.path, row.bytes), row.root) << row.path;
    }
}

TEST(PlayListReader, ZrmAndZrmuLists) {
    TestFolder folder;
    // The character before the colon tells what a line holds: 0 the path, 1 the member inside an
    // archive, 2 the title, 3 the artist, 4 the length, 5 the module, 6 to 9 the companion files,
    // A whether it was played. A line with @ ends the entry. The blank line before the heading,
    // the comment and the unknown field B must all be passed over, and the last entry ends with
    // the file, without a separator or even a line end.
    const std::wstring zrm = L"\r\n"
                             L"ZrMIDI Player Play List\r\n"
                             L"; written by the player\r\n"
                             L"0:C:\\music\\song.mid\r\n"
                             L"1:\r\n"
                             L"2:First\r\n"
                             L"3:Someone\r\n"
                             L"4:61234\r\n"
                             L"5:MU2000\r\n"
                             L"6:1\r\n"
                             L"7:0\r\n"
                             L"8:3\r\n"
                             L"9:1\r\n"
                             L"A:1\r\n"
                             L"B:a later field\r\n"
                             L"@\r\n"
                             L"0:\\\\server\\share\\pack.zip\r\n"
                             L"1:inner/b.mid\r\n"
                             L"2:Second\r\n"
                             L"@\r\n"
                             L"0:C:\\music\\third.mid\r\n"
                             L"1:\r\n"
                             L"2:Third\r\n"
                             L"3:\r\n"
                             L"4:x\r\n"
                             L"5:mu2000\r\n"
                             L"6:0\r\n"
                             L"7:1\r\n"
                             L"8:2\r\n"
                             L"9:0\r\n"
                             L"A:0\r\n"
                             L"@\r\n"
                             L"0:C:\\music\\cut.mid\r\n"
                             L"1:\r\n"
                             L"2:Cut";
    // In the first entry 6:1, 8:3 and 9:1 add up to 0x1 | 0x8 | 0x4; in the third 7:1 and 8:2 give
    // 0x2 | 0x10. The second joins archive and member with '>' and has defaults for the lines it
    // lacks. The third has a length that is no number and a module in the wrong case, so both fall
    // back to -1 and 255 without costing the entry.
    const std::vector<Expected> want = {
        {L"C:\\music\\song.mid", L"First", L"Someone", 61234, 262, 0x1 | 0x8 | 0x4, true},
        {L"\\\\server\\share\\pack.zip>inner/b.mid", L"Second", L"", -1, 255, 0, false},
        {L"C:\\music\\third.mid", L"Third", L"", -1, 255, 0x2 | 0x10, false},
        {L"C:\\music\\cut.mid", L"Cut", L"", -1, 255, 0, false}};
    ZrPlayListReader::Kind kind = ZrPlayListReader::KindNone;
    std::string ansi;
    // The list is plain ASCII, so each wide character fits into one byte.
    for (wchar_t ch : zrm)
        ansi += char(ch);
    ExpectEntries(ReadAll(folder.Write(L"list.zrm", ansi), &kind), want, folder.Path());
    EXPECT_EQ(kind, ZrPlayListReader::KindZrm);
    // Set back so that the last check cannot pass on the value left by the first reading.
    kind = ZrPlayListReader::KindNone;
    ExpectEntries(ReadAll(folder.WriteUtf16(L"list.zrmu", zrm), &kind), want, folder.Path());
    EXPECT_EQ(kind, ZrPlayListReader::KindZrm);
}

// A malformed entry is passed over to its separator line, or to the next
// entry's first line when its separator is missing, and leaves no entry;
// the entries after it are read. One such entry dropped every entry after
// it, one with lines missing became an entry with its length as the title,
// and one without its separator took the next entry with it.
TEST(PlayListReader, AMalformedZrmEntryIsPassedOver) {
    TestFolder folder;
    // One whole entry goes before the bad text and one after it. Just the second has an artist,
    // which shows at the end that its own lines were read up to that point.
    const std::string head = "ZrMIDI Player Play List\r\n0:C:\\a.mid\r\n1:\r\n2:A\r\n@\r\n";
    const std::string tail = "0:C:\\b.mid\r\n1:\r\n2:B\r\n3:Someone\r\n@\r\n";
    struct Row {
        std::wstring path;
        std::wstring title;
    };
    // What is left when the bad text gives no entry.
    const std::vector<Row> both = {{L"C:\\a.mid", L"A"}, {L"C:\\b.mid", L"B"}};
    const struct {
        const char* name;
        std::string bad;
        std::vector<Row> rows;
    } cases[] = {
        {"a member without its archive", "1:member-without-archive\r\n2:X\r\n@\r\n", both},
        {"a relative path", "0:music\\x.mid\r\n1:\r\n2:X\r\nA:1\r\n@\r\n", both},
        {"a line of one character", "x\r\n", both},
        {"an empty path", "0:\r\n1:\r\n@\r\n", both},
        {"a bad entry cut by the end", "1:x\r\n2:y", {{L"C:\\a.mid", L"A"}}},
        {"a title that looks like a path, its first lines missing",
         "2:C:\\notes.mid\r\n3:\r\n@\r\n", both},
        {"its title and artist lines missing",
         "0:C:\\x.mid\r\n1:\r\n4:-99999999999\r\n5:GS\r\n6:0\r\n@\r\n", both},
        {"its member line missing", "0:C:\\x.mid\r\n2:X\r\n3:Y\r\n4:-1\r\n@\r\n", both},
        {"two lines swapped", "0:C:\\x.mid\r\n1:\r\n3:Y\r\n2:X\r\n@\r\n", both},
        {"a line without its prefix", "0:C:\\x.mid\r\n1:\r\n2:X\r\n-99999999999\r\n@\r\n", both},
        {"a bad entry without its separator", "0:music\\x.mid\r\n1:\r\n2:X\r\n", both},
        {"a malformed entry without its separator", "0:C:\\x.mid\r\n3:Y\r\n2:X\r\n", both},
        // Not malformed: the entry ends where the next begins.
        {"a whole entry without its separator",
         "0:C:\\x.mid\r\n1:\r\n2:X\r\n3:\r\n4:-1\r\n5:\r\n6:0\r\n7:0\r\n8:0\r\n9:0\r\nA:0\r\n",
         {{L"C:\\a.mid", L"A"}, {L"C:\\x.mid", L"X"}, {L"C:\\b.mid", L"B"}}},
        {"an entry cut short without its separator",
         "0:C:\\x.mid\r\n1:\r\n2:X\r\n",
         {{L"C:\\a.mid", L"A"}, {L"C:\\x.mid", L"X"}, {L"C:\\b.mid", L"B"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // One expected row means that the file ends inside the bad entry. The tail is then left
        // off, since a following entry would give the reader a place to pick up again.
        const bool last = test.rows.size() == 1;
        const std::wstring list = folder.Write(L"bad.zrm", head + test.bad + (last ? "" : tail));
        ZrPlayListReader::Kind kind = ZrPlayListReader::KindNone;
        const std::vector<Expected> got = ReadAll(list, &kind);
        // A wrong count ends the test here, because the loop and got.back() below rely on it.
        ASSERT_EQ(got.size(), test.rows.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].path, test.rows[i].path) << i;
            EXPECT_EQ(got[i].title, test.rows[i].title) << i;
        }
        if (!last)
            EXPECT_EQ(got.back().artist, L"Someone");
    }
    // A list of 30,000 entries after a bad first one.
    std::string many = "ZrMIDI Player Play List\r\n1:member-without-archive\r\n@\r\n";
    // These entries have a path and an empty member line and nothing else, which is enough for an
    // entry. Numbering starts at 0, so the last one is 29999.
    for (int n = 0; n < 30000; ++n)
        many += "0:C:\\s\\" + std::to_string(n) + ".mid\r\n1:\r\n@\r\n";
    ZrPlayListReader::Kind kind = ZrPlayListReader::KindNone;
    const std::vector<Expected> got = ReadAll(folder.Write(L"many.zrm", many), &kind);
    ASSERT_EQ(got.size(), 30000u);
    EXPECT_EQ(got.back().path, L"C:\\s\\29999.mid");
}

TEST(PlayListReader, M3uLists) {
    TestFolder folder;
    // The values of an #EXTINF line go to the next entry. Its text is split at a hyphen with
    // blanks around it, so "A - B" gives artist A and title B, while the hyphens in Jay-Z and
    // Jean-Michel split nothing. The :: lines name a track inside a file, either as type, number
    // and title or as a bare number. In the title, \, is a comma that does not end the field.
    const std::wstring m3u = L"#EXTM3U\r\n"
                             L"#EXTINF:200,A - B\r\n"
                             L"a.mp3\r\n"
                             L"#EXTINF:-1,Title\r\n"
                             L"sub/b.mp3\r\n"
                             L"#EXTINF:10,Jay-Z - Empire State\r\n"
                             L"C:\\abs\\c.mp3\r\n"
                             L"#EXTINF:3,Jean-Michel\r\n"
                             L"..\\up.mp3\r\n"
                             L"# a comment\r\n"
                             L"\\rooted\\d.mp3\r\n"
                             L"\\\\server\\share\\e.mp3\r\n"
                             L"http://host/a.mp3\r\n"
                             L"file:///C:/music/c%20d.mp3\r\n"
                             L"game.nsf::NSF,3,Stage 1\r\n"
                             L"game.kss::KSS,3\r\n"
                             L"game.kss::KSS,$0A,A\\, B,rest\r\n"
                             L"game.kss::$0A\r\n"
                             L"x.nsf::NSF,3z\r\n"
                             L"game.nsf::0003\r\n"
                             L"E:\\::AudioCD::0005\r\n"
                             L"#EXTINF:99999999,Too long\r\n"
                             L"  spaced.mp3  \r\n";
    // A path with one leading backslash starts at the root of the drive the list is on, so the
    // expected text needs that drive.
    const std::wstring drive = folder.Path().substr(0, 2);
    std::wstring parent = folder.Path().substr(0, folder.Path().size() - 1);
    parent = parent.substr(0, parent.rfind(L'\\') + 1);
    // Seconds become milliseconds, so 200 gives 200000. 99999999 seconds would not fit into an int
    // as milliseconds and gives -1, but the title is kept. NSF numbers are used as they stand,
    // while KSS numbers go up by one: 3 becomes 0004, and $0A, which is 10, becomes 0011. The two
    // track lines that cannot be read, $0A without a type and 3z, still take up an entry, with an
    // empty path.
    const std::vector<Expected> want = {
        {L"*a.mp3", L"B", L"A", 200000, 255, 0, false},
        {L"*sub\\b.mp3", L"Title", L"", -1, 255, 0, false},
        {L"C:\\abs\\c.mp3", L"Empire State", L"Jay-Z", 10000, 255, 0, false},
        {parent + L"up.mp3", L"Jean-Michel", L"", 3000, 255, 0, false},
        {drive + L"\\rooted\\d.mp3", L"", L"", -1, 255, 0, false},
        {L"\\\\server\\share\\e.mp3", L"", L"", -1, 255, 0, false},
        // A URL stays as written; a file URI is a local path.
        {L"http://host/a.mp3", L"", L"", -1, 255, 0, false},
        {L"C:\\music\\c d.mp3", L"", L"", -1, 255, 0, false},
        {L"*game.nsf::0003", L"Stage 1", L"", -1, 255, 0, false},
        {L"*game.kss::0004", L"", L"", -1, 255, 0, false},
        {L"*game.kss::0011", L"A, B", L"", -1, 255, 0, false},
        {L"", L"", L"", -1, 255, 0, false},
        {L"", L"", L"", -1, 255, 0, false},
        {L"*game.nsf::0003", L"", L"", -1, 255, 0, false},
        {L"E:\\::AudioCD::0005", L"", L"", -1, 255, 0, false},
        {L"*spaced.mp3", L"Too long", L"", -1, 255, 0, false}};
    ZrPlayListReader::Kind kind = ZrPlayListReader::KindNone;
    std::string ansi;
    for (wchar_t ch : m3u)
        ansi += char(ch);
    ExpectEntries(ReadAll(folder.Write(L"list.m3u", ansi), &kind), want, folder.Path());
    EXPECT_EQ(kind, ZrPlayListReader::KindM3u);
    // The same as UTF-8 with a mark, LF line ends, under any extension.
    std::wstring lf;
    for (wchar_t ch : m3u)
        if (ch != L'\r')
            lf += ch;
    ExpectEntries(ReadAll(folder.WriteUtf8(L"list.txt", lf, true), &kind), want, folder.Path());
}

// Archive members in an M3U list are named as on the command line: the
// container ends at the first '>', the member keeps '/' between folders.
TEST(PlayListReader, M3uArchiveMembers) {
    TestFolder folder;
    // Slashes are turned in both directions: C:/m/box.zip becomes a Windows path, while in\a.mpc
    // inside the archive becomes in/a.mpc. A second '>' stays in the member, and so does the
    // track, with NSF,2 rewritten as ::0002.
    const std::string lines = "songs.tar>in\\a.mpc\r\n"
                              "C:/m/box.zip>x/inner.tar>y.mpc\r\n"
                              "b.tar>c.nsf::NSF,2\r\n"
                              "plain.mpc\r\n";
    struct Case {
        std::wstring container;  // a leading '*' stands for the list's folder
        std::wstring member;
    } cases[] = {{L"*songs.tar", L"in/a.mpc"},
                 {L"C:\\m\\box.zip", L"x/inner.tar>y.mpc"},
                 {L"*b.tar", L"c.nsf::0002"},
                 {L"*plain.mpc", L""}};
    ZrPlayListReader reader;
    ASSERT_TRUE(reader.Open(ZrFileName(folder.Write(L"members.m3u", lines).c_str())));
    ZrPlayListEntry entry;
    for (const Case& test : cases) {
        ASSERT_TRUE(reader.ReadNext(entry));
        std::wstring container = test.container;
        if (container[0] == L'*')
            container = folder.Path() + container.substr(1);
        // Both sides are made strings so that the texts are compared and not their addresses.
        EXPECT_EQ(std::wstring(entry.path.container), container);
        EXPECT_EQ(std::wstring(entry.path.member), test.member) << entry.path.full;
    }
    // Four lines give four entries, and nothing may follow them.
    EXPECT_FALSE(reader.ReadNext(entry));
}

TEST(PlayListReader, PlainM3uAndNonLists) {
    TestFolder folder;
    ZrPlayListReader::Kind kind = ZrPlayListReader::KindNone;
    // Without "#EXTM3U" the extension decides, and the first line is an entry.
    ExpectEntries(
        ReadAll(folder.WriteUtf8(L"plain.m3u8", L"\u66f2.mp3\nb.mp3\n", false), &kind),
        {{L"*\u66f2.mp3", L"", L"", -1, 255, 0, false}, {L"*b.mp3", L"", L"", -1, 255, 0, false}},
        folder.Path());
    // A comment on the first line is passed over even in a list without the heading.
    ExpectEntries(ReadAll(folder.Write(L"comment.m3u", "#comment\r\nb.mp3\r\n"), &kind),
                  {{L"*b.mp3", L"", L"", -1, 255, 0, false}}, folder.Path());

    ZrPlayListReader reader;
    // Neither the extension nor the first line marks this file as a list, so Open refuses it.
    EXPECT_FALSE(reader.Open(ZrFileName(folder.Write(L"notes.txt", "a.mp3\r\n").c_str())));
    // A list of blank lines holds no entry, and Open already reports that.
    EXPECT_FALSE(reader.Open(ZrFileName(folder.Write(L"empty.m3u", "\r\n\r\n").c_str())));
    EXPECT_FALSE(reader.Open(ZrFileName((folder.Path() + L"missing.m3u").c_str())));
    ZrPlayListEntry entry;
    // After a failed Open there is nothing to read, and ReadNext must say so.
    EXPECT_FALSE(reader.ReadNext(entry));
}

TEST(PlayListReader, HundredThousandEntries) {
    TestFolder folder;
    std::wstring text = L"#EXTM3U\n";
    // The number goes into the length, the title and the path, so the last entry can be told from
    // its neighbours by each of the three.
    for (int i = 0; i < 100000; ++i) {
        text += L"#EXTINF:" + std::to_wstring(i) + L",Artist - Song " + std::to_wstring(i) + L"\n";
        text += L"music\\song" + std::to_wstring(i) + L".mp3\n";
    }
    ZrPlayListReader reader;
    ASSERT_TRUE(reader.Open(ZrFileName(folder.WriteUtf8(L"big.m3u8", text, true).c_str())));
    ZrPlayListEntry entry;
    int count = 0;
    while (reader.ReadNext(entry)) {
        if (count == 99999) {
            EXPECT_EQ(std::wstring(entry.path.full), folder.Path() + L"music\\song99999.mp3");
            EXPECT_STREQ(entry.title, L"Song 99999");
            // 99999 seconds times 1000, which still fits into an int.
            EXPECT_EQ(entry.length, 99999000);
        }
        ++count;
    }
    EXPECT_EQ(count, 100000);
}

// A list file is read in runs of whole lines, so a list of any length comes
// back whole, whatever its encoding: the entries on both sides of every
// run's edge (about every 4 MB) keep their texts, Japanese ones too.
TEST(PlayListReader, ListsLongerThanAReadRunComeBackWholeInEveryEncoding) {
    TestFolder folder;
    // 932 is the Japanese ANSI code page. Under another one the two Japanese characters could be
    // lost when the ANSI file is made, and the comparison would fail for a reason that has nothing
    // to do with the reader.
    const bool japanese = GetACP() == 932;
    const std::wstring word = japanese ? L"\u66F2\u540D" : L"Song";
    // Long paths make the list big enough to span several runs with a moderate number of entries.
    const std::wstring padding(150, L'x');
    constexpr int Count = 40000;
    std::wstring text = L"ZrMIDI Player Play List\r\n;comment\r\n";
    for (int i = 0; i < Count; ++i) {
        text += L"0:C:\\music\\" + padding + L"\\" + std::to_wstring(i) + L".mpc\r\n1:\r\n2:" +
                word + std::to_wstring(i) + L"\r\n3:\r\n4:" + std::to_wstring(i) +
                L"\r\n5:\r\n6:0\r\n7:0\r\n8:0\r\n9:0\r\nA:1\r\n@\r\n";
    }
    std::wstring swapped = text;
    // Exchanges the two bytes of each unit to get big-endian text: 0x66F2 becomes 0xF266.
    for (wchar_t& unit : swapped)
        unit = wchar_t(((unit & 0xFF) << 8) | ((unit >> 8) & 0xFF));
    // The first call measures the ANSI text and the second writes it, since a character may take
    // one byte or two.
    const int ansiBytes =
        WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(ansiBytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), &ansi[0], ansiBytes, nullptr,
                        nullptr);
    const struct {
        const char* name;
        std::wstring file;
    } cases[] = {
        {"UTF-16LE", folder.WriteUtf16(L"le.zrmu", text)},
        {"UTF-16BE",
         folder.Write(L"be.zrmu",
                      "\xFE\xFF" + std::string(reinterpret_cast<const char*>(swapped.data()),
                                               swapped.size() * 2))},
        {"UTF-8 with its mark", folder.WriteUtf8(L"mark.zrm", text, true)},
        {"UTF-8", folder.WriteUtf8(L"plain.zrm", text, false)},
        {"ANSI", folder.Write(L"ansi.zrm", ansi)},
    };
    // Makes sure that the test reaches its goal: with at least one byte for each character, more
    // than 8 MB puts at least two run edges inside each of the files.
    ASSERT_GT(text.size(), size_t(8) << 20);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ZrPlayListReader reader;
        ASSERT_TRUE(reader.Open(ZrFileName(test.file.c_str())));
        ZrPlayListEntry entry;
        int count = 0;
        int wrong = 0;
        while (reader.ReadNext(entry)) {
            const std::wstring path =
                L"C:\\music\\" + padding + L"\\" + std::to_wstring(count) + L".mpc";
            // Path, title and length all carry the entry's number, so a lost, doubled or torn
            // entry shows up at the place where it happens.
            if (path != entry.path.full || word + std::to_wstring(count) != entry.title ||
                entry.length != count || !entry.played) {
                // Reports the first two wrong entries only. One lost entry shifts all those after
                // it and would otherwise print thousands of messages.
                if (++wrong < 3)
                    ADD_FAILURE() << "entry " << count;
            }
            ++count;
        }
        EXPECT_EQ(count, Count);
        EXPECT_EQ(wrong, 0);
    }
}

// The working list of a full play list (1,048,576 entries of long paths) is
// far beyond 128 MB: a list cut there lost its last entries at the next
// start. A list past that size is read to its end.
TEST(PlayListReader, AListPast128MBIsReadToItsEnd) {
    TestFolder folder;
    const std::wstring padding(240, L'x');
    std::wstring text = L"ZrMIDI Player Play List\r\n";
    const std::wstring tail =
        L"\r\n1:\r\n2:\r\n3:\r\n4:-1\r\n5:MPC\r\n6:0\r\n7:0\r\n8:0\r\n9:0\r\nA:0\r\n@\r\n";
    int count = 0;
    // 70 Mi units are 140 MB, more than the loop below writes, so the string does not have to move
    // while it grows.
    text.reserve(size_t(70) << 20);
    // The size is counted in units of two bytes. Doubled, it is the size of the file, and the loop
    // stops just past 130 MB.
    while (text.size() * 2 < (size_t(130) << 20)) {
        text += L"0:C:\\" + padding + L"\\" + std::to_wstring(count) + L".mpc" + tail;
        ++count;
    }
    const std::wstring file = folder.WriteUtf16(L"default.zrmu", text);
    // Clearing alone keeps the storage. Both calls give it back before the reader needs memory for
    // the same list.
    text.clear();
    text.shrink_to_fit();
    ZrPlayListReader reader;
    ASSERT_TRUE(reader.Open(ZrFileName(file.c_str())));
    ZrPlayListEntry entry;
    int read = 0;
    std::wstring last;
    while (reader.ReadNext(entry)) {
        ++read;
        // Copied on each round, so the check does not depend on what the entry holds after
        // ReadNext has returned false.
        last = entry.path.full;
    }
    EXPECT_EQ(read, count);
    // The numbers started at 0, so the last entry has count - 1. This shows that the end of the
    // file was reached and not just the right number of entries.
    EXPECT_EQ(last, L"C:\\" + padding + L"\\" + std::to_wstring(count - 1) + L".mpc");
}

// The text ends at its first zero, as it always did.
TEST(PlayListReader, TheTextEndsAtItsFirstZero) {
    TestFolder folder;
    // The second path has no line end, so the zero follows it directly. The zero is added as a
    // separate string because one inside the literal would cut it short.
    const std::string lines = "#EXTM3U\r\nC:\\a.mpc\r\nC:\\b.mpc";
    const std::wstring file =
        folder.Write(L"zero.m3u", lines + std::string(1, '\0') + "\r\nC:\\c.mpc\r\n");
    ZrPlayListReader::Kind kind = ZrPlayListReader::KindNone;
    const std::vector<Expected> got = ReadAll(file, &kind);
    // The path cut off by the zero still counts as an entry, while the line behind the zero is not
    // read.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].path, L"C:\\b.mpc");
}

}  // namespace
