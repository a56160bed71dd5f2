// Document files decoded for the document tab: Word files, leading NUL
// bytes, box-drawing art in ".nfo" and ".diz" files, line ends, tabs and
// what is trimmed at the end.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/document_text.h"

namespace {

// Text stops at a literal's first NUL because it passes through std::string, so the cases with NUL
// bytes build their vectors directly.
std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(DocumentText, DecodesAndTidies) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const wchar_t* ext;
        std::wstring text;
        bool fixedPitch;
    };
    // 130 NULs and "ok": the 'x' at index 5 goes with the first 128 bytes, and the NULs at 128 and
    // 129 must go too for "ok" to remain.
    std::vector<uint8_t> nulFirst(130, 0);
    nulFirst[5] = 'x';  // within the first 128 bytes: skipped with them
    nulFirst.insert(nulFirst.end(), {'o', 'k'});
    std::vector<uint8_t> word = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 'a'};
    // Tab stops are four columns apart and counted anew on each line: "ab" gets two spaces, "abcd"
    // a full four. The "utf-8" case is also a ".doc", so the extension alone must not bring up the
    // Word notice; likewise ".nfo" alone must not set fixedPitch.
    const Case cases[] = {
        {"line ends", Bytes("a\nb\rc\r\nd"), L".txt", L"a\r\nb\r\nc\r\nd", false},
        {"tabs", Bytes("\tx\nab\tc\nabcd\te"), L".txt", L"    x\r\nab  c\r\nabcd    e", false},
        {"end trimmed", Bytes("text\t\r\n\x1A\r\n\t"), L".txt", L"text", false},
        {"ideographic space", Bytes("a\xE3\x80\x80\r\n"), L".txt", L"a", false},
        {"utf-8", Bytes("\xE6\x97\xA5\xE6\x9C\xAC"), L".doc", L"\x65E5\x672C", false},
        {"nul first", nulFirst, L".txt", L"ok", false},
        {"nul only", std::vector<uint8_t>(300, 0), L".txt", L"", false},
        {"word", word, L".doc",
         L"このドキュメントファイルは Word 形式のため、Orvane Player では読めません。\r\n"
         L"ワードパッド や Word などでテキスト形式に変換して下さい。\r\n",
         false},
        {"box art", Bytes("\xC9\xCD\xBB\\"), L".NFO", L"\x2554\x2550\x2557\xFF3C", true},
        {"plain nfo", Bytes("plain/text"), L".nfo", L"plain/text", false},
    };
    for (const Case& c : cases) {
        bool fixedPitch = false;
        const std::wstring text = ZrDecodeDocument(c.bytes, c.ext, &fixedPitch);
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_EQ(fixedPitch, c.fixedPitch) << c.what;
    }
}

}  // namespace

namespace {

// Tells the ordering which extensions, dot included, are songs, in either case.
bool PlaysMusepackAndMidi(const wchar_t* ext) {
    return _wcsicmp(ext, L".mpc") == 0 || _wcsicmp(ext, L".mid") == 0;
}

TEST(DocumentOrder, SongsOwnFirstThenOthersByNameWithoutOtherSongs) {
    struct Case {
        const wchar_t* song;
        std::vector<std::wstring> entries;
        std::vector<std::wstring> order;
    };
    // In the first case "other.txt" is left out because "other.mpc" is a song in the same folder,
    // while "zeta.txt" has no such song and stays. In the last, "tr" and "track" both begin
    // "track01", so all three count as the song's own and sort by name; an exact match would put
    // "track01.diz" first.
    const Case cases[] = {
        {L"Song.mpc",
         {L"zeta.txt", L"song.TXT", L"other.mpc", L"other.txt", L"Alpha.nfo", L"song.mpc",
          L"cover.jpg", L"readme"},
         {L"song.TXT", L"Alpha.nfo", L"zeta.txt"}},
        {L"a.mid",
         {L"b.lrc", L"A.kra", L"x.\xFF8E\xFF7F\xFF78", L"y.700", L"z.7SE", L"w.doc", L"v.log"},
         {L"A.kra", L"b.lrc", L"v.log", L"w.doc", L"x.\xFF8E\xFF7F\xFF78", L"y.700", L"z.7SE"}},
        // The song's own documents are compared over their name's length.
        {L"track01.mpc",
         {L"track.txt", L"track01.diz", L"tr.nfo"},
         {L"tr.nfo", L"track.txt", L"track01.diz"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZrOrderDocuments(c.song, c.entries, PlaysMusepackAndMidi), c.order)
            << std::string(c.song, c.song + wcslen(c.song));
}

}  // namespace
