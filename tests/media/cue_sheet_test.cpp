/*
 * Feeds cue sheets to ZrCueSheet as raw bytes and checks which tracks it keeps, where they start
 * and end, and what their tag lookups give. OpenBytes wraps the bytes in a memory file, opens the
 * sheet from it and drops its own reference; the tests then read the tracks by number or by
 * position. One large sheet covers tags and times together, and a table of small sheets covers
 * track ends. The remaining tests cover sheets that are refused, one sheet object opened twice,
 * and text encodings with both kinds of line end.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "gix/files/memory_file.h"
#include "media/cue_sheet.h"
#include "media_test_files.h"

namespace {

// Opens sheet over bytes held by a memory file; the file is released after.
bool OpenBytes(ZrCueSheet& sheet, const std::string& bytes) {
    // The bytes can be a temporary string that dies with the calling statement, while the tests go
    // on reading tracks afterwards. What they look up must therefore outlive the caller's string.
    // Release runs whether or not Open succeeded.
    auto* file = new ZrGixMemoryFile(bytes.data(), bytes.size(), L"sheet.cue");
    bool opened = sheet.Open(file);
    file->Release();
    return opened;
}

// Keeps only the low byte of each character, which is right for ASCII text such as Sheet. Text
// beyond ASCII has to go through ToUtf8 instead, as in the encoding test.
std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t ch : text)
        out += char(ch);
    return out;
}

// Lines above the first TRACK describe the whole disc, and indented ones below belong to the track
// before them. The indents mix spaces and a tab, and some values have quotes and others none, so
// that parsing cannot depend on either.
const wchar_t Sheet[] = L"REM GENRE \"Synth Pop\"\r\n"
                        L"REM DATE 1999\r\n"
                        L"REM DISCID 8A0B1C0D\r\n"
                        L"REM REPLAYGAIN_ALBUM_GAIN -7.5 dB\r\n"
                        L"REM COMPOSER Nobody\r\n"
                        L"REM COMMENT\r\n"
                        L"CATALOG 0123456789012\r\n"
                        L"PERFORMER \"The Band\"\r\n"
                        L"TITLE \"The \"Album\"\"\r\n"
                        L"TRACK 09 AUDIO\r\n"
                        L"  TITLE \"Before any file\"\r\n"
                        L"FILE \"  disc one.wav\" WAVE\r\n"
                        L"  TRACK 01 AUDIO\r\n"
                        L"\tTITLE \"Opening\"\r\n"
                        L"    PERFORMER Soloist\r\n"
                        L"    REM REPLAYGAIN_TRACK_GAIN -6.2 dB\r\n"
                        L"    FLAGS DCP\r\n"
                        L"    INDEX 00 00:00:00\r\n"
                        L"    INDEX 01 00:00:32\r\n"
                        L"  TRACK 02 AUDIO\r\n"
                        L"    TITLE Second\r\n"
                        L"    PREGAP 00:02:00\r\n"
                        L"    INDEX 00 03:23:00\r\n"
                        L"    INDEX 01 03:25:40\r\n"
                        L"  TRACK 02 AUDIO\r\n"
                        L"    TITLE \"Repeated number\"\r\n"
                        L"    INDEX 01 05:00:00\r\n"
                        L"  TRACK 03 MODE1/2352\r\n"
                        L"    INDEX 01 06:00:00\r\n"
                        L"FILE second.wav WAVE\r\n"
                        L"  TITLE \"Between file and track\"\r\n"
                        L"  TRACK 04 AUDIO\r\n"
                        L"    INDEX 01 00:xx:00\r\n"
                        L"    ISRC ABCDE1234567\r\n";

TEST(CueSheet, TracksRangesAndTags) {
    ZrCueSheet sheet;
    ASSERT_TRUE(OpenBytes(sheet, Narrow(Sheet)));
    // The repeated 02 and the data track 03 are gone; 09 came before any FILE.
    ASSERT_EQ(sheet.GetTrackCount(), 3);
    // A number that was not kept gives null, so a gap in the numbering does not hand back a
    // neighbouring track.
    EXPECT_EQ(sheet.FindTrack(9), nullptr);
    EXPECT_EQ(sheet.FindTrack(3), nullptr);

    // startFrames is only the last part of the time, so 03:25:40 gives 40 and not a total. A cue
    // frame is 1/75 s: 32 frames are 32 * 10,000,000 / 75 = 4,266,666 units of 100 ns and 32 *
    // 1000 / 75 = 426 ms, both rounded down. Track 1 ends at INDEX 01 of track 2 (205.533 s), not
    // at its INDEX 00 (203 s).
    const struct {
        int number;
        const wchar_t* file;
        int startFrames;
        uint32_t startMs;
        int64_t start;
        int64_t end;
        const wchar_t* title;
        const wchar_t* artist;
        const wchar_t* referenced;
    } rows[] = {
        {1, L"disc one.wav", 32, 426, 4266666, 2055333333, L"Opening", L"Soloist",
         L"disc one.wav>00:00:32"},
        {2, L"disc one.wav", 40, 205533, 2055333333, -1, L"Second", L"The Band",
         L"disc one.wav>03:25:40"},
        {4, L"second.wav", 0, 0, 0, -1, L"", L"The Band", L"second.wav>00:00:00"},
    };
    // The repeated 02 and the data track are left out, so nothing kept in its
    // file follows 02: it runs to the end of the file.
    for (const auto& row : rows) {
        // Number and position differ here: track 4 sits at index 2, because 03 was left out.
        ZrCueTrack* track = sheet.FindTrack(row.number);
        ASSERT_NE(track, nullptr) << row.number;
        EXPECT_STREQ(track->filePath, row.file);
        EXPECT_EQ(track->startFrames, row.startFrames) << row.number;
        EXPECT_EQ(track->startMs, row.startMs) << row.number;
        EXPECT_EQ(track->GetStartTime(), row.start) << row.number;
        EXPECT_EQ(track->GetEndTime(), row.end) << row.number;
        EXPECT_STREQ(track->info->Lookup(L"Title"), row.title);
        // Only track 1 names its own performer; tracks 2 and 4 take the disc's PERFORMER.
        EXPECT_STREQ(track->info->Lookup(L"Artist"), row.artist);
        // The time is written from the parsed value and not copied from the sheet: the unreadable
        // 00:xx:00 of track 4 comes out as 00:00:00.
        EXPECT_STREQ(track->info->Lookup(L"Refferenced File"), row.referenced);
        // Only the outer pair of quotes is removed; the pair inside the title stays. The TITLE
        // between the second FILE and its TRACK does not replace the album either.
        EXPECT_STREQ(track->info->Lookup(L"Album"), L"The \"Album\"");
        EXPECT_STREQ(track->info->Lookup(L"Genre"), L"Synth Pop");
        EXPECT_STREQ(track->info->Lookup(L"Date"), L"1999");
        EXPECT_STREQ(track->info->Lookup(L"DiscId"), L"8A0B1C0D");
        EXPECT_STREQ(track->info->Lookup(L"Replaygain_Album_Gain"), L"-7.5 dB");
        // Counts the tracks that were kept, three, and not the six TRACK lines of the sheet.
        EXPECT_STREQ(track->info->Lookup(L"TrackTotal"), L"3");
        EXPECT_STREQ(track->info->Lookup(L"Composer"), L"");
    }
    EXPECT_STREQ(sheet.FindTrack(1)->info->Lookup(L"Replaygain_Track_Gain"), L"-6.2 dB");
    // The number is written without the leading zero of "01".
    EXPECT_STREQ(sheet.FindTrack(1)->info->Lookup(L"TrackNumber"), L"1");
    // Sorted by number.
    int previous = 0;
    for (int i = 0; i < sheet.GetTrackCount(); ++i) {
        // Strictly greater also rules out a number kept twice, and starting from 0 rules out track
        // numbers below 1.
        EXPECT_GT(sheet.GetTrack(i)->trackNumber, previous);
        previous = sheet.GetTrack(i)->trackNumber;
    }
}

// Each track's start and end (100-ns units, -1: to the end of its file).
TEST(CueSheet, TrackEnds) {
    struct Range {
        int number;
        int64_t start;
        int64_t end;
    };
    // One minute is 60 * 10,000,000 = 600,000,000 units. In the third row track 2 has no INDEX and
    // starts at 0, which is before the 180 s of track 1 and so cannot be its end. In the last row
    // the times are refused as a whole: 00:01:80 gives 0, not 1 s.
    const struct {
        const char* what;
        const char* sheet;
        // The arrays behind these lists live as long as rows only because they are written inside
        // its initializer; a list assigned later would point at a dead array.
        std::initializer_list<Range> tracks;
    } rows[] = {
        {"the next FILE does not end a track",
         "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 01:00:00\n"
         "FILE b.wav WAVE\nTRACK 03 AUDIO\nINDEX 01 01:10:00\n",
         {{1, 0, 600000000}, {2, 600000000, -1}, {3, 700000000, -1}}},
        {"a data track between audio tracks ends nothing",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"
         "INDEX 01 00:30:00\nTRACK 03 AUDIO\nINDEX 01 01:00:00\n",
         {{1, 0, 600000000}, {3, 600000000, -1}}},
        {"a next start not after the start: to the end of the file",
         "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 03:00:00\nTRACK 02 AUDIO\n",
         {{1, 1800000000, -1}, {2, 0, -1}}},
        {"seconds from 60 and frames from 75 are no time",
         "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:01:80\n"
         "FILE b.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:60:00\n",
         {{1, 0, -1}, {2, 0, -1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ZrCueSheet sheet;
        ASSERT_TRUE(OpenBytes(sheet, row.sheet));
        // The loop below looks only for expected numbers, so this count is what catches a track
        // that should have been dropped.
        ASSERT_EQ(sheet.GetTrackCount(), int(row.tracks.size()));
        for (const Range& range : row.tracks) {
            const ZrCueTrack* track = sheet.FindTrack(range.number);
            ASSERT_NE(track, nullptr) << range.number;
            EXPECT_EQ(track->GetStartTime(), range.start) << range.number;
            EXPECT_EQ(track->GetEndTime(), range.end) << range.number;
        }
    }
}

TEST(CueSheet, SheetsWithoutAudioTracks) {
    // Open fails when no audio track is left, even if the sheet is otherwise readable. The third
    // sheet has a FILE and audio tracks, but neither 00 nor x counts as a track number.
    const char* const sheets[] = {
        "FILE \"image.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n",
        "TRACK 01 AUDIO\r\n  INDEX 01 00:00:00\r\n",  // no FILE line
        "FILE a.wav WAVE\r\n  TRACK 00 AUDIO\r\n  TRACK x AUDIO\r\n",
        "",
    };
    for (const char* text : sheets) {
        ZrCueSheet sheet;
        EXPECT_FALSE(OpenBytes(sheet, text)) << text;
        EXPECT_EQ(sheet.GetTrackCount(), 0);
    }
    ZrCueSheet sheet;
    EXPECT_FALSE(sheet.Open(nullptr));
    // Opening again starts from an empty sheet.
    ASSERT_TRUE(
        OpenBytes(sheet, "TITLE One\nFILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n"));
    EXPECT_STREQ(sheet.info->Lookup(L"Title"), L"One");
    ASSERT_TRUE(OpenBytes(sheet, "FILE b.wav WAVE\nTRACK 02 AUDIO\n"));
    EXPECT_STREQ(sheet.info->Lookup(L"Title"), L"");
    EXPECT_EQ(sheet.GetTrackCount(), 1);
    // Track 1 belonged to the first sheet; finding it here would mean that the second Open added
    // to the old tracks.
    EXPECT_EQ(sheet.FindTrack(1), nullptr);
}

TEST(CueSheet, TextEncodingsAndLineEnds) {
    const std::wstring title = L"\u6771\u4eac";  // Tokyo
    const std::wstring body = L"FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"" + title + L"\"\n";
    std::wstring crlf;
    // Puts a CR before each LF, so the cases below cover both CRLF and bare LF.
    for (wchar_t ch : body) {
        if (ch == L'\n')
            crlf += L'\r';
        crlf += ch;
    }
    std::string utf16 = "\xFF\xFE";
    // A wchar_t is two bytes on Windows, low byte first, which matches the FF FE mark in front.
    utf16.append(reinterpret_cast<const char*>(crlf.data()), crlf.size() * 2);
    std::string cases[] = {"\xEF\xBB\xBF" + ToUtf8(crlf), ToUtf8(body), utf16};
    for (const std::string& bytes : cases) {
        ZrCueSheet sheet;
        ASSERT_TRUE(OpenBytes(sheet, bytes));
        EXPECT_EQ(std::wstring(sheet.FindTrack(1)->info->Lookup(L"Title")), title);
    }
    // Shift-JIS reads as ANSI text where that is the code page.
    if (GetACP() == 932) {
        // The four title bytes are the same two characters in Shift-JIS. With another code page
        // they would decode differently, so the check runs only under 932.
        ZrCueSheet sheet;
        ASSERT_TRUE(
            OpenBytes(sheet, "FILE a.wav WAVE\r\nTRACK 01 AUDIO\r\nTITLE \x93\x8C\x8B\x9E\r\n"));
        EXPECT_EQ(std::wstring(sheet.FindTrack(1)->info->Lookup(L"Title")), title);
    }
}

}  // namespace
