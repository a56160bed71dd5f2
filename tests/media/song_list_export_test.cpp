// The song-list export and the tag-file writer: what they write, and that
// the side-file readers read it back to the same songs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "gix/abi/gix_folder.h"
#include "media/song_list_export.h"
#include "media/sub_song_table.h"
#include "media_test_files.h"

namespace {

// Times here count in steps of 100 ns, so a millisecond is 10000 steps and a second 10,000,000.
constexpr int64_t Ms = 10000;
constexpr int64_t Second = 1000 * Ms;

// Reads in binary mode so that the "\r\n" line ends stay as they are and whole files can be
// compared byte for byte. A file that cannot be opened gives an empty string, which shows up as a
// failed comparison.
std::string ReadFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Hundredths are cut, not rounded: 61234 ms is 1 min 1 s 234 ms and gives "1:01'23", and 59.999 s
// stays "59'99" instead of becoming a minute. Seconds get two digits once minutes stand before
// them, while minutes get no leading zero. 4 ms rounds to no hundredths, so the fraction is
// dropped, but 9 ms plus 5000 steps rounds up to 10 ms and gives one hundredth.
TEST(SongListExport, SongTimes) {
    const struct {
        int64_t time;
        const wchar_t* text;
    } rows[] = {
        {61234 * Ms, L"1:01'23"},
        {0, L"0"},
        {-1, L""},
        {5 * Second, L"5"},
        {59 * Second + 999 * Ms, L"59'99"},
        // Rounded to the nearest millisecond first.
        {4 * Ms + 4999, L"0"},
        // Hundredths without a leading zero, as the reader counts them.
        {9 * Ms + 5000, L"0'1"},
        {61050 * Ms, L"1:01'5"},
        {3600 * Second + 61 * Second + 500 * Ms, L"1:1:01'50"},
        {36000 * Second, L"10:0:00"},
    };
    for (const auto& row : rows) {
        wchar_t text[32];
        EXPECT_STREQ(ZrFormatSongTime(text, sizeof(text), row.time), row.text) << row.time;
    }
    wchar_t small[4];
    // The size is passed in bytes: four wide characters are 8 bytes, which hold "1:0" and the
    // terminator. Taken as a count of characters, 8 would have let the whole "1:01'23" through,
    // past the end of the array.
    EXPECT_STREQ(ZrFormatSongTime(small, sizeof(small), 61234 * Ms), L"1:0");
}

// What the reader should give back for one song. Numbers count from 1, times are in 100 ns steps,
// and -1 stands for a value the side file does not give.
struct Expected {
    int number;
    const wchar_t* title;
    int64_t length;
    int64_t loop;
    int64_t fade;
};

// Opens the song together with its folder, as the reader looks for side files beside the song,
// then checks the listed songs only. Songs that should be absent need a check of their own,
// because a null result counts as a failure here. A failed ASSERT leaves this helper but not the
// test that called it.
void ExpectSongs(const TestFolder& folder, const std::wstring& song,
                 std::initializer_list<Expected> songs) {
    IGixFile* file = OpenTestFile(folder.Path() + song);
    IGixFolder* dir = OpenTestFolder(folder.Path());
    ASSERT_NE(file, nullptr);
    ZrTagReader reader;
    EXPECT_TRUE(reader.Open(file, dir));
    for (const Expected& want : songs) {
        ZrSongInfo* info = reader.GetSongInfo(want.number);
        ASSERT_NE(info, nullptr) << want.number;
        EXPECT_STREQ(info->info->Lookup(L"Title"), want.title) << want.number;
        EXPECT_EQ(info->length, want.length) << want.number;
        EXPECT_EQ(info->loopLength, want.loop) << want.number;
        EXPECT_EQ(info->fade, want.fade) << want.number;
    }
    dir->Release();
    file->Release();
}

// Three songs of four: one measured, song 2 left out, one endless, one not
// measured. Both numberings read back as the songs' own numbers.
TEST(SongListExport, PlsReadsBackToTheSameSongs) {
    // The members are song number, length and fade. A length of -1 (endless) and one of 0 (not
    // measured) both leave the length field empty; only the fade differs, 5 seconds against 0.
    const ZrMeasuredSong songs[] = {
        {1, 61234 * Ms, 0},
        {3, -1, 5 * Second},
        {4, 0, 0},
    };
    // The number after the type depends on the file type: NSF entries keep the song's number, KSS
    // entries are one lower, so song 3 is written as 2. The title still shows the song's own
    // number, padded to three places.
    const struct {
        const wchar_t* song;
        const char* text;
    } cases[] = {
        {L"game.nsf", "[playlist]\r\nVersion=2\r\nNumberOfEntries=3\r\n"
                      "File1=game.nsf::NSF,1,game.nsf (  1),1:01'23,,0\r\n"
                      "File2=game.nsf::NSF,3,game.nsf (  3),,,5\r\n"
                      "File3=game.nsf::NSF,4,game.nsf (  4),,,0\r\n"},
        {L"game.kss", "[playlist]\r\nVersion=2\r\nNumberOfEntries=3\r\n"
                      "File1=game.kss::KSS,0,game.kss (  1),1:01'23,,0\r\n"
                      "File2=game.kss::KSS,2,game.kss (  3),,,5\r\n"
                      "File3=game.kss::KSS,3,game.kss (  4),,,0\r\n"},
    };
    for (const auto& c : cases) {
        TestFolder folder;
        folder.Write(c.song, "song data");
        // The list takes the song's base name, "game", since that is how the reader finds it
        // beside the song.
        const std::wstring pls = folder.Path() + std::wstring(c.song).substr(0, 4) + L".pls";
        ASSERT_TRUE(
            ZrWritePlsSongList(pls.c_str(), (folder.Path() + c.song).c_str(), L"", songs, 3));
        EXPECT_EQ(ReadFile(pls), c.text);
        const std::wstring name = c.song;
        // The text holds hundredths only, so 61234 ms reads back as 61230 ms. A written fade of 0
        // comes back as 0, whereas the empty loop field comes back as -1. The joined titles are
        // temporaries that live until this call ends, which is as long as their pointers are used.
        ExpectSongs(folder, c.song,
                    {{1, (name + L" (  1)").c_str(), 61230 * Ms, -1, 0},
                     {3, (name + L" (  3)").c_str(), -1, -1, 5 * Second},
                     {4, (name + L" (  4)").c_str(), -1, -1, 0}});
        IGixFile* file = OpenTestFile(folder.Path() + c.song);
        IGixFolder* dir = OpenTestFolder(folder.Path());
        ZrTagReader reader;
        reader.Open(file, dir);
        // Song 2 was not exported, so the reader must not make up an entry for it from its
        // neighbours.
        EXPECT_EQ(reader.GetSongInfo(2), nullptr);
        dir->Release();
        file->Release();
    }
}

TEST(SongListExport, ReExportReplacesTheEntries) {
    TestFolder folder;
    const std::wstring song = folder.Write(L"a.nsf", "song data");
    // The old list has more entries than the new one. File2, File3 and Title3 must go too, or they
    // would stay behind as stale songs, while the section of another name is kept.
    const std::wstring pls = folder.Write(
        L"a.pls",
        "[other]\r\nkept=1\r\n[playlist]\r\nFile1=x\r\nFile2=x\r\nFile3=x\r\nTitle3=x\r\n");
    const ZrMeasuredSong songs[] = {{1, 2 * Second, 0}};
    // Commas and backslashes of the title are escaped.
    ASSERT_TRUE(ZrWritePlsSongList(pls.c_str(), song.c_str(), L"a,b\\c", songs, 1));
    EXPECT_EQ(ReadFile(pls), "[other]\r\nkept=1\r\n"
                             "[playlist]\r\nVersion=2\r\nNumberOfEntries=1\r\n"
                             "File1=a.nsf::NSF,1,a\\,b\\\\c (  1),2,,0\r\n");
    // Without the escape the comma would end the title at "a" and the rest would land in the
    // length field.
    ExpectSongs(folder, L"a.nsf", {{1, L"a,b\\c (  1)", 2 * Second, -1, 0}});

    // A title with ';' is written as it is, as other players read it, and
    // reads back.
    ASSERT_TRUE(ZrWritePlsSongList(pls.c_str(), song.c_str(), L"x;y", songs, 1));
    EXPECT_NE(ReadFile(pls).find("File1=a.nsf::NSF,1,x;y (  1),2,,0\r\n"), std::string::npos);
    ExpectSongs(folder, L"a.nsf", {{1, L"x;y (  1)", 2 * Second, -1, 0}});

    // A target that cannot be written is reported.
    const std::wstring folderAsFile = folder.Path() + L"sub";
    // A folder already has this name, so no file can be opened for writing there.
    CreateDirectoryW(folderAsFile.c_str(), nullptr);
    EXPECT_FALSE(ZrWritePlsSongList(folderAsFile.c_str(), song.c_str(), L"", songs, 1));
}

TEST(SongListExport, TagFileFromTheSongList) {
    TestFolder folder;
    folder.Write(L"game.nsf", "song data");
    folder.Write(L"game.pls", "[playlist]\r\n"
                              "File1=game.nsf::NSF,2,Boss \\, Battle,2:05'50,20-,3\r\n"
                              "File2=game.nsf::NSF,1,Intro\r\n"
                              "File3=game.nsf::NSF,3,,,0:30\r\n"
                              "File4=game.nsf::NSF,4,Only fade,,,2\r\n");
    // The tag file exists beforehand with a section for another song file, which has to survive
    // the writing.
    const std::wstring tag = folder.Write(L"game.tag", "[other.nsf]\r\nTitle=kept\r\n");
    ZrSongListTexts texts;
    wcscpy(texts.Title, L"Game");
    wcscpy(texts.Artist, L"Composer");

    IGixFile* file = OpenTestFile(folder.Path() + L"game.nsf");
    IGixFolder* dir = OpenTestFolder(folder.Path());
    // The songs come from game.pls and are written in order of number, though the list names song
    // 2 first. The loop "20-" means 20 seconds less than the length: 2:05'50 less 20 seconds is
    // written out as 1:45'50.
    EXPECT_TRUE(ZrWriteTagFile(file, dir, tag.c_str(), texts));
    dir->Release();
    file->Release();
    // Fields keep their places: a loop without a length leaves the length empty.
    EXPECT_EQ(ReadFile(tag), "[other.nsf]\r\nTitle=kept\r\n"
                             "[game.nsf]\r\nTitle=Game\r\nArtist=Composer\r\n"
                             "@Song1=Intro\r\n"
                             "@Song2=Boss \\, Battle,2:05'50,1:45'50,3\r\n"
                             "@Song3=,,30\r\n"
                             "@Song4=Only fade,,,2\r\n");

    // With the list gone, the values read back can come only from the tag file.
    folder.Remove(L"game.pls");
    // Song 3 has no title of its own and gets the file's title with its number. Song 2 lasts 125.5
    // seconds, or 1255000000 steps, and loops over 105.5 seconds.
    ExpectSongs(folder, L"game.nsf",
                {{1, L"Intro", -1, -1, -1},
                 {2, L"Boss , Battle", 1255000000, 1055000000, 3 * Second},
                 {3, L"Game (  3)", -1, 30 * Second, -1},
                 {4, L"Only fade", -1, -1, 2 * Second}});
}

// Line breaks and tabs in titles become blanks: each entry stays one line
// and reads back with its title and length, in the song list and in the tag
// file (also for a song whose file name begins with a blank).
TEST(SongListExport, TitlesWithLineBreaksStayOnTheirLine) {
    // Every line break or tab turns into one blank, so "\r\n" leaves two. The blank at the end of
    // the second title survives because the song number follows it, while the leading one of the
    // third is trimmed on reading. That third title looks like an entry and must not become one.
    const struct {
        const wchar_t* title;
        const wchar_t* readBack;
    } cases[] = {
        {L"Line\r\nTwo", L"Line  Two"},
        {L"Tab\there\n", L"Tab here "},
        {L"\rFile2=x.nsf::NSF,9,stray,1", L"File2=x.nsf::NSF,9,stray,1"},  // trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readBack);
        TestFolder folder;
        const std::wstring song = folder.Write(L" lead.nsf", "song data");
        const std::wstring pls = folder.Path() + L" lead.pls";
        const ZrMeasuredSong songs[] = {{1, 2 * Second, 0}, {2, 3 * Second, 0}};
        ASSERT_TRUE(ZrWritePlsSongList(pls.c_str(), song.c_str(), c.title, songs, 2));
        const std::string text = ReadFile(pls);
        EXPECT_EQ(text.find('\t'), std::string::npos);
        // Five lines: the section name, Version, NumberOfEntries and two entries. A line break
        // left in a title would raise the count.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
        const std::wstring first = std::wstring(c.readBack) + L" (  1)";
        const std::wstring second = std::wstring(c.readBack) + L" (  2)";
        ExpectSongs(
            folder, L" lead.nsf",
            {{1, first.c_str(), 2 * Second, -1, 0}, {2, second.c_str(), 3 * Second, -1, 0}});

        ZrSongListTexts texts;
        // The title goes in unchanged, so the tag writer meets the line breaks itself and not only
        // through the list.
        wcscpy(texts.Title, c.title);
        const std::wstring tag = folder.Path() + L" lead.tag";
        IGixFile* file = OpenTestFile(song);
        IGixFolder* dir = OpenTestFolder(folder.Path());
        EXPECT_TRUE(ZrWriteTagFile(file, dir, tag.c_str(), texts));
        dir->Release();
        file->Release();
        folder.Remove(L" lead.pls");
        ExpectSongs(
            folder, L" lead.nsf",
            {{1, first.c_str(), 2 * Second, -1, 0}, {2, second.c_str(), 3 * Second, -1, 0}});
    }
}

TEST(SongListExport, TagFileNeedsASongList) {
    TestFolder folder;
    folder.Write(L"game.nsf", "song data");
    const std::wstring tag = folder.Path() + L"game.tag";
    IGixFile* file = OpenTestFile(folder.Path() + L"game.nsf");
    IGixFolder* dir = OpenTestFolder(folder.Path());
    // No side file lies beside the song, so there are no songs to write. The call must fail
    // without leaving an empty tag file, which the next check confirms by asking for the file's
    // attributes.
    EXPECT_FALSE(ZrWriteTagFile(file, dir, tag.c_str(), ZrSongListTexts()));
    EXPECT_EQ(GetFileAttributesW(tag.c_str()), INVALID_FILE_ATTRIBUTES);
    dir->Release();
    file->Release();
}

}  // namespace
