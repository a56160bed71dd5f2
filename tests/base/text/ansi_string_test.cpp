// The ANSI twins, in a single-byte (1252) and a double-byte (932) code page.
// Shift-JIS characters whose trail byte looks like ASCII show whether a
// function walks characters: 0x95 0x5C has the trail byte '\', 0x83 0x41 'A'.
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"

#include <windows.h>

#include "tests/base/guarded_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class AnsiStrings : public ::testing::Test {
protected:
    void SetUp() override { ZrInitCharTables(); }
    static bool DoubleByte() { return GetACP() == 932; }
};

const char kHyo[] = "\x95\x5C";  // a kanji whose trail byte is '\'
const char kA[] = "\x83\x41";    // a katakana whose trail byte is 'A'

TEST_F(AnsiStrings, RunsInTheExpectedCodePage) {
    const char* expected = getenv("ORVAN_EXPECT_ACP");
    if (expected) {
        EXPECT_EQ(GetACP(), UINT(atoi(expected)));
    }
    EXPECT_EQ(ZrIsLeadByte(0x95), DoubleByte());
    EXPECT_FALSE(ZrIsLeadByte('A'));
}

TEST_F(AnsiStrings, CopyAndAppendNeverSplitACharacter) {
    char buffer[16];
    memset(buffer, '#', sizeof(buffer));
    ZrStrCpyA(buffer, "ab\x95\x5C", 4);  // room for 3 bytes
    EXPECT_STREQ(buffer, DoubleByte() ? "ab" : "ab\x95");
    ZrStrCpyA(buffer, "abc", 1);
    EXPECT_STREQ(buffer, "");
    buffer[0] = '#';
    ZrStrCpyA(buffer, "abc", 0);
    EXPECT_EQ(buffer[0], '#');

    strcpy(buffer, "x");
    ZrStrCatA(buffer, "y\x83\x41z", 4);
    EXPECT_STREQ(buffer, DoubleByte() ? "xy" : "xy\x83");
    strcpy(buffer, "x");
    EXPECT_EQ(ZrStrCatA(buffer, "yz", 16), buffer);
    EXPECT_STREQ(buffer, "xyz");
}

TEST_F(AnsiStrings, AppendTreatsALoneLeadByteAsTheEnd) {
    // In 932 0x93 is a lead byte: with the terminator after it, it ends the
    // text and the appended text takes its place; in 1252 it is a letter.
    const struct {
        const char* text;
        const char* appended;
        int bytes;
        const char* doubleByte;  // in 932
        const char* singleByte;  // in 1252
    } cases[] = {
        {"a\x93", "bc", 16, "abc",
         "a\x93"
         "bc"},  // not 93 62 as one character
        {"\x93\x93\x93", "z", 16, "\x93\x93z", "\x93\x93\x93z"},
        {"\x93", "", 16, "", "\x93"},
        {"ab\x93", "z", 4, "abz", "ab\x93"},
        {"a\x83\x41", "z", 16, "a\x83\x41z", "a\x83\x41z"},  // a whole character stays
    };
    for (const auto& c : cases) {
        char buffer[16];
        strcpy(buffer, c.text);
        EXPECT_EQ(ZrStrCatA(buffer, c.appended, c.bytes), buffer);
        EXPECT_STREQ(buffer, DoubleByte() ? c.doubleByte : c.singleByte) << c.text;
    }
}

TEST_F(AnsiStrings, AppendToATextWithoutTerminatorReadsOnlyTheBuffer) {
    GuardedMemory memory;
    ASSERT_TRUE(memory.Ready());
    const struct {
        const char* bytes;  // as many as the buffer holds, no terminator
        const char* doubleByte;
        const char* singleByte;
    } cases[] = {
        {"ab\x93", "ab", "ab"},  // a lead byte is the buffer's last byte
        {"a\x83\x41", "a", "a\x83"},
        {"abc", "ab", "ab"},
    };
    for (const auto& c : cases) {
        int bytes = int(strlen(c.bytes));
        char* buffer = static_cast<char*>(memory.Place(c.bytes, size_t(bytes)));
        ZrStrCatA(buffer, "xyz", bytes);
        EXPECT_STREQ(buffer, DoubleByte() ? c.doubleByte : c.singleByte) << c.bytes;
    }
}

