// The wide string functions: bounds, case folding and the C-library differences.
#include "base/text/zr_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The size is in bytes: 520 bytes are 260 units, so 259 of the 300 characters and the terminator
// fit.
TEST(ZrStrCpy, KeepsHalfTheBytesMinusOneUnits) {
    std::wstring longText(300, L'x');
    wchar_t path[260];
    ZrStrCpy(path, longText.c_str(), sizeof(path));
    EXPECT_EQ(ZrStrLen(path), 259);

    struct Case {
        int bytes;
        const wchar_t* expected;  // null: buffer untouched
    };
    // Odd sizes round down to whole units, so 5 bytes act like 4. Below 2 bytes not even the
    // terminator fits, and the buffer must stay as it was.
    const Case cases[] = {{0, nullptr}, {1, nullptr}, {2, L""},    {3, L""},
                          {4, L"a"},    {5, L"a"},    {8, L"abc"}, {20, L"abc"}};
    for (const Case& c : cases) {
        wchar_t buffer[10] = {L'#', L'#', L'#', L'#', L'#', L'#', L'#', L'#', L'#', 0};
        EXPECT_EQ(ZrStrCpy(buffer, L"abc", c.bytes), buffer);
        if (c.expected) {
            EXPECT_STREQ(buffer, c.expected) << c.bytes;
        } else {
            EXPECT_EQ(buffer[0], L'#') << c.bytes;
        }
    }
}

// The size is that of the whole destination, with the text already in it, not the room that is
// left.
TEST(ZrStrCat, AppendsWithinTheBuffer) {
    struct Case {
        const wchar_t* start;
        const wchar_t* tail;
        int bytes;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"ab", L"cd", 20, L"abcd"},
        {L"ab", L"cd", 8, L"abc"},  // 4 units: 3 characters and the terminator
        {L"abc", L"d", 8, L"abc"},
        {L"", L"xyz", 6, L"xy"},
    };
    for (const Case& c : cases) {
        wchar_t buffer[16];
        wcscpy(buffer, c.start);
        EXPECT_EQ(ZrStrCat(buffer, c.tail, c.bytes), buffer);
        EXPECT_STREQ(buffer, c.expected) << c.start << L"+" << c.tail << L" in " << c.bytes;
    }
    // A destination without a terminator inside the buffer is only cut.
    wchar_t unterminated[6] = {L'a', L'b', L'c', L'd', L'e', L'f'};
    // 8 bytes cover the first four units, and none of them is zero. The fourth becomes the
    // terminator, so 'd' is lost and the tail is not appended.
    ZrStrCat(unterminated, L"x", 8);
    EXPECT_STREQ(unterminated, L"abc");
}

TEST(ZrStrCmp, ComparesUnsignedUnitsAndFoldsOnlyAsciiLetters) {
    EXPECT_EQ(ZrStrCmp(L"abc", L"abc"), 0);
    EXPECT_LT(ZrStrCmp(L"ab", L"abc"), 0);
    EXPECT_EQ(ZrStrCmp(L"b", L"a"), 1);
    EXPECT_GT(ZrStrCmp(L"\xFF01", L"a"), 0);  // unsigned units
    EXPECT_EQ(ZrStrCmpI(L"ABC.Mid", L"abc.mID"), 0);
    EXPECT_NE(ZrStrCmpI(L"\x00C4", L"\x00E4"), 0);  // Ä and ä are not folded
    // Folding decides here: unfolded, 'a' (0x61) would come after 'B' (0x42).
    EXPECT_LT(ZrStrCmpI(L"a", L"B"), 0);
}

// The comparison also ends with success where the second text ends, unlike wcsncmp: "abc.mid"
// equals "abc" even for n = 10. The order of the arguments matters, as "ab" against "abc" is still
// below. A count of zero or less compares nothing and gives 0.
TEST(ZrStrNCmp, TreatsAnyBeginningOfTheTextAsEqual) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int n;
        int sign;  // expected sign of the result
        bool fold;
    };
    const Case cases[] = {
        {L"abc.mid", L"abc", 10, 0, true}, {L"ab", L"abc", 10, -1, true},
        {L"ABC.MID", L"abc", 3, 0, true},  {L"ABC", L"abc", 3, -1, false},
        {L"abd", L"abc", 3, 1, false},     {L"abd", L"abc", 2, 0, false},
        {L"x", L"y", 0, 0, false},         {L"x", L"y", -5, 0, true},
    };
    for (const Case& c : cases) {
        int result = c.fold ? ZrStrNCmpI(c.a, c.b, c.n) : ZrStrNCmp(c.a, c.b, c.n);
        // Only the sign is compared, because the size of the result depends on the characters.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << L" / " << c.b << L" n=" << c.n;
    }
    // The first text has ended where the second has 'c', so the result is 0 minus 'c', the
    // difference of the two units.
    EXPECT_EQ(ZrStrNCmpI(L"ab", L"abc", 10), -int(L'c'));
}

