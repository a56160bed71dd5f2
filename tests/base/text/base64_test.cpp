// Base64 encoding and the decoder's errors.
#include "base/text/base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(ZrBase64, EncodesWithPadding) {
    struct Case {
        std::string bytes;
        const wchar_t* text;
    };
    // The last case has to give both '/' and '+': 00 FF FE splits into the 6-bit values 0, 15, 63
    // and 62, which are A, P, / and +. Its length is passed explicitly because the text starts
    // with a zero byte.
    const Case cases[] = {{"abc", L"YWJj"},
                          {"ab", L"YWI="},
                          {"a", L"YQ=="},
                          {"", L""},
                          {std::string("\x00\xFF\xFE\x3F", 4), L"AP/+Pw=="}};
    for (const Case& c : cases) {
        wchar_t* text = nullptr;
        EXPECT_EQ(ZrBase64Encode(c.bytes.data(), int(c.bytes.size()), &text), int(wcslen(c.text)));
        EXPECT_STREQ(text, c.text);
        free(text);
    }
    wchar_t* text = nullptr;
    // A negative count is taken as no bytes and still gives an empty text to free.
    EXPECT_EQ(ZrBase64Encode("x", -4, &text), 0);
    EXPECT_STREQ(text, L"");
    free(text);
}

TEST(ZrBase64, DecodesAndReportsErrors) {
    struct Case {
        const wchar_t* text;
        int result;
        std::string bytes;
    };
    // -2 stands for a length that is no multiple of four, -3 for a '=' too early in its group or
    // in a group with more text after it.
    const Case cases[] = {
        {L"YWJj", 3, "abc"},
        {L"YWI=", 2, "ab"},
        {L"YQ==", 1, "a"},
        {L"AP/+Pw==", 4, std::string("\x00\xFF\xFE\x3F", 4)},
        {L"", 0, ""},
        {L"YWJjY", -2, ""},
        {L"=AAA", -3, ""},
        {L"A=AA", -3, ""},
        {L"YW==YWJj", -3, ""},
        {L"YWI=YWJj", -3, ""},
        {L"Y!!j", 3, std::string("\x60\x00\x23", 3)},  // outside the alphabet: 0
    };
    for (const Case& c : cases) {
        // Values no decoder would leave, so that a failure must visibly reset both.
        unsigned char* bytes = reinterpret_cast<unsigned char*>(1);
        int size = -9;
        EXPECT_EQ(ZrBase64Decode(c.text, &bytes, &size), c.result) << c.text;
        if (c.result < 0) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0);
        } else {
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(size, c.result);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(size)), c.bytes) << c.text;
        }
        free(bytes);
    }
}

}  // namespace
