// PC-98 song heads: the FMP comment lines and the PMD memo table, read through
// the built-in reader table as tagdump reads them; hand-built song heads.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../tools/tag_dump.h"
#include "media/pc98_song_heads.h"

namespace {

// ANSI bytes as tagdump prints them under the current code page.
std::string AnsiAsUtf8(const std::string& bytes) {
    // The conversion calls reject a length of zero, so empty text is answered first.
    if (bytes.empty())
        return "";
    // One wide character for each byte, and below four UTF-8 bytes for each wide character, leave
    // enough room. Each string is then cut to the count the call returns.
    std::wstring wide(bytes.size(), L'\0');
    wide.resize(size_t(MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), wide.data(),
                                           int(wide.size()))));
    std::string out(wide.size() * 4, '\0');
    out.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(),
                                          int(out.size()), nullptr, nullptr)));
    return out;
}

// The name counts as well as the bytes: the tests pair each song format with its extensions, and
// the file name in brackets becomes the title when the song has none.
std::string Dump(const std::string& bytes, const wchar_t* name) {
    std::string out;
    EXPECT_EQ(DumpTagBytes(bytes.data(), bytes.size(), name, out), TagDumpDone);
    return out;
}

TEST(Pc98SongHeads, CharactersAndEscapes) {
    // The rows test the ends of each range. Below 0x7F the second byte loses 0x1F, so 85 40 gives
    // 0x21, "!"; from 0x80 it loses 0x20, so 85 9D gives 0x7D, "}". Some literals are split in two
    // because a hex escape takes in as many hex digits as follow: unsplit, \x7F and the letter b
    // would be read as one escape.
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } rows[] = {
        {"ASCII range", "\x85\x40\x85\x7E\x85\x80\x85\x9D", "!_`}"},
        {"dropped",
         "a\x85\x7F"
         "b",
         "ab"},
        {"middle dot", "\x85\x9E\x85\xDE\x85\xDF", "\x81\x45\x81\x45\x81\x45"},
        {"half-width katakana", "\x85\x9F\x85\xDD", "\xA1\xDF"},
        {"single replacements", "\x85\xE0\x85\xE1\x85\xE2", "\xDC\xB6\xB9"},
        {"voiced", "\x85\xE3\x85\xF2\x85\xF3\x85\xFC", "\xB3\xDE\xC4\xDE\xCA\xDE\xCE\xDF"},
        {"other double-byte kept", "\x82\xA0\x85\x3F", "\x82\xA0\x85\x3F"},
        {"colour", "\x1B[0;33mRed\x1B[m!", "Red!"},
        {"letter ends the sequence in any case", "\x1B[1zX", "X"},
        {"double-byte inside a sequence",
         "\x1B[\x82"
         "AmX",
         "X"},
        {"cursor position",
         "\x1B=ab"
         "X",
         "X"},
        {"three-byte forms", "\x1B!aX\x1B)bY", "XY"},
        {"two-byte form",
         "\x1B"
         "KX",
         "X"},
        {"cut short", "X\x1B[12", "X"},
        {"lone escape", "X\x1B", "X"},
        {"lead byte at the end", "X\x85", "X\x85"},
    };
    // The expected text is double-byte text too, so the bytes are compared directly, without a
    // step through UTF-8.
    for (const auto& row : rows)
        EXPECT_EQ(ZrConvertPc98Text(row.in.data(), row.in.size()), row.out) << row.what;
}

// The comment at 8 with its terminating zero unless ended is false.
std::string Fmp(const std::string& comment, bool ended = true) {
    std::string file(8, '\0');
    // The offset of the FMC marker, which comes right after the eight-byte head. The rows below
    // damage this head: 0xF0 here points past the end, and FMX at byte 8 spoils the marker.
    file[0] = 8;
    return file + "FMC" + '\x01' + comment + (ended ? std::string(1, '\0') : "");
}