TEST(ZrStrSearch, FindsCharactersAndPatterns) {
    const wchar_t* text = L"a.b.c";
    EXPECT_EQ(ZrStrChr(text, L'.'), text + 1);
    EXPECT_EQ(ZrStrRChr(text, L'.'), text + 3);
    // A search for zero finds the terminator, as wcschr does.
    EXPECT_EQ(ZrStrChr(text, 0), text + 5);
    EXPECT_EQ(ZrStrChr(text, L'x'), nullptr);
    EXPECT_EQ(ZrStrChr(nullptr, L'x'), nullptr);
    EXPECT_EQ(ZrStrRChr(nullptr, L'x'), nullptr);

    const wchar_t* abc = L"abcABC";
    EXPECT_EQ(ZrStrStr(abc, L"ABC"), abc + 3);
    // Without case the match at index 1 comes before the exact "BC" at index 4.
    EXPECT_EQ(ZrStrStrI(abc, L"BC"), abc + 1);
    EXPECT_EQ(ZrStrStr(abc, L"abd"), nullptr);
    // The two searches differ for an empty pattern.
    EXPECT_EQ(ZrStrStr(L"abc", L""), nullptr);
    const wchar_t* same = L"abc";
    EXPECT_EQ(ZrStrStrI(same, L""), same);
    EXPECT_EQ(ZrStrStr(L"", L"a"), nullptr);
    // An empty text gives null even for the empty pattern, which matched at the start of "abc"
    // above.
    EXPECT_EQ(ZrStrStrI(L"", L""), nullptr);
}

TEST(ZrStrEdit, TrimsMapsAndTokenizesInPlace) {
    wchar_t text[32];
    wcscpy(text, L"  a b \t ");
    // Trimming stops at the tab, so the blank and the tab behind "b" stay and only the last blank
    // goes.
    EXPECT_STREQ(ZrStrTrim(text), L"a b \t");  // blanks only
    wcscpy(text, L"   ");
    EXPECT_STREQ(ZrStrTrim(text), L"");
    wcscpy(text, L"  x");
    EXPECT_STREQ(ZrStrTrimLeft(text), L"x");
    wcscpy(text, L"x  ");
    EXPECT_STREQ(ZrStrTrimRight(text), L"x");
    wcscpy(text, L"a\tb\rc\nd");
    // Carriage returns and line feeds become blanks too, one for one, so the length stays the
    // same.
    EXPECT_STREQ(ZrStrTabsToBlanks(text), L"a b c d");
    wcscpy(text, L"aZ\x00E4\x00C4");
    EXPECT_STREQ(ZrStrUpr(text), L"AZ\x00E4\x00C4");
    EXPECT_STREQ(ZrStrLwr(text), L"az\x00E4\x00C4");

    // Not null at the start, so the checks below show that each call sets it.
    wchar_t* rest = reinterpret_cast<wchar_t*>(1);
    wcscpy(text, L"key=value=x");
    // The second argument is a set of separators. The first one found is overwritten with the
    // terminator and rest points behind it; the later '=' stays in rest.
    EXPECT_EQ(ZrStrTok(text, L"=,", &rest), text);
    EXPECT_STREQ(text, L"key");
    EXPECT_STREQ(rest, L"value=x");
    wcscpy(text, L"plain");
    EXPECT_EQ(ZrStrTok(text, L"=", &rest), text);
    // Null in rest means that no separator was found, which tells the last token from one followed
    // by an empty rest.
    EXPECT_EQ(rest, nullptr);
    text[0] = 0;
    EXPECT_EQ(ZrStrTok(text, L"=", &rest), nullptr);
    EXPECT_EQ(ZrStrTok(nullptr, L"=", &rest), nullptr);
}

