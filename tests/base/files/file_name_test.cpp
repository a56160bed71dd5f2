// ZrFileName's three views in one block, and the owning list.
#include "base/files/zr_file_name.h"

#include <gtest/gtest.h>

#include "tests/base/heap_failure.h"

#include <string>

namespace {

TEST(ZrFileName, CombinesContainerAndMember) {
    ZrFileName name(L"C:\\a.zip", L"x/y.mid");
    EXPECT_STREQ(name.container, L"C:\\a.zip");
    EXPECT_STREQ(name.member, L"x/y.mid");
    EXPECT_STREQ(name.full, L"C:\\a.zip>x/y.mid");
    // The container's 8 characters and the arrow come before the member.
    EXPECT_EQ(name.member, name.full + 9);  // inside the combined text
    EXPECT_STREQ(name.GetExt(), L".zip");
    EXPECT_STREQ(name.GetMemberExt(), L".mid");

    ZrFileName plain(L"C:\\music\\song.mpc");
    // Without a member the full name is the container, so both views are one text.
    EXPECT_EQ(plain.container, plain.full);
    EXPECT_STREQ(plain.member, L"");
    EXPECT_STREQ(plain.GetMemberExt(), L"");

    ZrFileName memberOnly(L"", L"in.mid");
    EXPECT_STREQ(memberOnly.container, L"");
    // The arrow stays before a member without a container; otherwise the full name would read as a
    // plain path when split again.
    EXPECT_STREQ(memberOnly.full, L">in.mid");
}

TEST(ZrFileName, SplitsAFullNameAtItsFirstArrow) {
    struct Case {
        const wchar_t* text;
        const wchar_t* container;
        const wchar_t* member;
    };
    const Case cases[] = {
        {L"C:\\a.zip>in.lzh>b.mid", L"C:\\a.zip", L"in.lzh>b.mid"},
        {L"C:\\a.mid", L"C:\\a.mid", L""},
        {L">m", L"", L"m"},
        {nullptr, L"", L""},
    };
    // Later arrows stay in the member, as in in.lzh>b.mid, and a null text gives the empty name.
    for (const Case& c : cases) {
        ZrFileName name;
        name.FromFullName(c.text);
        EXPECT_STREQ(name.container, c.container);
        EXPECT_STREQ(name.member, c.member);
    }
    std::wstring longText(600, L'x');
    ZrFileName name;
    name.FromFullName(longText.c_str());
    // A name of 600 characters is cut to 519, not refused.
    EXPECT_EQ(std::wstring(name.full).size(), 519u);
}

TEST(ZrFileName, WithoutMemoryTheNameIsLeftEmpty) {
    // The checks below mean something only if allocations really fail while a HeapFailure lives.
    ASSERT_TRUE(HeapFailure().Active());
    const struct {
        const wchar_t* container;
        const wchar_t* member;
    } cases[] = {
        {L"C:\\a.mid", nullptr},
        {L"C:\\a.zip", L"x/y.mid"},
        {L"", L"in.mid"},
    };
    for (const auto& c : cases) {
        ZrFileName name(L"C:\\old.mid");
        ZrFileName fromFull(name);
        // The results are kept in variables and checked after the inner block, so that the checks,
        // which may allocate themselves, run with memory available.
        bool stored, split, empty;
        {
            HeapFailure failure;
            stored = name.Set(c.container, c.member);
            split = fromFull.FromFullName(L"C:\\b.zip>c.mid");
            empty = ZrFileName().Set(nullptr, L"");  // the empty name needs no memory
        }
        EXPECT_FALSE(stored) << c.container;
        EXPECT_FALSE(split);
        EXPECT_TRUE(empty);
        // A failed Set does not keep the old name either: C:\old.mid is gone from all three views.
        EXPECT_STREQ(name.container, L"");
        EXPECT_STREQ(name.member, L"");
        EXPECT_STREQ(name.full, L"");
        EXPECT_STREQ(fromFull.full, L"");
        // The object stays usable, and the same call succeeds once memory is back.
        EXPECT_TRUE(name.Set(c.container, c.member));
        EXPECT_STREQ(name.member, c.member ? c.member : L"");
    }
}

TEST(ZrFileName, ComparesFoldingOnlyAsciiLetters) {
    EXPECT_TRUE(ZrFileName(L"C:\\A.ZIP", L"X/Y.MID").IsEqual(ZrFileName(L"c:\\a.zip", L"x/y.mid")));
    // These are the capital and small A with diaeresis, a case pair outside ASCII, so the names
    // stay different.
    EXPECT_FALSE(ZrFileName(L"C:\\\x00C4.mid").IsEqual(ZrFileName(L"C:\\\x00E4.mid")));
    EXPECT_FALSE(ZrFileName(L"C:\\a.zip", L"b").IsEqual(ZrFileName(L"C:\\a.zip", L"c")));
}

TEST(ZrFileName, EmptyNamesShareOneStaticText) {
    ZrFileName empty;
    ZrFileName copy(empty);
    ZrFileName parts(L"", nullptr);
    ZrFileName nulls(nullptr, nullptr);
    // Compares addresses, not texts: however an empty name was made, its views point at the same
    // place.
    for (const ZrFileName* name : {&empty, &copy, &parts, &nulls}) {
        EXPECT_EQ(name->container, empty.container);
        EXPECT_EQ(name->member, empty.container);
        EXPECT_EQ(name->full, empty.container);
    }
    // Plain names point their member at the same shared text.
    EXPECT_EQ(ZrFileName(L"x").member, empty.container);
}

// The source may lie inside the target, so the new text has to be complete before the old block is
// released.
TEST(ZrFileName, AssignsSafely) {
    ZrFileName name(L"C:\\a.zip", L"b.mid");
    name = name;
    EXPECT_STREQ(name.full, L"C:\\a.zip>b.mid");
    // Parts that point into the name's own block.
    name.Set(name.member, name.container);
    EXPECT_STREQ(name.full, L"b.mid>C:\\a.zip");
    name = L"C:\\plain.mid";
    EXPECT_STREQ(name.full, L"C:\\plain.mid");
    ZrFileName other(L"x", L"y");
    name = other;
    EXPECT_STREQ(name.full, L"x>y");
    // Equal texts at different addresses: assignment copies the block, so neither name depends on
    // the other's lifetime.
    EXPECT_NE(name.full, other.full);
    name.SetPath(name.container);
    EXPECT_STREQ(name.full, L"x");
}

TEST(ZrFileNameList, OwnsCopiesAndNeverReturnsNull) {
    ZrFileNameList list;
    // An index out of range gives one spare empty name, the same object each time and still the
    // same after Clear, so callers need no null check.
    ZrFileName* spare = list.Get(-1);
    ASSERT_NE(spare, nullptr);
    EXPECT_STREQ(spare->full, L"");
    EXPECT_EQ(list.Get(0), spare);
    EXPECT_EQ(list.Get(-1), spare);

    ZrFileName name(L"C:\\a.zip", L"b.mid");
    list.Add(name);
    list.AddPath(L"C:\\c.mpc");
    EXPECT_EQ(list.items.count, 2);
    EXPECT_STREQ(list.Get(0)->full, L"C:\\a.zip>b.mid");
    EXPECT_NE(list.Get(0), &name);

    ZrFileNameList more;
    for (int i = 0; i < 40; ++i)
        more.AddPath(L"x");
    // 2 and 40 names make 42; the null list after it adds nothing.
    list.AddList(&more);
    list.AddList(nullptr);
    EXPECT_EQ(list.items.count, 42);
    EXPECT_GE(list.items.capacity, 42);
    // The list is source and target at once and goes from 42 to 84. A loop that followed its
    // growing count would not end, and an array moved by growth must not be read at its old place.
    list.AddList(&list);
    EXPECT_EQ(list.items.count, 84);
    list.Clear();
    EXPECT_EQ(list.items.count, 0);
    EXPECT_EQ(list.Get(0), spare);
}

}  // namespace
