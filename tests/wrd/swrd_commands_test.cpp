// Commands on their own: operands cut short by the record, the plane
// budget, and the cases the fixture script does not reach.
#include <gtest/gtest.h>

#include "swrd_test_support.h"
#include "wrd/swrd_commands.h"

namespace {

class SwrdCommandsTest : public ::testing::Test {
protected:
    SwrdCommandsTest() : commands(&screen, &pictures) {
        screen.Size(ZrSwrdScreenWidth, ZrSwrdScreenHeight);
        commands.onScreenChanged = [this](const RECT& area) { changed.push_back(area); };
    }
    // Runs a command whose record holds length operand bytes of body (the
    // rest of body lies past the record and must not be read).
    void Run(uint8_t command, const Bytes& body, uint32_t length) {
        ZrSwrdOperands operands;
        operands.data = body.data();
        operands.available = uint32_t(body.size());
        operands.length = length;
        commands.Execute(command, operands);
    }
    void Run(uint8_t command, const Bytes& body) { Run(command, body, uint32_t(body.size())); }

    ZrSwrdSurface screen{true};
    ZrSwrdPictureList pictures;
    ZrSwrdCommands commands;
    std::vector<RECT> changed;
};

TEST_F(SwrdCommandsTest, OperandsPastTheRecordReadAsZero) {
    Run(0x21, U16({1}));
    // One entry {index 9, red, green, blue}; the record ends after the index.
    Run(0x41, Cat({U16({1}), {9, 50, 60, 70}}), 3);
    EXPECT_EQ(commands.FindPalette(1)->colors[9].rgbRed, 0);
    Run(0x41, Cat({U16({1}), {9, 50, 60, 70}}));
    EXPECT_EQ(commands.FindPalette(1)->colors[9].rgbRed, 50);
    EXPECT_EQ(commands.FindPalette(1)->colors[9].rgbBlue, 70);
    // A plane entry cut after its id: width and height read 0, no pixels.
    Run(0x25, Cat({U16({7, 64, 64}), {3}}), 2);
    ASSERT_NE(commands.FindPlane(7), nullptr);
    EXPECT_TRUE(commands.FindPlane(7)->surface.Empty());
    // A palette id list of odd length: its last byte is no id.
    Run(0x21, {2, 0, 3}, 3);
    EXPECT_EQ(commands.PaletteCount(), 2u);
}

TEST_F(SwrdCommandsTest, PlanesStayWithinTheirBudget) {
    Bytes entries;
    for (int id = 1; id <= 12; ++id)
        entries = Cat({entries, U16({id, 4096, 4096}), {1}});
    Run(0x25, entries);
    EXPECT_EQ(commands.PlaneCount(), 12u);
    EXPECT_EQ(commands.PlanePixels(), ZrSwrdCommands::MaxPlanePixels);
    EXPECT_FALSE(commands.FindPlane(8)->surface.Empty());
    EXPECT_TRUE(commands.FindPlane(9)->surface.Empty());
    // Freed planes give their pixels back.
    Run(0x26, U16({1, 2}));
    Run(0x25, Cat({U16({20, 640, 480}), {2}}));
    EXPECT_FALSE(commands.FindPlane(20)->surface.Empty());
    commands.Reset();
    EXPECT_EQ(commands.PlanePixels(), 0);
    EXPECT_EQ(commands.PlaneCount(), 0u);
}

TEST_F(SwrdCommandsTest, ExistingPlanesAndPalettesAreKept) {
    Run(0x25, Cat({U16({1, 8, 8}), {3}}));
    Run(0x25, Cat({U16({1, 16, 2}), {4}}));
    EXPECT_EQ(commands.FindPlane(1)->surface.Width(), 8);
    EXPECT_EQ(commands.FindPlane(1)->surface.Pixel(0, 0), 3);
    EXPECT_EQ(commands.FindPlane(1)->transparent, 3);
    Run(0x21, U16({5, 7}));
    Run(0x21, U16({5, 7}));
    EXPECT_EQ(commands.PaletteCount(), 2u);
}

TEST_F(SwrdCommandsTest, PaletteMixes) {
    Run(0x21, U16({1, 2, 3}));
    Bytes colours = U16({1});
    for (int i = 0; i < 16; ++i)
        colours.insert(colours.end(), {uint8_t(i), uint8_t(i * 10), uint8_t(i), 200});
    Run(0x41, colours);
    Bytes twos = U16({2});
    for (int i = 0; i < 16; ++i)
        twos.insert(twos.end(), {uint8_t(i), 100, 100, 100});
    Run(0x41, twos);
    // D[i] = A[i shr 4] for every i.
    Run(0x42, Cat({U16({1, 2, 3}), {4, 4, 4, 0, 4, 0, 100, 0}}));
    const ZrSwrdPalette* d = commands.FindPalette(3);
    EXPECT_EQ(d->colors[0x5A].rgbRed, 50);
    EXPECT_EQ(d->colors[0xF0].rgbRed, 150);
    // Sums above 255 stop there; D may be A itself.
    Run(0x42, Cat({U16({1, 2, 1}), {0, 4, 0, 0, 4, 0, 100, 150}}));
    EXPECT_EQ(commands.FindPalette(1)->colors[3].rgbRed, 180);
    EXPECT_EQ(commands.FindPalette(1)->colors[3].rgbBlue, 255);
    // Only the indexes inside the places' fields change.
    Run(0x42, Cat({U16({2, 2, 3}), {0, 1, 0, 0, 1, 0, 10, 0}}));
    EXPECT_EQ(d->colors[1].rgbGreen, 10);
    EXPECT_EQ(d->colors[0x20].rgbRed, 20);  // from the first mix
    // A width above 8 leaves D alone.
    Run(0x42, Cat({U16({2, 2, 3}), {0, 9, 0, 0, 1, 0, 10, 0}}));
    EXPECT_EQ(d->colors[0].rgbRed, 10);
    // Missing palettes: nothing.
    Run(0x42, Cat({U16({2, 9, 3}), {0, 1, 0, 0, 1, 0, 10, 0}}));
    EXPECT_EQ(d->colors[0].rgbRed, 10);
}

// On one palette the commands go entry by entry: a later entry reads what
// an earlier one wrote.
TEST_F(SwrdCommandsTest, CommandsOnOnePaletteReadWhatTheyWroteBefore) {
    struct Case {
        const char* what;
        uint8_t command;
        Bytes operands;
        int index;
        int red;  // of the palette's entry index afterwards
    };
    const Case cases[] = {
        // 1 -> 2, then 2 -> 3: entry 3 takes what entry 2 became.
        {"remap chain", 0x45, Cat({U16({1, 1}), {1, 2, 2, 3}}), 3, 10},
        // D[i] = A[i shr 4] with D = A: D[0x10] reads A[1], which D[1] = A[0] set.
        {"mix into itself", 0x42, Cat({U16({1, 2, 1}), {4, 4, 4, 0, 4, 0, 100, 0}}), 0x10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        commands.Reset();
        Run(0x21, U16({1, 2}));
        Bytes colours = U16({1});
        for (int i = 0; i < 16; ++i)
            colours.insert(colours.end(), {uint8_t(i), uint8_t(i * 10), 0, 0});
        Run(0x41, colours);
        Run(c.command, c.operands);
        EXPECT_EQ(commands.FindPalette(1)->colors[c.index].rgbRed, c.red);
    }
}

TEST_F(SwrdCommandsTest, PicturesMissingFromTheListLeaveEmptyPlanesAndBlackPalettes) {
    Run(0x21, U16({4}));
    Run(0x41, Cat({U16({4}), {1, 9, 9, 9}}));
    Run(0x25, Cat({U16({3, 10, 10}), {6}}));
    Bytes load = Cat({U16({3, 4}), {'n', 'o', '.', 'p', 'n', 'g'}});
    Run(0x27, load);
    ASSERT_EQ(commands.PlaneCount(), 1u);
    EXPECT_TRUE(commands.FindPlane(3)->surface.Empty());
    EXPECT_EQ(commands.FindPalette(4)->colors[1].rgbRed, 0);
    EXPECT_EQ(commands.PlanePixels(), 0);
    // A new palette id is appended.
    Run(0x27, Cat({U16({3, 8}), {'n', 'o', '.', 'p', 'n', 'g'}}));
    EXPECT_NE(commands.FindPalette(8), nullptr);
    // Operand lengths outside 5 to 523 do nothing.
    Run(0x27, U16({5, 9}));
    EXPECT_EQ(commands.FindPlane(5), nullptr);
}

TEST_F(SwrdCommandsTest, ScreenCommandsReportTheChangedArea) {
    Run(0x25, Cat({U16({1, 700, 500}), {2}}));
    Run(0x35, U16({1, 0, 0}));
    Run(0x36, U16({1, 0, 0, 630, 470, 20, 20}));
    Run(0x36, U16({1, 0, 0, 10, 10, 0, 5}));
    Run(0x36, U16({9, 0, 0, 10, 10, 5, 5}));  // no such plane
    ASSERT_EQ(changed.size(), 2u);
    const RECT whole = {0, 0, 640, 480}, corner = {630, 470, 640, 480};
    EXPECT_TRUE(EqualRect(&changed[0], &whole));
    EXPECT_TRUE(EqualRect(&changed[1], &corner));
    EXPECT_EQ(screen.Pixel(639, 479), 2);
}

}  // namespace