TEST(ZrStrToNumber, AcceptsOnlyTheDocumentedForms) {
    struct Case {
        const wchar_t* text;
        int expected;
    };
    // 99 is the fallback for text that is no number. Blanks around it, a sign and a fraction are
    // accepted, and the fraction is dropped, so -12.75 gives -12. An exponent, a tab, a bare sign
    // or a missing digit before the point gives the fallback.
    const Case cases[] = {
        {L" -12.75 ", -12},  {L"1e3", 99},       {L"", 99},  {L"+7", 7},  {L"12.", 12},
        {L"  42", 42},       {L"4 2", 99},       {L"-", 99}, {L".5", 99}, {L"0x10", 99},
        {L"4294967295", -1}, {L"4294967296", 0},  // wraps modulo 2^32
        {L"\t5", 99},        {nullptr, 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZrStrToInt(c.text, 99), c.expected) << (c.text ? c.text : L"(null)");
    }
    // A fraction is refused here, although ZrStrToInt accepts one.
    EXPECT_EQ(ZrStrToInt64(L"1.5", 7), 7);
    EXPECT_EQ(ZrStrToInt64(L"  -9000000000  ", 7), -9000000000LL);
    EXPECT_EQ(ZrStrToInt64(L"   ", 7), 7);
    EXPECT_EQ(ZrStrToInt64(L"x", 7), 7);
    EXPECT_DOUBLE_EQ(ZrStrToDouble(L" 1.5 ", 7), 1.5);
    EXPECT_DOUBLE_EQ(ZrStrToDouble(L"1.5x", 7), 7);
    EXPECT_DOUBLE_EQ(ZrStrToDouble(L"", 7), 7);
}

// The result counts bytes without the terminator, so a text has fitted only if the result is below
// the size: "a&&b" takes 8 bytes and does not fit into 8. After a cut the rest is counted
// unreplaced: "&&&&" into 4 bytes gives 2 + 3 units, 10 bytes, not the 16 of the full replacement.
// The result therefore shows that the text was cut, not always how much room it needs.
TEST(ZrStrReplace, ReportsTheWholeSizeAndCutsInsideTheBuffer) {
    struct Case {
        const wchar_t* src;
        const wchar_t* pattern;
        const wchar_t* replacement;
        int bytes;
        const wchar_t* expected;
        int needed;
    };
    const Case cases[] = {
        {L"a&b&c", L"&", L"&&", 64, L"a&&b&&c", 14},
        {L"aXbXc", L"X", L"", 64, L"abc", 6},
        {L"aaaa", L"aa", L"b", 64, L"bb", 4},   // left to right, not overlapping
        {L"abc", L"", L"!", 64, L"abc!", 8},    // empty pattern: appended
        {L"a&b", L"&", L"&&", 8, L"a&&", 8},    // not below bytes: did not fit
        {L"a&b", L"&", L"&&", 6, L"a&", 8},     // replacement cut to the room
        {L"abcdef", L"x", L"y", 6, L"ab", 12},  // plain cut
        {L"&&&&", L"&", L"&&", 4, L"&", 10},    // nothing is matched once full
        {L"abc", L"", L"!", 8, L"abc", 8},
        // An odd size: the last byte holds no unit.
        {L"ab", L"x", L"y", 7, L"ab", 4},
        {L"abc", L"x", L"y", 7, L"ab", 7},  // one unit short: not below the size
        {L"a&", L"&", L"&&", 7, L"a&", 7},  // replacement cut to the whole units
        {L"abc&", L"&", L"", 7, L"ab", 8},  // nothing is matched once the units are full
    };
    for (const Case& c : cases) {
        wchar_t buffer[40];
        for (wchar_t& unit : buffer)
            unit = L'#';
        EXPECT_EQ(ZrStrReplace(buffer, c.bytes, c.src, c.pattern, c.replacement), c.needed)
            << c.src << L" " << c.bytes;
        EXPECT_STREQ(buffer, c.expected) << c.src << L" " << c.bytes;
        // The first unit behind the whole units of the given size, which must still hold its
        // filler.
        EXPECT_EQ(buffer[c.bytes / 2], L'#') << "wrote beyond the buffer";
    }
}