TEST(Pc98SongHeads, FmpCommentLines) {
    const std::string x80(80, 'x');
    // A line's place decides its tag: title, artist, arranger. An empty line counts too, so Me
    // after it becomes the arranger. A tab fills up to the next multiple of eight, so "a" is
    // followed by seven blanks. Text past 80 columns goes on as the next line. Without a
    // terminating zero the file's last byte is taken for it, and Song reads as Son. The first row
    // passes its length of 30 because the literal has a zero inside.
    const struct {
        const char* what;
        std::string bytes;
        std::string tags;
    } rows[] = {
        {"three lines", Fmp(std::string("Song\r\nBy me\nArr.\r\nrest\0ignored", 30)),
         "Title=Song\nArtist=By me\nArranger=Arr.\n"},
        {"empty line", Fmp("Song\r\rMe"), "Title=Song\nArranger=Me\n"},
        {"tabs", Fmp("a\tb\r\n\tc"), "Title=a       b\nArtist=c\n"},
        {"long line", Fmp(x80 + "yz"), "Title=" + x80 + "\nArtist=yz\n"},
        {"escape sequences", Fmp("\x1B[31mRed\x1B[m Song"), "Title=Red Song\n"},
        {"no marker", Fmp("Song").replace(8, 3, "FMX"), "Title=[a.opi]\n"},
        {"offset beyond the file", Fmp("Song").replace(0, 1, "\xF0"), "Title=[a.opi]\n"},
        {"comment without end", Fmp("Song", false), "Title=Son\n"},
        {"one byte", std::string(1, '\0'), "Title=[a.opi]\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Dump(row.bytes, L"a.opi"), row.tags) << row.what;
    // A long line is never cut between the two bytes of a character.
    const std::string kana = "\x82\xA0";
    // After 79 letters one column is left, too little for a two-byte character, so it moves whole
    // to the next line. What its bytes stand for depends on the machine's code page, hence
    // AnsiAsUtf8.
    EXPECT_EQ(Dump(Fmp(std::string(79, 'x') + kana), L"a.ovi"),
              "Title=" + std::string(79, 'x') + "\nArtist=" + AnsiAsUtf8(kana) + "\n");
}

// A PMD song: its part table at byte 1, the word at 25 pointing just past
// the version byte and its 0xFE marker, the memo table after.
std::string Pmd(char version, const std::vector<std::string>& memos, bool marker = true) {
    const int base = 40;
    std::string file(48, '\0');
    // Addresses in the song count from byte 1. The value 40 stored at byte 25 therefore means byte
    // 41, with the marker right before it at 40, the version at 39 and the address of the memo
    // table in the word at 37.
    file[1] = 0x1A;
    file[25] = char(base);
    file[base - 1] = version;
    file[base] = marker ? char(0xFE) : 0;
    file[base - 3] = char(48 - 1);  // the table, counted from byte 1
    // The table has one word for each memo and a zero word as its end, so with nine memos the
    // texts begin at 48 + 2 * 10 = 68.
    size_t text = 48 + 2 * (memos.size() + 1);
    std::string table;
    std::string texts;
    for (const std::string& memo : memos) {
        // Counted from byte 1 as well: a text at byte 68 is entered as 67, low byte first.
        const size_t at = text + texts.size() - 1;
        table += char(at & 0xFF);
        table += char(at >> 8);
        texts += memo + '\0';
    }
    table += std::string(2, '\0');
    return file + table + texts;
}

TEST(Pc98SongHeads, PmdMemoTable) {
    // Version H has three entries before the title, B has two and @ has one. The rows leave out
    // entries to match, so all three give the same tags.
    const std::vector<std::string> later = {"e1",  "e2", "e3", "Song", "Me",
                                            "Arr", "m1", "m2", "m3"};
    const std::string all = "Title=Song\nArtist=Me\nArranger=Arr\nMemo1=m1\nMemo2=m2\nMemo3=m3\n";
    // Every tag is set, empty when the song does not hold it.
    const std::string none = "Title=[a.m]\nMemo1=\nMemo2=\nMemo3=\n";
    // Without its last zero the song ends in "m3". The last byte then counts as the end, and Memo3
    // reads as "m".
    std::string cut = Pmd('H', later);
    cut.pop_back();
    cut.back() = '3';  // the last memo runs to the file's end
    // The short file has 26 bytes and so holds just half of the word at 25. The bad entry at 48 +
    // 6 is the fourth one, the title in version H, and the tags after it are lost along with it. A
    // text that starts with a slash ends the table, so Arr behind it is not read.
    const struct {
        const char* what;
        std::string bytes;
        std::string tags;
    } rows[] = {
        {"version H", Pmd('H', later), all},
        {"version B", Pmd('B', {"e1", "e2", "Song", "Me", "Arr", "m1", "m2", "m3"}), all},
        {"version @", Pmd('@', {"e1", "Song", "Me", "Arr", "m1", "m2", "m3"}, false), all},
        {"version A needs the marker", Pmd('A', later, false), none},
        {"version below @", Pmd('?', later), none},
        {"slash ends the table", Pmd('@', {"e1", "Song", "/x", "Arr"}),
         "Title=Song\nMemo1=\nMemo2=\nMemo3=\n"},
        {"escapes and PC-98 characters", Pmd('@', {"e1", "\x1B[1m\x85\x40Hi"}),
         "Title=!Hi\nMemo1=\nMemo2=\nMemo3=\n"},
        {"last text without its end", cut,
         "Title=Song\nArtist=Me\nArranger=Arr\nMemo1=m1\nMemo2=m2\nMemo3=m\n"},
        {"short file", Pmd('H', later).substr(0, 26), none},
        {"no part table", Pmd('H', later).replace(1, 1, "\x1B"), none},
        // Addresses below 3 or beyond the file, from a damaged head.
        {"base below 3", Pmd('H', later).replace(25, 1, "\x02"), none},
        {"base beyond the file", Pmd('H', later).replace(25, 2, "\xFF\x7F"), none},
        {"table beyond the file", Pmd('H', later).replace(37, 2, "\xF0\x7F"), none},
        {"entry beyond the file", Pmd('H', later).replace(48 + 6, 2, "\xF0\x7F"), none},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Dump(row.bytes, L"a.m"), row.tags) << row.what;
    // The same song must give the same tags under the other PMD extensions.
    for (const wchar_t* name : {L"b.M2", L"b.mz", L"b.mp", L"b.ms"})
        EXPECT_EQ(Dump(Pmd('H', later), name), all);
}

}  // namespace
