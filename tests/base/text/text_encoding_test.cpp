// Conversions between UTF-16, ANSI and UTF-8, and the text-file decoder.
#include "base/text/text_encoding.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The expected results depend on the ANSI code page of the process, so several tests ask here
// which of the two sets applies.
bool DoubleByte() {
    return GetACP() == 932;
}

// The two bytes 93 FA 96 7B: "日本" in Shift-JIS, not well-formed UTF-8.
const char kNihonSjis[] = "\x93\xFA\x96\x7B";
const wchar_t kNihon[] = L"\x65E5\x672C";

// Lets Windows convert the bytes, as the expected value for whichever code page is active. No
// terminator is written for a given count, so the returned number of units sets the length.
std::wstring AnsiReading(const char* bytes, int count) {
    std::vector<wchar_t> wide(size_t(count) + 1);
    int units = MultiByteToWideChar(CP_ACP, 0, bytes, count, wide.data(), count);
    return std::wstring(wide.data(), size_t(units));
}

// The test looks at first and following bytes, not at the value they encode: the overlong E0 80 80
// and a five-byte F8 sequence pass, while a lone 80 or a C2 followed by 'A' fails. A result of
// true is thus weaker than strictly valid UTF-8.
TEST(ZrIsUtf8, FollowsTheSequenceRule) {
    struct Case {
        const char* bytes;
        int count;
        bool wellFormed;
    };
    const Case cases[] = {
        {"\xC0\x80", 2, false},                            // C0 is never a first byte
        {"\xE3\x81", 2, false},                            // cut by the count
        {"\xE3\x81\x82", 2, false},                        // cut by the count, more bytes beyond
        {"\xE0\x80\x80", 3, true},                         // overlong, let through
        {"\xE3\x81\x82", 3, true},  {"a\0\xFF", 3, true},  // a zero byte ends the test
        {"\xFE", 1, false},         {"\x80", 1, false},   {"\xF8\x80\x80\x80\x80", 5, true},
        {"\xC2\x41", 2, false},     {"", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZrIsUtf8(c.bytes, c.count), c.wellFormed)
            << testing::PrintToString(std::string(c.bytes, size_t(c.count)));
    }
}

// Keeps a copy of the text, because the memory it came from is gone when Decode returns, and notes
// where the decoder had put it.
struct Decoded {
    std::wstring text;
    bool allocated = false;
    bool insideBuffer = false;
};

Decoded Decode(std::vector<unsigned char> bytes) {
    // A 2-byte aligned buffer, as callers read files into.
    std::vector<wchar_t> storage(bytes.size() / 2 + 2, L'#');
    unsigned char* buffer = reinterpret_cast<unsigned char*>(storage.data());
    // At least three filler bytes stay behind the copied ones, so the text ends correctly only if
    // the decoder terminates it itself.
    std::memcpy(buffer, bytes.data(), bytes.size());
    wchar_t* text = nullptr;
    wchar_t* allocation = reinterpret_cast<wchar_t*>(1);
    EXPECT_TRUE(ZrDecodeText(buffer, &text, &allocation, int(bytes.size())));
    Decoded result;
    result.text = text ? text : L"(null)";
    result.allocated = allocation != nullptr;
    result.insideBuffer = text >= storage.data() && text < storage.data() + storage.size();
    // The decoder either works inside the caller's buffer and sets allocation to null, or returns
    // new memory through both pointers. Freeing allocation is right in both cases.
    EXPECT_TRUE(allocation == nullptr || allocation == text);
    free(allocation);
    return result;
}

// A mark decides first, then well-formed UTF-8, then the ANSI code page. UTF-16 is handled inside
// the buffer, in either byte order, while UTF-8 and ANSI text is widened into new memory.
TEST(ZrDecodeText, DecodesByMarkThenByForm) {
    Decoded little = Decode({0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00});
    EXPECT_EQ(little.text, L"AB");
    EXPECT_FALSE(little.allocated);
    EXPECT_TRUE(little.insideBuffer);

    Decoded terminated = Decode({0xFF, 0xFE, 0x41, 0x00, 0x00, 0x00});
    EXPECT_EQ(terminated.text, L"A");
    EXPECT_FALSE(terminated.allocated);

    Decoded big = Decode({0xFE, 0xFF, 0x65, 0xE5, 0x00, 0x42});
    EXPECT_EQ(big.text, L"\x65E5"
                        L"B");
    EXPECT_FALSE(big.allocated);

    Decoded markOnly = Decode({0xFF, 0xFE});
    EXPECT_EQ(markOnly.text, L"");

    Decoded utf8Mark = Decode({0xEF, 0xBB, 0xBF, 0x41});
    EXPECT_EQ(utf8Mark.text, L"A");
    EXPECT_TRUE(utf8Mark.allocated);

    Decoded utf8 = Decode({0xE6, 0x97, 0xA5, 0x61});
    EXPECT_EQ(utf8.text, L"\x65E5"
                         L"a");
    EXPECT_TRUE(utf8.allocated);

    // 0x93 cannot start a UTF-8 sequence, so these bytes fall through to the ANSI code page.
    Decoded ansi = Decode({0x93, 0xFA, 0x96, 0x7B});
    EXPECT_EQ(ansi.text, AnsiReading(kNihonSjis, 4));
    if (DoubleByte()) {
        EXPECT_EQ(ansi.text, kNihon);
    }
    EXPECT_TRUE(ansi.allocated);

    // Empty input must give an empty text; a null one would come back from Decode as "(null)".
    EXPECT_EQ(Decode({}).text, L"");
    EXPECT_EQ(Decode({0x41}).text, L"A");
}