TEST(ZrStrReplace, IsBelowTheSizeExactlyWhenEverythingFitted) {
    const struct {
        const wchar_t* src;
        const wchar_t* pattern;
        const wchar_t* replacement;
        const wchar_t* whole;
    } cases[] = {
        {L"a&b&c", L"&", L"&&", L"a&&b&&c"},
        {L"aXbXc", L"X", L"", L"abc"},
        {L"abc", L"", L"!", L"abc!"},
        {L"&&", L"&", L"xyz", L"xyzxyz"},
    };
    for (const auto& c : cases) {
        // The odd sizes are the critical ones: "abc" is 6 bytes long, but 7 bytes hold only two
        // characters and the terminator, so a plain 6 would wrongly report success.
        for (int bytes = 0; bytes <= 20; ++bytes) {
            wchar_t buffer[16];
            int needed = ZrStrReplace(buffer, bytes, c.src, c.pattern, c.replacement);
            // Below 2 bytes nothing is written and the buffer is uninitialised, so the size test
            // must come before the comparison.
            bool fitted = bytes >= 2 && ZrStrCmp(buffer, c.whole) == 0;
            EXPECT_EQ(needed < bytes, fitted) << c.src << L" into " << bytes << L" bytes";
        }
    }
}

TEST(ZrEscapeAmpersand, DoublesEveryAmpersandAndCutsWhenFull) {
    wchar_t caption[64];
    EXPECT_STREQ(ZrEscapeAmpersand(caption, L"Rock & Roll & Co", sizeof(caption)),
                 L"Rock && Roll && Co");
    wchar_t small[6] = {L'#', L'#', L'#', L'#', L'#', L'#'};
    // 8 bytes leave room for three characters, so only the first ampersand is doubled.
    ZrEscapeAmpersand(small, L"a&b&c", 8);
    EXPECT_STREQ(small, L"a&&");
    EXPECT_EQ(small[4], L'#');
    // ZrEscapeAmpersand returns the buffer and so cannot report the cut; the same replacement
    // through ZrStrReplace does.
    EXPECT_GE(ZrStrReplace(small, 8, L"a&b&c", L"&", L"&&"), 8);
}

TEST(ZrSPrintf, FormatsWithTheWindowsRunTimeRules) {
    wchar_t buffer[64];
    // %s of a wide format takes a wide text; %hs a narrow one.
    EXPECT_EQ(ZrSPrintf(buffer, sizeof(buffer), L"%s=%d %hs", L"wide", 42, "narrow"), 14);
    EXPECT_STREQ(buffer, L"wide=42 narrow");
    EXPECT_EQ(ZrSPrintf(buffer, sizeof(buffer), L"%.16g", 1.0 / 3), 18);
    EXPECT_STREQ(buffer, L"0.3333333333333333");

    wchar_t small[4] = {L'#', L'#', L'#', L'#'};
    // Text that does not fit empties the buffer and gives -1, where ZrStrCpy would keep the
    // beginning. The size is again in bytes: 8 are four units, enough for "123" but not for
    // "1234".
    EXPECT_EQ(ZrSPrintf(small, 8, L"%s", L"0123456789"), -1);
    EXPECT_STREQ(small, L"");
    EXPECT_EQ(ZrSPrintf(small, 8, L"%d", 123), 3);
    EXPECT_STREQ(small, L"123");
    // Exactly as long as the buffer: no room for the terminator.
    EXPECT_EQ(ZrSPrintf(small, 8, L"%d", 1234), -1);
    EXPECT_STREQ(small, L"");
}

}  // namespace

// ZrCutLine writes terminators into the text and moves the cursor on, so it returns each line in
// place. Runs of line ends count as one, also at the start, and no empty line is ever returned.
TEST(CutLine, GivesEachNonEmptyLineOnceWhateverTheLineEnds) {
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"", {}},
        {L"\r\n\n\r", {}},
        {L"one", {L"one"}},
        {L"one\r\ntwo\r\n", {L"one", L"two"}},
        {L"\n\none\n\r\n\rtwo", {L"one", L"two"}},
        {L"a\rb\nc", {L"a", L"b", L"c"}},
    };
    for (const auto& c : cases) {
        // A copy, because the cutting writes into the text and a literal must not be changed.
        std::wstring buffer = c.text;
        wchar_t* cursor = buffer.data();
        std::vector<std::wstring> got;
        while (wchar_t* line = ZrCutLine(cursor))
            got.push_back(line);
        EXPECT_EQ(got, c.lines) << "text of " << wcslen(c.text) << " units";
        EXPECT_EQ(ZrCutLine(cursor), nullptr);
    }
    wchar_t* none = nullptr;
    EXPECT_EQ(ZrCutLine(none), nullptr);
}