TEST_F(AnsiStrings, SearchesSkipTrailBytes) {
    char path[32];
    strcpy(path, "C:\\");
    strcat(path, kHyo);
    strcat(path, ".mid");
    // The trail byte of the kanji is not a folder separator in code page 932.
    EXPECT_STREQ(ZrGetFileNameA(path), DoubleByte() ? path + 3 : path + 5);
    EXPECT_STREQ(ZrGetExtA(path), ".mid");
    EXPECT_EQ(ZrStrRChrA(path, '\\'), DoubleByte() ? path + 2 : path + 4);
    EXPECT_EQ(ZrStrChrA(kA, 'A'), DoubleByte() ? nullptr : kA + 1);
    EXPECT_EQ(ZrStrChrA(kA, 0), kA + 2);
    EXPECT_EQ(ZrStrChrA(nullptr, 'A'), nullptr);
    EXPECT_EQ(ZrStrStrA(kA, "A"), DoubleByte() ? nullptr : kA + 1);
    EXPECT_EQ(ZrStrStrIA(kA, "a"), DoubleByte() ? nullptr : kA + 1);
    const char* mixed = "x\x83\x41Yz";
    EXPECT_EQ(ZrStrStrIA(mixed, "yZ"), mixed + 3);
    EXPECT_EQ(ZrStrStrA("abc", ""), nullptr);
    EXPECT_EQ(ZrStrStrIA(mixed, ""), mixed);
}

TEST_F(AnsiStrings, ComparesAndFoldsSingleByteCharactersOnly) {
    EXPECT_EQ(ZrStrCmpIA("ABC", "abc"), 0);
    EXPECT_EQ(ZrStrCmpA("abc", "abc"), 0);
    EXPECT_LT(ZrStrCmpA("ab", "abc"), 0);
    EXPECT_GT(ZrStrCmpA("\x95\x5C", "a"), 0);  // unsigned bytes
    // In 932 the trail bytes 'A' and 'a' make two different characters.
    EXPECT_EQ(ZrStrCmpIA("\x83\x41", "\x83\x61") == 0, !DoubleByte());
    EXPECT_EQ(ZrStrNCmpIA("ABC.MID", "abc", 10), 0);
    EXPECT_LT(ZrStrNCmpIA("ab", "abc", 10), 0);
    EXPECT_EQ(ZrStrNCmpA("abd", "abc", 2), 0);
    EXPECT_EQ(ZrStrNCmpA("x", "y", 0), 0);

    char text[16];
    strcpy(text, "a\x83\x41z");
    ZrStrLwrA(text);
    EXPECT_STREQ(text, DoubleByte() ? "a\x83\x41z" : "a\x83\x61z");
    ZrStrUprA(text);
    EXPECT_STREQ(text, "A\x83\x41Z");

    // The tables come from the code page: in 1252 0xC4 and 0xE4 are A and a
    // with diaeresis; in 932 they are two half-width katakana.
    strcpy(text, "\xC4");
    EXPECT_STREQ(ZrStrLwrA(text), DoubleByte() ? "\xC4" : "\xE4");
    EXPECT_EQ(ZrStrCmpIA("\xC4", "\xE4") == 0, !DoubleByte());
}

TEST_F(AnsiStrings, TrimsTabsAndTokens) {
    char text[16];
    strcpy(text, "  a\x83\x41  ");
    EXPECT_STREQ(ZrStrTrimA(text), "a\x83\x41");
    strcpy(text, "ab\x95");  // a lone lead byte at the end is cut off in 932
    ZrStrTrimRightA(text);
    EXPECT_STREQ(text, DoubleByte() ? "ab" : "ab\x95");
    strcpy(text, "a\tb\x83\x09");
    ZrStrTabsToBlanksA(text);
    EXPECT_STREQ(text, DoubleByte() ? "a b\x83\x09" : "a b\x83 ");

    char* rest = nullptr;
    strcpy(text, "\x95\x5Cx\\y");
    EXPECT_EQ(ZrStrTokA(text, "\\", &rest), text);
    if (DoubleByte()) {
        EXPECT_STREQ(text, "\x95\x5Cx");
        EXPECT_STREQ(rest, "y");
    } else {
        EXPECT_STREQ(text, "\x95");
        EXPECT_STREQ(rest, "x\\y");
    }
    EXPECT_EQ(ZrStrToIntA(" -12.75 ", 5), -12);
    EXPECT_EQ(ZrStrToIntA("1e3", 5), 5);
}

}  // namespace
