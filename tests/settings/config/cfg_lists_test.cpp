#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "base/settings/app_options.h"
#include "settings/config/cfg_lists.h"

namespace {

// A colour shows as its table entry; one outside the table as the extra
// entry, or without one as the list's fallback colour; and reads back.
TEST(CfgLists, ColoursShowAndReadBack) {
    const ZrColourList automatic{true, kZrClWindowText};
    const ZrColourList transparent{true, kZrClNone};
    const ZrColourList link{false, 0xFF0000};
    struct Case {
        ZrColourList list;
        int32_t colour;
        int index;
        int32_t readBack;
    } cases[] = {
        {automatic, 0xFF0000, 2, 0xFF0000},
        {automatic, 0x123456, 0, kZrClWindowText},
        {automatic, kZrClWindowText, 0, kZrClWindowText},
        {transparent, kZrClNone, 0, kZrClNone},
        {transparent, 0xA4A0A0, 20, 0xA4A0A0},
        {link, 0x123456, 1, 0xFF0000},
        {link, 0x000000, 0, 0x000000},
        {link, 0xA4A0A0, 19, 0xA4A0A0},
    };
    for (const Case& c : cases) {
        int index = ZrColourListIndex(c.list, c.colour);
        EXPECT_EQ(index, c.index) << std::hex << c.colour;
        EXPECT_EQ(ZrColourListValue(c.list, index), c.readBack) << std::hex << c.colour;
    }
}

TEST(CfgLists, SizesOutsideTheListShowAsNine) {
    struct Case {
        int32_t size;
        int index;
    } cases[] = {{6, 0}, {9, 3}, {18, 12}, {5, 3}, {20, 3}, {-1, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ZrSizeListIndex(c.size), c.index) << c.size;
}

TEST(CfgLists, NumberTexts) {
    struct Case {
        const wchar_t* text;
        int32_t value;
    } cases[] = {
        {L" 42 ", 42},
        {L"-7", -7},
        {L"+8", 8},
        {L"12a", -1},
        {L"", -1},
        {L"-", -1},
        {L"2147483647", INT32_MAX},
        {L"-2147483648", INT32_MIN},
        {L"2147483648", -1},
        {L"99999999999999999999", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZrTextToInt(c.text, -1), c.value) << std::wstring(c.text).size();

    EXPECT_DOUBLE_EQ(ZrTextToFloat(L"12.5", 0), 12.5);
    EXPECT_DOUBLE_EQ(ZrTextToFloat(L"x", 30), 30);
    EXPECT_DOUBLE_EQ(ZrTextToFloat(L"1e999", 30), 30);
    EXPECT_EQ(ZrMsToSecondsText(30000), L"30");
    EXPECT_EQ(ZrMsToSecondsText(12500), L"12.5");
    EXPECT_EQ(ZrMsToSecondsText(1), L"0.001");
}

// A family asked for alone answers as the whole list would: every listed
// name is installed; a name differing only in case, a vertical '@' name, an
// empty name, one longer than a face name can be and an unknown one are not.
TEST(CfgLists, AFamilyAskedForAloneAnswersAsTheList) {
    for (const uint8_t charSet : {uint8_t(DEFAULT_CHARSET), uint8_t(SHIFTJIS_CHARSET)}) {
        const std::vector<std::wstring> faces = ZrFontFamilies(charSet);
        ASSERT_FALSE(faces.empty()) << int(charSet);
        for (const std::wstring& face : faces)
            EXPECT_TRUE(ZrFontFamilyInstalled(face, charSet)) << int(charSet);
        std::vector<std::wstring> others = {L"", L"No Such Face Here", std::wstring(40, L'M')};
        for (const std::wstring& face : faces) {
            others.push_back(L"@" + face);
            std::wstring upper = face;
            std::transform(upper.begin(), upper.end(), upper.begin(), towupper);
            others.push_back(upper);
        }
        for (const std::wstring& other : others) {
            if (std::find(faces.begin(), faces.end(), other) == faces.end()) {
                EXPECT_FALSE(ZrFontFamilyInstalled(other, charSet)) << int(charSet);
            }
        }
    }
    const std::vector<std::wstring> japanese = ZrFontFamilies(SHIFTJIS_CHARSET);
    const bool gothic =
        std::find(japanese.begin(), japanese.end(), L"MS UI Gothic") != japanese.end();
    EXPECT_EQ(ZrJapaneseUiFace(), gothic ? L"MS UI Gothic" : japanese.front());
}

}  // namespace
