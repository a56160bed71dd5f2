/*
 * Checks how song titles, lengths, loops and fades are read from text files that lie beside a
 * music file, and from a CD title file. Most tests write the side files into a test folder first;
 * WithReader then creates the music file, opens it with its folder and passes the reader to a
 * lambda, which asks for songs by number and compares them through ExpectSong. The time parser is
 * tested alone. The CD test goes around WithReader: it sets a global path before opening by disc
 * number, and clears it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "gix/abi/gix_folder.h"
#include "media/sub_song_table.h"
#include "media_test_files.h"

namespace {

// One second in steps of 100 ns, the unit of the times below.
constexpr int64_t Second = 10000000;

// The expected values of one song; -1 in a time or in the loop count means that the side file
// gives none.
struct Song {
    int number;
    const wchar_t* title;
    int64_t length;
    int64_t loop;
    int64_t fade;
    int loopCount;
};

// The null check comes first and leaves only this helper, so a missing song is reported without
// being dereferenced and the test goes on. The number is compared as well, because the entry
// handed out may carry another number than the one asked for.
void ExpectSong(ZrSongInfo* song, const Song& want) {
    ASSERT_NE(song, nullptr) << want.number;
    EXPECT_EQ(song->number, want.number);
    EXPECT_STREQ(song->info->Lookup(L"Title"), want.title) << want.number;
    EXPECT_EQ(song->length, want.length) << want.number;
    EXPECT_EQ(song->loopLength, want.loop) << want.number;
    EXPECT_EQ(song->fade, want.fade) << want.number;
    EXPECT_EQ(song->loopCount, want.loopCount) << want.number;
}

// Opens song in folder and hands the reader to check.
template <typename Check>
void WithReader(const TestFolder& folder, const std::wstring& song, Check check) {
    // The song's content does not matter, only its name and folder. The result of Open goes to the
    // check instead of being asserted here, since a file without side files is expected to fail.
    IGixFile* file = OpenTestFile(folder.Write(song, "song data"));
    IGixFolder* dir = OpenTestFolder(folder.Path());
    ZrTagReader reader;
    check(reader, reader.Open(file, dir));
    dir->Release();
    file->Release();
}

TEST(SubSongTable, SongTimes) {
    // Up to three parts are taken, and only the last may have a fraction: " 1:00:02.5 " is 3602.5
    // seconds, or 36025000000 steps, with the blanks around it ignored. Empty parts, signs,
    // trailing letters and a mark without digits give -1. "0" must stay apart from these, because
    // a length of 0 drops a song while -1 only means unknown.
    const struct {
        const wchar_t* text;
        int64_t time;
    } rows[] = {
        {L"1:30", 90 * Second},
        {L"2:05'50", 1255000000},
        {L"1:01'23", 612300000},
        {L" 1:00:02.5 ", 36025000000},
        {L"3", 3 * Second},
        {L"0", 0},
        {L"0.25", 2500000},
        {L"", -1},
        {L"1:2:3:4", -1},
        {L"x", -1},
        {L"1:", -1},
        {L":30", -1},
        {L"-1", -1},
        {L"1:-5", -1},
        {L"1.5:00", -1},
        {L"12s", -1},
        {L"5'", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ZrParseSongTime(row.text), row.time) << row.text;
}

TEST(SubSongTable, SongListsBesideTheFile) {
    TestFolder folder;
    // After the type come number, title, length, loop, fade and loop count. File1 names another
    // folder and still counts for this file. A number with "$" is hexadecimal and counts from 0,
    // even for NSF: $0A is 10 and means song 11.
    folder.Write(L"game.pls", "[playlist]\r\n"
                              "NumberOfEntries=5\r\n"
                              "File1=C:\\elsewhere\\game.nsf::NSF,0,Intro,1:30\r\n"
                              "File2=game.nsf::NSF,2,Boss \\, Battle,2:05'50,20-,3,2\r\n"
                              "File3=game.nsf::NSF,3,Silent,0\r\n"
                              "File4=game.nsf::NSF,$0A,,1:00,,,x\r\n"
                              "File5=game.nsf::NSF,3z,Bad number\r\n"
                              "game.nsf::NSF,5,No prefix\r\n");
    WithReader(folder, L"game.nsf", [](ZrTagReader& reader, bool opened) {
        ASSERT_TRUE(opened);
        EXPECT_TRUE(reader.HasSongList());
        ExpectSong(reader.GetSongInfo(1), {1, L"Intro", 90 * Second, -1, -1, -1});
        // The list has no entry for the file as a whole, so number 0 gets song 1, which reports
        // itself as 1.
        ExpectSong(reader.GetSongInfo(0), {1, L"Intro", 90 * Second, -1, -1, -1});
        // The loop "20-" is taken off the length: 125.5 less 20 seconds leaves 105.5, or
        // 1055000000 steps. The escaped comma stays in the title.
        ExpectSong(reader.GetSongInfo(2),
                   {2, L"Boss , Battle", 1255000000, 1055000000, 3 * Second, 2});
        EXPECT_EQ(reader.GetSongInfo(3), nullptr);  // length 0: left out
        // An empty title is an empty string, not null, and the unreadable loop count "x" counts as
        // not given without spoiling the rest of the entry.
        ExpectSong(reader.GetSongInfo(11), {11, L"", 60 * Second, -1, -1, -1});
        // The one line with the number 5 lacks the "FileN=" that entries of a ".pls" need.
        EXPECT_EQ(reader.GetSongInfo(5), nullptr);
    });

    // Other types count from 0; the ".m3u" is read when there is no ".pls".
    folder.Write(L"music.m3u", "#EXTM3U\r\nmusic.gbs::GBS,0,First\r\nmusic.gbs::GBS,1,Second\r\n"
                               "File9=music.gbs::GBS,$1,Hex\r\n");
    // Entries 0 and 1 become songs 1 and 2. The later line with $1 also points at song 2, but must
    // not replace "Second".
    WithReader(folder, L"music.gbs", [](ZrTagReader& reader, bool opened) {
        ASSERT_TRUE(opened);
        ExpectSong(reader.GetSongInfo(1), {1, L"First", -1, -1, -1, -1});
        ExpectSong(reader.GetSongInfo(2), {2, L"Second", -1, -1, -1, -1});
    });

    // The folder holds lists by now, but none with the base name "lonely", so there is nothing to
    // open.
    WithReader(folder, L"lonely.nsf", [](ZrTagReader&, bool opened) { EXPECT_FALSE(opened); });
}

TEST(SubSongTable, TagFiles) {
    TestFolder folder;
    // Values come from three levels: the file's section, the "@Song" lines and the "::" sections.
    // The "@Song" fields are title, length, loop and fade, and an empty field leaves room for the
    // other levels. Numbers follow the rules of the lists, so "$03" is song 4 and 0 is song 1,
    // while "2x" is no number and the line is skipped.
    folder.Write(L"game.tag", "[game.nsf]\r\n"
                              "Title=Game\r\n"
                              "Artist=Composer\r\n"
                              "Album=Album\r\n"
                              "@length=1:00\r\n"
                              "@loop=20-\r\n"
                              "@fadeout=8\r\n"
                              "@Song2=Boss \\, Battle,2:05'50,,3\r\n"
                              "@Song $03=Third,,10\r\n"
                              "@Song 0=Zero\r\n"
                              "@Song2x=Skipped\r\n"
                              "[game.nsf::6]\r\n"
                              "Artist=Guest\r\n"
                              "@length=0:30\r\n"
                              "[game.nsf::2]\r\n"
                              "Artist=Soloist\r\n"
                              "@loop=1:00\r\n"
                              "[other.nsf]\r\n"
                              "Title=Other\r\n");
    // A song list beside it is not read once a tag file is there.
    folder.Write(L"game.pls", "File1=game.nsf::NSF,1,From the list\r\n");
    WithReader(folder, L"game.nsf", [](ZrTagReader& reader, bool opened) {
        ASSERT_TRUE(opened);
        EXPECT_TRUE(reader.HasSongList());
        // Length and fade are filled in from the file's section, but its "@loop" is not passed on,
        // so the loop stays unknown.
        ExpectSong(reader.GetSongInfo(1), {1, L"Zero", 60 * Second, -1, 8 * Second, -1});
        // The loop field of the "@Song2" line is empty, so the minute from the "::2" section is
        // used; the length and fade of the line win over the file's.
        ExpectSong(reader.GetSongInfo(2),
                   {2, L"Boss , Battle", 1255000000, 60 * Second, 3 * Second, -1});
        ExpectSong(reader.GetSongInfo(4), {4, L"Third", 60 * Second, 10 * Second, 8 * Second, -1});
        // Song 6 of the "::" section is not listed: an explicit list ignores it.
        EXPECT_EQ(reader.GetSongInfo(6), nullptr);
        // Here number 0 gives the file's own entry. Its loop "20-" is 60 less 20 seconds, so 40.
        ExpectSong(reader.GetSongInfo(0), {0, L"Game", 60 * Second, 40 * Second, 8 * Second, -1});
        EXPECT_EQ(reader.GetSongInfo(5), nullptr);
        // The file's tags fill in, a song's own tag stays.
        EXPECT_STREQ(reader.GetSongInfo(2)->info->Lookup(L"Artist"), L"Soloist");
        EXPECT_STREQ(reader.GetSongInfo(4)->info->Lookup(L"Artist"), L"Composer");
        EXPECT_STREQ(reader.GetSongInfo(2)->info->Lookup(L"Album"), L"Album");
    });
}

TEST(SubSongTable, TagFileWithoutSongKeys) {
    TestFolder folder;
    // One taginfo.tag serves the whole folder, with a section for each file it describes, and is
    // found by its fixed name. It is written as UTF-16 to cover that encoding too.
    folder.WriteUtf16(L"taginfo.tag", L"[tune.spc]\r\n"
                                      L"Title=Tune \r\n"
                                      L"@length=2:00\r\n"
                                      L"@loop=20\r\n"
                                      L"@loopcount=2\r\n"
                                      L"[tune.spc::3]\r\n"
                                      L"Title=Third\r\n"
                                      L"Artist=Guest\r\n"
                                      L"@length=1:00\r\n"
                                      L"[tune.spc::5]\r\n"
                                      L"@length=0\r\n");
    folder.Write(L"plain.pls", "File1=plain.spc::SPC,1,Listed\r\n");
    WithReader(folder, L"tune.spc", [](ZrTagReader& reader, bool opened) {
        ASSERT_TRUE(opened);
        // Sections with "::" alone do not make a song list; that takes "@Song" keys.
        EXPECT_FALSE(reader.HasSongList());
        // Song 1 has no section, so the file's own entry answers, with the number 0. Without a
        // minus sign "20" is the loop's length itself, and the blank after the title is trimmed.
        ExpectSong(reader.GetSongInfo(1), {0, L"Tune", 120 * Second, 20 * Second, -1, 2});
        // The song's own section leaves loop and loop count out, and the file's 20 seconds and
        // count of 2 are not filled in.
        ExpectSong(reader.GetSongInfo(3), {3, L"Third", 60 * Second, -1, -1, -1});
        EXPECT_STREQ(reader.GetSongInfo(3)->info->Lookup(L"Artist"), L"Guest");
        EXPECT_EQ(reader.GetSongInfo(5), nullptr);  // a length of 0 drops it
    });
    // taginfo.tag has no section for plain.spc: the table stays empty, song
    // list or not.
    WithReader(folder, L"plain.spc", [](ZrTagReader& reader, bool opened) {
        // Open succeeds because a tag file is there, even though it says nothing about this song.
        // That also keeps plain.pls from being read, so "Listed" must not turn up.
        EXPECT_TRUE(opened);
        EXPECT_EQ(reader.GetSongInfo(1), nullptr);
        EXPECT_FALSE(reader.HasSongList());
    });
}

// A file's own section without keys ("[tune.spc]" alone, which the ini
// text keeps no section for) still has its songs' sections read: they were
// ignored, as if the file had none.
TEST(SubSongTable, AnEmptyFileSectionKeepsItsSongsSections) {
    TestFolder folder;
    folder.WriteUtf16(L"taginfo.tag", L"[tune.spc]\r\n"
                                      L"[tune.spc::3]\r\n"
                                      L"Title=Third\r\n"
                                      L"@length=1:00\r\n"
                                      L"[other.spc::2]\r\n"
                                      L"Title=Other\r\n"
                                      L"@length=1:00\r\n");
    WithReader(folder, L"tune.spc", [](ZrTagReader& reader, bool opened) {
        ASSERT_TRUE(opened);
        EXPECT_FALSE(reader.HasSongList());
        ExpectSong(reader.GetSongInfo(3), {3, L"Third", 60 * Second, -1, -1, -1});
        // Song 2 exists only in the section of other.spc and must not leak into this file.
        EXPECT_EQ(reader.GetSongInfo(2), nullptr);
    });
    // Without any section of its own, a file takes nothing of another's.
    WithReader(folder, L"tune2.spc", [](ZrTagReader& reader, bool opened) {
        EXPECT_TRUE(opened);
        EXPECT_EQ(reader.GetSongInfo(3), nullptr);
    });
}

TEST(SubSongTable, CdPlayerIni) {
    TestFolder folder;
    std::wstring ini = folder.Write(L"cdplayer.ini", "[8a0b1c0d]\r\n"
                                                     "EntryType=1\r\n"
                                                     "artist=The Band\r\n"
                                                     "title=The Album\r\n"
                                                     "numtracks=2\r\n"
                                                     "0=First\r\n"
                                                     "1=Second\r\n"
                                                     "[0000beef]\r\n"
                                                     "0=Other\r\n");
    // The reader takes the path of the CD title file from this global, so it has to be set before
    // the first open.
    lstrcpyW(ZrCdTitleFilePath, ini.c_str());
    ZrTagReader reader;
    // The disc number is looked up as eight hexadecimal digits, whatever their case: the section
    // is written in small letters, yet DiscId below comes back in capitals.
    ASSERT_TRUE(reader.OpenCdPlayerIni(0x8A0B1C0D));
    EXPECT_TRUE(reader.HasSongList());
    // The keys count tracks from 0 and songs count from 1, so key 0 is song 1.
    ExpectSong(reader.GetSongInfo(1), {1, L"First", -1, -1, -1, -1});
    ExpectSong(reader.GetSongInfo(2), {2, L"Second", -1, -1, -1, -1});
    EXPECT_EQ(reader.GetSongInfo(3), nullptr);
    EXPECT_STREQ(reader.GetSongInfo(2)->info->Lookup(L"Album"), L"The Album");
    EXPECT_STREQ(reader.GetSongInfo(2)->info->Lookup(L"Artist"), L"The Band");
    EXPECT_STREQ(reader.GetSongInfo(2)->info->Lookup(L"DiscId"), L"8A0B1C0D");
    // The same reader is opened again, and its songs are replaced. 0xBEEF is filled up with zeros
    // to match "0000beef", a section that works without numtracks.
    ASSERT_TRUE(reader.OpenCdPlayerIni(0xBEEF));
    ExpectSong(reader.GetSongInfo(1), {1, L"Other", -1, -1, -1, -1});
    EXPECT_FALSE(reader.OpenCdPlayerIni(0x12345678));
    // A disc that is not found also clears the songs of the disc before it, so no old titles show
    // for the new one.
    EXPECT_EQ(reader.GetSongInfo(1), nullptr);
    // The global outlives this test, so it is emptied to keep later tests from using a path into
    // this folder.
    ZrCdTitleFilePath[0] = 0;
}

}  // namespace