TEST(ZrAnsiToWideAlloc, DropsACutDoubleByteCharacter) {
    wchar_t* text = nullptr;
    // The count cuts the second character after its lead byte.
    EXPECT_EQ(ZrAnsiToWideAlloc(kNihonSjis, &text, 3), DoubleByte() ? 1 : 3);
    EXPECT_EQ(std::wstring(text),
              DoubleByte() ? std::wstring(L"\x65E5") : AnsiReading(kNihonSjis, 3));
    free(text);
    EXPECT_EQ(ZrAnsiToWideAlloc("ab\0cd", &text, 5), 2);  // stops at a terminator
    EXPECT_STREQ(text, L"ab");
    free(text);
    // A count of zero still gives an empty text that must be freed.
    EXPECT_EQ(ZrAnsiToWideAlloc("ab", &text, 0), 0);
    EXPECT_STREQ(text, L"");
    free(text);
}

TEST(ZrConversions, RoundTripsAndBounds) {
    char ansi[16];
    wchar_t wide[16];
    EXPECT_STREQ(ZrWideToAnsi(ansi, L"abc", sizeof(ansi)), "abc");
    EXPECT_STREQ(ZrWideToAnsi(ansi, L"abcdef", 4), "abc");
    // The size is in bytes for the wide buffer too: 8 bytes are four units, three characters and
    // the terminator.
    EXPECT_STREQ(ZrAnsiToWide(wide, "abcdef", 8), L"abc");
    EXPECT_STREQ(ZrAnsiToWide(wide, "abc", sizeof(wide)), L"abc");
    if (DoubleByte()) {
        // 4 bytes hold one kanji and a terminator, not half of the second.
        memset(ansi, '#', sizeof(ansi));
        EXPECT_STREQ(ZrWideToAnsi(ansi, kNihon, 4), "\x93\xFA");
        EXPECT_STREQ(ZrAnsiToWide(wide, kNihonSjis, sizeof(wide)), kNihon);
        EXPECT_FALSE(ZrIsNotAnsiSafe(kNihon));
    } else {
        EXPECT_TRUE(ZrIsNotAnsiSafe(kNihon));
    }
    EXPECT_FALSE(ZrIsNotAnsiSafe(L"plain.mid"));
    EXPECT_TRUE(ZrIsNotAnsiSafe(L"\x0E01"));  // Thai is in neither code page

    char* utf8 = nullptr;
    // A count of -1 reads up to the terminator, and the result leaves the terminator out: three
    // bytes for the kanji and one for 'x'.
    EXPECT_EQ(ZrWideToUtf8Alloc(L"\x65E5x", &utf8, -1), 4);
    EXPECT_STREQ(utf8, "\xE6\x97\xA5x");
    wchar_t* back = nullptr;
    EXPECT_EQ(ZrUtf8ToWideAlloc(utf8, &back, -1), 2);
    EXPECT_STREQ(back, L"\x65E5x");
    free(back);
    EXPECT_EQ(ZrUtf8ToWideAlloc(utf8, &back, 3), 1);
    EXPECT_STREQ(back, L"\x65E5");
    free(back);
    free(utf8);
    // The count is in bytes although the source is wide, so 6 takes three of the six characters.
    EXPECT_EQ(ZrWideToUtf8Alloc(L"abcdef", &utf8, 6), 3);  // bytes/2 units
    EXPECT_STREQ(utf8, "abc");
    free(utf8);

    char* narrow = nullptr;
    EXPECT_EQ(ZrUtf8ToAnsiAlloc("a\xC3\xA9", &narrow, -1), DoubleByte() ? 2 : 2);
    // In 932 only the length is checked, not which bytes stand for the accented letter.
    if (!DoubleByte()) {
        EXPECT_STREQ(narrow, "a\xE9");
    }
    free(narrow);
    EXPECT_EQ(ZrWideToAnsiAlloc(L"xyz", &narrow, -1), 3);
    EXPECT_STREQ(narrow, "xyz");
    free(narrow);

    wchar_t* text = nullptr;
    EXPECT_EQ(ZrTextToWideAlloc("\xE6\x97\xA5", &text, 3), 1);
    EXPECT_STREQ(text, L"\x65E5");
    free(text);
}

TEST(ZrSwapUtf16, SwapsByMark) {
    wchar_t text[8];
    // 0xFFFE is the mark FE FF as a little-endian machine reads it, so the units are swapped:
    // 0x4100 becomes 0x0041, 'A'. The mark is not part of the result.
    const wchar_t bigEndian[] = {0xFFFE, 0x4100, 0x4200, 0};
    std::memcpy(text, bigEndian, sizeof(bigEndian));
    EXPECT_STREQ(ZrSwapUtf16(text, true), L"AB");
    // This mark is already in the right order, so it is only skipped and the units stay as they
    // are.
    const wchar_t littleEndian[] = {0xFEFF, L'A', 0};
    std::memcpy(text, littleEndian, sizeof(littleEndian));
    wchar_t* past = ZrSwapUtf16(text, true);
    EXPECT_EQ(past, text + 1);
    EXPECT_STREQ(past, L"A");
    const wchar_t plain[] = {0x4100, 0};
    std::memcpy(text, plain, sizeof(plain));
    // With false no mark is expected: the units are swapped and the result is the start of the
    // text.
    EXPECT_EQ(ZrSwapUtf16(text, false), text);
    EXPECT_STREQ(text, L"A");
}

}  // namespace
