#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/companion_files.h"
#include "media/lyric_document.h"
#include "media/lyric_searcher.h"
#include "media/play_list_entry.h"
#include "media/timed_text.h"
#include "media_test_files.h"
#include "tests/base/files/plant_link.h"

namespace {

struct Line {
    int32_t time;
    std::wstring text;
    std::vector<ZrTimedPart> parts;  // empty: not checked
};

void ExpectLines(const ZrLyric& lyric, const std::vector<Line>& want) {
    ASSERT_EQ(lyric.eventCount, int(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        const ZrMidiEvent& event = lyric.events[i];
        EXPECT_EQ(event.kind, ZrMidiKindTimedText);
        EXPECT_EQ(int32_t(event.time), want[i].time) << i;
        EXPECT_EQ(std::wstring(event.payload.line->Text()), want[i].text) << i;
        if (want[i].parts.empty())
            continue;
        ASSERT_EQ(event.payload.line->PartCount(), want[i].parts.size()) << i;
        for (size_t p = 0; p < want[i].parts.size(); ++p) {
            EXPECT_EQ(event.payload.line->Parts()[p].time, want[i].parts[p].time) << i << "/" << p;
            EXPECT_EQ(event.payload.line->Parts()[p].offset, want[i].parts[p].offset)
                << i << "/" << p;
        }
    }
    EXPECT_EQ(lyric.events[want.size()].time, 0xFFFFFFFFu);
}

// Polls the lyric folder for name until found or the deadline passes.
std::wstring WaitForLyric(const wchar_t* name, DWORD deadlineMs) {
    DWORD start = GetTickCount();
    wchar_t found[MAX_PATH];
    do {
        if (ZrFindLyricFile(found, sizeof(found), name))
            return found;
        Sleep(50);
    } while (GetTickCount() - start < deadlineMs);
    return L"";
}

TEST(Lyric, TimeTags) {
    const struct {
        const wchar_t* text;
        int32_t time;  // -1: no tag
    } rows[] = {
        {L"[01:02.50]", 62500},
        {L"[00:01:25]", 1250},
        {L"[00:01:250]", 1250},
        {L"[0:5]", 5000},
        {L"[999:59.9999]", 59999999},
        {L"[1:2.12345]", 62123},
        {L"[1234:00]", -1},
        {L"[00:60]", -1},
        {L"[00:1.123456]", -1},
        {L"[00:01.5:]", -1},
        {L"[00:01", -1},
        {L"[ar:Someone]", -1},
    };
    for (const auto& row : rows) {
        int32_t time = -2;
        int length = 0;
        bool parsed = ZrParseLyricTimeTag(row.text, &time, &length);
        EXPECT_EQ(parsed, row.time >= 0) << row.text;
        if (parsed) {
            EXPECT_EQ(time, row.time) << row.text;
            EXPECT_EQ(length, int(wcslen(row.text))) << row.text;
        }
    }
}

TEST(Lyric, DocumentLines) {
    ZrLyric lyric;
    ASSERT_TRUE(lyric.OpenFromText(L"[ti:A song]\r\n[01:02.50]Hello\r\n\r\n[00:03.00]Earlier\n"));
    ExpectLines(lyric, {{3000, L"Earlier", {{3000, 0}, {3000, 7}}},
                        {62500, L"Hello", {{62500, 0}, {62500, 5}}}});
    EXPECT_EQ(lyric.wordTiming, 0);

    // One text at several times becomes one line per time.
    ASSERT_TRUE(lyric.OpenFromText(L"[00:20.00][00:10.00]Chorus\n[00:15.00]Verse\n"));
    ExpectLines(lyric, {{10000, L"Chorus", {}}, {15000, L"Verse", {}}, {20000, L"Chorus", {}}});

    // Word timing: the last part ends where the next line starts, the last
    // line 10 s after its start.
    ASSERT_TRUE(lyric.OpenFromText(L"[00:01.00]He[00:01.50]llo\n[00:03.00]Next\n"));
    EXPECT_EQ(lyric.wordTiming, 1);
    ExpectLines(lyric, {{1000, L"Hello", {{1000, 0}, {1500, 2}, {3000, 5}}},
                        {3000, L"Next", {{3000, 0}, {13000, 4}}}});

    // Header lines: each keyword's first line counts, a value that is not
    // valid there included.
    ASSERT_TRUE(lyric.OpenFromText(L"@TimeType = WinAmp\n@Offset=100\n"
                                   L"@offset=500\n[00:06.37]x\n"));
    EXPECT_EQ(lyric.offset, 100);
    EXPECT_EQ(lyric.timeType, ZrLyric::TimeTypeWinAmp);
    ExpectLines(lyric, {{6500, L"x", {}}});
    EXPECT_EQ(lyric.TimeOf(6370), 6500);
    EXPECT_EQ(lyric.TimeOf(-1), -1);
    ASSERT_TRUE(lyric.OpenFromText(L"@Offset=oops\n@Offset=100\n@TimeRatio=0\n@TimeRatio=2\n"
                                   L"@TimeType=Other\n@TimeType=WinAmp\n[00:06.37]x\n"));
    EXPECT_EQ(lyric.offset, INT_MAX);
    EXPECT_EQ(lyric.timeRatio, 0);
    EXPECT_EQ(lyric.timeType, ZrLyric::TimeTypeNone);
    ExpectLines(lyric, {{6370, L"x", {}}});
    ASSERT_TRUE(lyric.OpenFromText(L"@TimeRatio=2\n@Offset=-500\n[00:00.30]a\n[00:04.00]b\n"));
    ExpectLines(lyric, {{0, L"a", {}}, {1500, L"b", {}}});

    EXPECT_FALSE(lyric.OpenFromText(L"[1234:00]x\nplain text\n"));
    EXPECT_EQ(lyric.eventCount, 0);
    EXPECT_EQ(lyric.events, nullptr);
}

TEST(Lyric, BuffersAndFiles) {
    TestFolder folder;
    const std::wstring lrc = L"[00:01.00]\u6b4c\u8a5e\r\n[00:02.00]Two\r\n";
    std::string utf16 = "\xFF\xFE";
    utf16.append(reinterpret_cast<const char*>(lrc.data()), lrc.size() * 2);
    const std::string cases[] = {"\xEF\xBB\xBF" + ToUtf8(lrc), ToUtf8(lrc), utf16};
    for (const std::string& bytes : cases) {
        ZrLyric lyric;
        ASSERT_TRUE(lyric.OpenFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         (unsigned long)bytes.size(), 1));
        ExpectLines(lyric, {{1000, L"\u6b4c\u8a5e", {}}, {2000, L"Two", {}}});
        EXPECT_TRUE(ZrIsLyricBuffer(bytes.data(), uint32_t(bytes.size())));
    }
    EXPECT_FALSE(ZrIsLyricBuffer("just words\r\n[no tag]\r\n", 22));

    std::wstring song = folder.Write(L"song.mid", "MThd");
    std::wstring txt = folder.Write(L"song.txt", "Liner notes, no times\r\n");
    EXPECT_FALSE(ZrIsLyricFile(txt.c_str()));
    ZrLyric lyric;
    EXPECT_FALSE(lyric.OpenForSong(ZrFileName(song.c_str())));
    std::wstring kra = folder.Write(L"song.kra", "[00:05:00]Kara\r\n");
    std::wstring lrcPath = folder.Write(L"song.lrc", "[00:07.00]Lrc\r\n");
    EXPECT_TRUE(ZrIsLyricFile(kra.c_str()));
    EXPECT_EQ(ZrFindCompanionFiles(song.c_str(), nullptr, true), uint32_t(ZrCompanionKra));
    ASSERT_TRUE(lyric.OpenForSong(ZrFileName(song.c_str())));
    EXPECT_STREQ(lyric.fileName.full, kra.c_str());
    ExpectLines(lyric, {{5000, L"Kara", {}}});
    folder.Remove(L"song.kra");
    ASSERT_TRUE(lyric.OpenForSong(ZrFileName(song.c_str())));
    EXPECT_STREQ(lyric.fileName.full, lrcPath.c_str());
    // Inside an archive there is nothing to look at without the archive chain.
    EXPECT_FALSE(lyric.OpenForSong(ZrFileName(L"C:\\a.zip", L"song.mid")));
    EXPECT_FALSE(lyric.OpenFromFile(folder.Write(L"tiny.lrc", "[0:1]").c_str()));
}

TEST(Lyric, CompanionFiles) {
    TestFolder folder;
    std::wstring song = folder.Write(L"tune.mid", "MThd");
    folder.Write(L"tune.sry", "x");
    folder.Write(L"tune.dvs", "x");
    folder.Write(L"tune.txt", "[00:01.00]lyric\r\n");
    EXPECT_EQ(ZrFindCompanionFiles(song.c_str(), nullptr, true),
              uint32_t(ZrCompanionSherryWrd | ZrCompanionMimpiWrd | ZrCompanionTxt));
    EXPECT_EQ(ZrFindCompanionFiles(song.c_str(), nullptr, false), uint32_t(ZrCompanionSherryWrd));
    folder.Write(L"tune.lrc", "[00:01.00]lyric\r\n");
    EXPECT_EQ(ZrFindCompanionFiles(song.c_str(), nullptr, true),
              uint32_t(ZrCompanionSherryWrd | ZrCompanionMimpiWrd | ZrCompanionLrc));
    EXPECT_EQ(ZrFindCompanionFiles((folder.Path() + L"list.m3u").c_str(), nullptr, true), 0u);
    EXPECT_EQ(ZrFindCompanionFiles((folder.Path() + L"disc.cue").c_str(), nullptr, true), 0u);
}

TEST(Lyric, MidiLyricEvents) {
    ZrMidiEvent* midi = ZrMidiAllocEvents(3);
    midi[0].time = 100;
    midi[0].SetText(reinterpret_cast<const uint8_t*>("Hel"), 3, false);
    midi[1].time = 200;
    midi[1].SetShortMsg(0x403C90);
    midi[2].time = 300;
    midi[2].SetText(reinterpret_cast<const uint8_t*>("lo"), 2, false);
    ZrLyric lyric;
    lyric.OpenFromMidiLyrics(midi, 3);
    ExpectLines(lyric, {{100, L"Hel", {{100, 0}, {100, 3}}}, {300, L"lo", {{300, 0}, {300, 2}}}});
    // A document that has lines keeps them.
    ZrLyric file;
    ASSERT_TRUE(file.OpenFromText(L"[00:01.00]From a file\n"));
    file.OpenFromMidiLyrics(midi, 3);
    ExpectLines(file, {{1000, L"From a file", {}}});
    ZrMidiFreeEvents(midi);
}

TEST(LyricFolder, IndexWatchCacheAndRestart) {
    TestFolder folder;
    folder.Write(L"deep\\er\\song.lrc", "[00:01.00]x\r\n");
    folder.Write(L"other.txt", "[00:01.00]x\r\n");
    folder.Write(L"ignored.doc", "x");
    TestFolder cache;
    const std::wstring cachePath = cache.Path() + L"lyric_index.bin";

    ZrSetLyricIndexPath(cachePath.c_str());
    ZrSetLyricFolder(folder.Path().c_str());
    wchar_t text[MAX_PATH];
    EXPECT_EQ(std::wstring(ZrGetLyricFolder(text, sizeof(text))), folder.Path());
    EXPECT_EQ(WaitForLyric(L"song.mid", 10000), folder.Path() + L"deep\\er\\song.lrc");
    EXPECT_EQ(WaitForLyric(L"OTHER.WAV", 10000), folder.Path() + L"other.txt");
    EXPECT_EQ(WaitForLyric(L"ignored.mid", 0), L"");
    // The cache path outlives the first searcher: the index is saved there.
    EXPECT_EQ(std::wstring(ZrGetLyricIndexPath(text, sizeof(text))), cachePath);

    // A file added later is found after the rescan the change causes.
    folder.Write(L"later.kra", "[00:01.00]x\r\n");
    EXPECT_EQ(WaitForLyric(L"later.mp3", 15000), folder.Path() + L"later.kra");

    uint32_t size = 0;
    unsigned char* image = ZrGetLyricIndexSnapshot(&size);
    ASSERT_NE(image, nullptr);
    cache.Write(L"lyric_index.bin", std::vector<unsigned char>(image, image + size));
    std::free(image);

    // Another folder: the searcher drops the old index.
    TestFolder second;
    second.Write(L"new.lrc", "[00:01.00]x\r\n");
    ZrSetLyricFolder(second.Path().c_str());
    EXPECT_EQ(WaitForLyric(L"new.ogg", 10000), second.Path() + L"new.lrc");
    EXPECT_EQ(WaitForLyric(L"later.mp3", 0), L"");
    ZrStopLyricSearcher();
    EXPECT_EQ(std::wstring(ZrGetLyricFolder(text, sizeof(text))), L"");
    EXPECT_EQ(ZrGetLyricIndexSnapshot(&size), nullptr);

    // After a restart and before the first scan ends the cache answers (the
    // searcher's thread is not started here).
    ZrLyricSearcher searcher(folder.Path().c_str(), cachePath.c_str());
    ASSERT_TRUE(searcher.SearchLyric(text, sizeof(text), L"song.rmi"));
    EXPECT_EQ(std::wstring(text), folder.Path() + L"deep\\er\\song.lrc");
    ASSERT_TRUE(searcher.SearchLyric(text, sizeof(text), L"LATER.mid"));
    EXPECT_EQ(std::wstring(text), folder.Path() + L"later.kra");
    EXPECT_FALSE(searcher.SearchLyric(text, 20, L"song.rmi"));  // does not fit
    EXPECT_FALSE(searcher.SearchLyric(text, sizeof(text), L"missing.mid"));
    EXPECT_EQ(searcher.TakeSnapshot(&size), nullptr);  // no scan yet
    // The cache of another lyric folder does not answer for this one.
    ZrLyricSearcher other(second.Path().c_str(), cachePath.c_str());
    EXPECT_FALSE(other.SearchLyric(text, sizeof(text), L"song.rmi"));

    // A damaged cache file is not used.
    cache.Write(L"bad.bin", std::string("\x21\x83\xAF\x35 not the magic", 20));
    ZrLyricSearcher damaged(folder.Path().c_str(), (cache.Path() + L"bad.bin").c_str());
    EXPECT_FALSE(damaged.SearchLyric(text, sizeof(text), L"song.rmi"));
    // A cache whose last text lacks its terminator ends the walk there.
    std::string cut(reinterpret_cast<const char*>("\x21\x83\xAF\x35\x31\x04\x58\xE3\x25\x32\x52"
                                                  "\x74\x32\x90\x59\x13"),
                    16);
    cut += std::string("C\0:\0\0\0\\\0s\0o\0n\0g\0.\0l\0r\0c\0", 26);
    ZrLyricSearcher truncated(folder.Path().c_str(), cache.Write(L"cut.bin", cut).c_str());
    EXPECT_FALSE(truncated.SearchLyric(text, sizeof(text), L"song.rmi"));
}

// The cache names files below the lyric folder: while that folder is missing
// (a removable or network drive) it answers nothing, so no song is marked with
// a lyric that cannot be opened; with the folder there it answers until the
// first scan ends.
TEST(LyricFolder, TheCacheAnswersOnlyWhileTheFolderIsThere) {
    TestFolder place;
    const std::wstring root = place.Path() + L"lyrics";
    std::wstring texts = root + L'\0' + L"\\song.lrc" + L'\0';
    std::vector<unsigned char> image = {0x21, 0x83, 0xAF, 0x35, 0x31, 0x04, 0x58, 0xE3,
                                        0x25, 0x32, 0x52, 0x74, 0x32, 0x90, 0x59, 0x13};
    const auto* bytes = reinterpret_cast<const unsigned char*>(texts.data());
    image.insert(image.end(), bytes, bytes + texts.size() * sizeof(wchar_t));
    const std::wstring cachePath = place.Write(L"lyric_index.bin", image);
    const std::wstring song = place.Write(L"songs\\song.mid", "MThd");
    for (const bool folderThere : {false, true}) {
        SCOPED_TRACE(folderThere ? "folder there" : "folder missing");
        if (folderThere)
            place.Write(L"lyrics\\song.lrc", "[00:01.00]x\r\n");
        // Before the searcher's thread has looked at the folder.
        ZrLyricSearcher searcher((root + L"\\").c_str(), cachePath.c_str());
        wchar_t text[MAX_PATH];
        EXPECT_EQ(searcher.SearchLyric(text, sizeof(text), L"song.mid"), folderThere);
        // The marks of the play list and the explorer.
        ZrSetLyricIndexPath(cachePath.c_str());
        ZrSetLyricFolder(root.c_str());
        EXPECT_EQ(ZrFindCompanionFiles(song.c_str(), nullptr, true),
                  folderThere ? uint32_t(ZrCompanionLrc) : 0u);
        ZrStopLyricSearcher();
    }
}

// After a change of folder, until the new folder's scan ends, the old
// folder's index answers nothing and is not saved: saved, its paths were cut
// at the new root's length and the next start answered with files that do
// not exist. A folder that is not there is never scanned.
TEST(LyricFolder, AnotherFolderNeitherAnswersFromNorSavesTheOldIndex) {
    TestFolder folder;
    folder.Write(L"song.lrc", "[00:01.00]x\r\n");
    ZrSetLyricIndexPath(L"");
    ZrSetLyricFolder(folder.Path().c_str());
    EXPECT_EQ(WaitForLyric(L"song.mid", 10000), folder.Path() + L"song.lrc");
    uint32_t size = 0;
    unsigned char* image = ZrGetLyricIndexSnapshot(&size);
    EXPECT_NE(image, nullptr);
    std::free(image);

    ZrSetLyricFolder((folder.Path() + L"not there").c_str());
    EXPECT_EQ(WaitForLyric(L"song.mid", 0), L"");
    image = ZrGetLyricIndexSnapshot(&size);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(size, 0u);
    std::free(image);
    ZrStopLyricSearcher();
}

// The lyric folder is scanned as deep as a lyric file's path can go: a file
// 40 levels down is found.
TEST(LyricFolder, DeepFoldersAreScanned) {
    TestFolder folder;
    std::wstring deep;
    for (int level = 0; level < 40; ++level)
        deep += L"d\\";
    folder.Write(deep + L"deep.lrc", "[00:01.00]x\r\n");
    ZrSetLyricIndexPath(L"");
    ZrSetLyricFolder(folder.Path().c_str());
    EXPECT_EQ(WaitForLyric(L"deep.mid", 20000), folder.Path() + deep + L"deep.lrc");
    ZrStopLyricSearcher();
}

// Links in the lyric folder that lead back into it (two make the walk
// exponential) are never entered: the scan ends and finds the song once.
TEST(LyricFolder, LinksBackIntoTheFolderDoNotKeepTheScanGoing) {
    TestFolder folder;
    folder.Write(L"sub\\song.lrc", "[00:01.00]x\r\n");
    const std::wstring root = folder.Path().substr(0, folder.Path().size() - 1);
    if (!PlantLink(folder.Path() + L"self", root, true) ||
        !PlantLink(folder.Path() + L"sub\\up", root, true)) {
        RemovePlantedTree(root);
        GTEST_SKIP() << "no links can be made here";
    }
    ZrSetLyricIndexPath(L"");
    ZrSetLyricFolder(folder.Path().c_str());
    EXPECT_EQ(WaitForLyric(L"song.mid", 20000), folder.Path() + L"sub\\song.lrc");
    uint32_t size = 0;
    unsigned char* image = ZrGetLyricIndexSnapshot(&size);
    ASSERT_NE(image, nullptr);
    const std::wstring text(reinterpret_cast<const wchar_t*>(image + 16), (size - 16) / 2);
    std::free(image);
    EXPECT_EQ(text, root + L'\0' + L"\\sub\\song.lrc" + L'\0');
    ZrStopLyricSearcher();
    RemovePlantedTree(root);
}

}  // namespace
