// The tag store base: every encoding pair ends in one UTF-16 setter.
#include "gix/host/tag_info_base.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/gix/host/host_test_support.h"
#include "tests/gix/host/recording_tags.h"

namespace {

// Calls each setter by slot number rather than by name, so the order of the methods in the
// interface is tested along with the conversion. A length of -1 means that the text runs to its
// terminator.
TEST(ZrGixTagInfo, EveryEncodingPairArrivesAsUtf16) {
    RecordingTags* tags = new RecordingTags;
    const char ansi[] = "Title";
    const wchar_t wide[] = L"T\u00eftle";
    const char utf8[] = "T\xc3\xaftle";
    const wchar_t expectName[] = L"Title";
    // Slots 7 to 15 in the order AA, AW, AU8, WA, WW, WU8, U8A, U8W, U8U8.
    struct Case {
        int slot;
        const void* name;
        const void* value;
        const wchar_t* expectName;
        const wchar_t* expectValue;
    };
    // Slot 9, for example, takes an ANSI name and a UTF-8 value, whose bytes C3 AF must arrive as
    // the single character U+00EF.
    const Case cases[] = {
        {7, ansi, ansi, expectName, L"Title"}, {8, ansi, wide, expectName, wide},
        {9, ansi, utf8, expectName, wide},     {10, wide, ansi, wide, L"Title"},
        {11, wide, wide, wide, wide},          {12, wide, utf8, wide, wide},
        {13, utf8, ansi, wide, L"Title"},      {14, utf8, wide, wide, wide},
        {15, utf8, utf8, wide, wide},
    };
    for (const Case& c : cases) {
        // Each case starts empty, so a size of 1 after the half-null calls proves that they added
        // nothing.
        tags->values.clear();
        CallSlot<uint32_t, const void*, int32_t, const void*, int32_t>(tags, c.slot, c.name, -1,
                                                                       c.value, -1);
        ASSERT_EQ(tags->values.size(), 1u) << c.slot;
        EXPECT_EQ(tags->values[0].first, c.expectName) << c.slot;
        EXPECT_EQ(tags->values[0].second, c.expectValue) << c.slot;

        // One side null: nothing; both null: the plug-in read the tags itself.
        CallSlot<uint32_t, const void*, int32_t, const void*, int32_t>(tags, c.slot, nullptr, -1,
                                                                       c.value, -1);
        CallSlot<uint32_t, const void*, int32_t, const void*, int32_t>(tags, c.slot, c.name, -1,
                                                                       nullptr, -1);
        EXPECT_EQ(tags->values.size(), 1u) << c.slot;
        CallSlot<uint32_t, const void*, int32_t, const void*, int32_t>(tags, c.slot, nullptr, -1,
                                                                       nullptr, -1);
    }
    // Nine cases make one call each with both sides null; the 18 calls with one side null must not
    // count.
    EXPECT_EQ(tags->readByPlugin, 9);
    tags->Release();
}

// Lengths count bytes, for UTF-16 too, where an odd last byte is dropped: 10 gives five
// characters, 5 gives two and 1 gives none.
TEST(ZrGixTagInfo, LengthsCutTextsAndTerminateUtf16Copies) {
    RecordingTags* tags = new RecordingTags;
    const wchar_t five[] = L"ABCDEFG";
    tags->SetValueWW(five, 10, L"v", -1);  // five characters, no terminator: copied
    EXPECT_EQ(tags->values.back().first, L"ABCDE");
    // five[5] is 'F', not a terminator, so the cut text can only arrive through a copy at another
    // address.
    EXPECT_NE(tags->lastName, five);
    const wchar_t withNul[] = L"ABCD\0EFG";
    tags->SetValueWW(withNul, 10, L"v", -1);  // the fifth is NUL: passed on unchanged
    // The 10 bytes hold A, B, C, D and NUL, so the text already ends within its length and needs
    // no copy.
    EXPECT_EQ(tags->lastName, withNul);
    tags->SetValueWW(L"n", -1, L"xyz", 1);  // one byte: empty
    EXPECT_EQ(tags->values.back().second, L"");
    tags->SetValueWW(L"n", -1, L"xyz", 5);  // two whole characters
    EXPECT_EQ(tags->values.back().second, L"xy");
    tags->SetValueAA("name", 2, "value", 3);
    EXPECT_EQ(tags->values.back(), std::make_pair(std::wstring(L"na"), std::wstring(L"val")));
    tags->SetValueU8U8("n", -1, "a\0b", 3);  // stops at the zero byte
    EXPECT_EQ(tags->values.back().second, L"a");

    // This is 8192 bytes as UTF-16 and 12288 as UTF-8, three for each character. Both must arrive
    // whole, so a fixed buffer shorter than 4096 characters would fail here.
    const std::wstring longValue(4096, L'\u3042');
    tags->SetValueWW(L"Comment", -1, longValue.c_str(), static_cast<int32_t>(longValue.size() * 2));
    EXPECT_EQ(tags->values.back().second, longValue);
    std::string utf8;
    for (int i = 0; i < 4096; ++i)
        utf8 += "\xe3\x81\x82";
    tags->SetValueAU8("Comment", -1, utf8.c_str(), static_cast<int32_t>(utf8.size()));
    EXPECT_EQ(tags->values.back().second, longValue);

    // Zero bytes recur every 256 positions, starting with the first, so a copy that stopped at a
    // terminator would not match.
    std::string picture(1 << 20, '\0');
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7);
    tags->AddPicture(3, L"Cover", L"image/png", L"", 10, 10, picture.data(),
                     static_cast<uint32_t>(picture.size()));
    EXPECT_EQ(tags->picture, picture);
    tags->Release();
}

// The older interface is handed out without adding a reference, so its pointer is good only while
// tags is held and must not be released.
TEST(ZrGixTagInfo, TheOlderSetterReachesTheSameStoreWithoutAReference) {
    RecordingTags* tags = new RecordingTags;
    void* older = nullptr;
    ASSERT_EQ(tags->QueryInterface(&IID_IHuxTagInfo, &older), GixOk);
    ASSERT_NE(older, static_cast<void*>(static_cast<IGixTagInfo*>(tags)));
    // The older interface's slots 0 to 2: ANSI, UTF-16 and UTF-8 values.
    CallSlot<uint32_t, const char*, const char*>(older, 0, "A", "1");
    CallSlot<uint32_t, const char*, const wchar_t*>(older, 1, "W", L"2");
    CallSlot<uint32_t, const char*, const char*>(older, 2, "U", "\xc3\xa9");
    ASSERT_EQ(tags->values.size(), 3u);
    EXPECT_EQ(tags->values[2].second, L"\u00e9");

    void* same = nullptr;
    EXPECT_EQ(tags->QueryInterface(&IID_IGixTagInfo, &same), GixOk);
    EXPECT_EQ(same, static_cast<void*>(static_cast<IGixTagInfo*>(tags)));
    EXPECT_EQ(tags->QueryInterface(&IID_IGixTagInfo, nullptr), GixInvalidArg);
    // The variable still holds tags from the query above, so the null checked next shows that a
    // refused query clears the output.
    EXPECT_EQ(tags->QueryInterface(&IID_IGixConfig, &same), GixNoInterface);
    EXPECT_EQ(same, nullptr);
    // The count goes from 1 at creation to 2, then back to 1 and 0; tags must not be used after
    // that.
    EXPECT_EQ(tags->Release(), 1u);  // only IGixTagInfo's answer added one
    EXPECT_EQ(tags->Release(), 0u);
}

}  // namespace
