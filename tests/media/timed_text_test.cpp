/*
 * Builds lyric lines from arrays of time and offset pairs and checks the parts the line keeps. Set
 * stores the text with its parts, adding a leading and a closing part where they are missing; the
 * progress, rescale, fix and split calls then work on that stored list. A closing part starts with
 * the time -1, which stands until FixLastTime fills it in. Each line is freed before it is set
 * again or goes out of scope.
 */
#include <gtest/gtest.h>

#include <memory>

#include "media/timed_text.h"

namespace {

// The count is asserted first, so a line with too few parts is never indexed past its end. The
// assertion leaves only this helper; the calling test goes on.
void ExpectParts(const ZrTimedText& line, std::initializer_list<ZrTimedPart> expected) {
    ASSERT_EQ(line.PartCount(), expected.size());
    uint32_t i = 0;
    for (const ZrTimedPart& part : expected) {
        EXPECT_EQ(line.Parts()[i].time, part.time) << i;
        EXPECT_EQ(line.Parts()[i].offset, part.offset) << i;
        ++i;
    }
}

TEST(TimedText, SetAddsLeadingAndClosingParts) {
    ZrTimedText line;
    int wordTiming = 0;
    // The first offset is 2, not 0, so Set puts {1000, 0} in front with the same time, and it
    // closes the list with {-1, 6} at the text length.
    ZrTimedPart parts[] = {{1000, 2}, {2000, 4}};
    ASSERT_TRUE(line.Set(L"abcdef", parts, 2, &wordTiming));
    ExpectParts(line, {{1000, 0}, {1000, 2}, {2000, 4}, {-1, 6}});
    EXPECT_EQ(wordTiming, 1);
    EXPECT_STREQ(line.Text(), L"abcdef");
    line.Free();
    EXPECT_STREQ(line.Text(), L"");

    // One part at offset 0 times the line as a whole: no leading part is needed and the word
    // timing flag stays 0.
    ZrTimedPart one[] = {{5000, 0}};
    wordTiming = 0;
    line.Set(L"abcde", one, 1, &wordTiming);
    ExpectParts(line, {{5000, 0}, {-1, 5}});
    EXPECT_EQ(wordTiming, 0);
    // Without a following line the closing part takes the line's own start, 5000.
    line.FixLastTime(nullptr, false);
    EXPECT_EQ(line.Parts()[1].time, 5000);
    line.Free();
}

TEST(TimedText, ProgressRescaleAndFixLastTime) {
    ZrTimedText line;
    ZrTimedPart parts[] = {{1000, 0}, {2000, 4}};
    line.Set(L"abcd", parts, 2, nullptr);
    // 1500 is halfway from 1000 to 2000, where offset 4 of 4 characters is reached: 0.5. Times
    // outside that span are held at 0 and 1.
    EXPECT_DOUBLE_EQ(line.GetProgress(1500), 0.5);
    EXPECT_DOUBLE_EQ(line.GetProgress(500), 0.0);
    EXPECT_DOUBLE_EQ(line.GetProgress(3000), 1.0);
    line.Rescale(-500, 1.0);
    EXPECT_EQ(line.FirstTime(), 500);
    ZrTimedText empty;
    EXPECT_DOUBLE_EQ(empty.GetProgress(0), 1.0);
    EXPECT_EQ(empty.FirstTime(), -1);
    line.Free();

    // 300 - 500 would be -200; the rescaled time is held at 0, so it cannot be taken for the -1 of
    // a missing time.
    ZrTimedPart early[] = {{300, 0}};
    line.Set(L"ab", early, 1, nullptr);
    line.Rescale(-500, 1.0);
    EXPECT_EQ(line.FirstTime(), 0);
    // A closing part without a time is not reached before the line is fixed.
    EXPECT_LT(line.GetProgress(100000), 1.0);
    ZrTimedText next;
    ZrTimedPart later[] = {{7000, 0}};
    next.Set(L"x", later, 1, nullptr);
    line.FixLastTime(&next, true);
    EXPECT_EQ(line.Parts()[1].time, 7000);
    line.Free();
    next.Free();
}

TEST(TimedText, SplitLastPartOfARepeatedLine) {
    ZrTimedText line;
    // Two times at offset 0 mean the same text sung twice. The closing part is given here, so Set
    // adds none.
    ZrTimedPart parts[] = {{10000, 0}, {20000, 0}, {-1, 6}};
    line.Set(L"abcdef", parts, 3, nullptr);
    // The split-off line belongs to the caller, hence the unique_ptr. With a single start left, a
    // second split returns null.
    std::unique_ptr<ZrTimedText> split(line.SplitLastPart());
    ASSERT_TRUE(split);
    ExpectParts(line, {{10000, 0}, {-1, 6}});
    ExpectParts(*split, {{20000, 0}, {-1, 6}});
    EXPECT_EQ(line.SplitLastPart(), nullptr);
    split->Free();
    line.Free();
}

}  // namespace
