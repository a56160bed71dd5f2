// The screen emulation's primitives on small surfaces: sizes and limits,
// mask rules, clipping, copies onto themselves, stipples, bit-field moves,
// text at the edges, and how the screen reaches the window.
#include <gtest/gtest.h>

#include <cstring>

#include "swrd_test_support.h"
#include "wrd/swrd_draw.h"

namespace {

// Every pixel of the surface set to value.
void Paint(ZrSwrdSurface& surface, uint8_t value) {
    for (int y = 0; y < surface.Height(); ++y)
        memset(surface.Row(y), value, size_t(surface.Width()));
}

int Count(const ZrSwrdSurface& surface, uint8_t value) {
    int count = 0;
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            count += surface.Pixel(x, y) == value;
    return count;
}

TEST(SwrdSurface, SizesAreLimitedAndRowsPadded) {
    struct Case {
        int64_t width, height;
        int wantWidth, wantHeight, wantStride;
    } cases[] = {
        {8192, 4096, 4096, 2048, 4096},  // 33,554,432 pixels halve both sides
        {321, 2, 321, 2, 324},          {0, 5, 0, 0, 0}, {-3, 5, 0, 0, 0},
        {65535, 65535, 256, 256, 256},  // both sides scaled by the area ratio
    };
    for (const Case& c : cases) {
        for (bool withContext : {false, true}) {
            ZrSwrdSurface surface(withContext);
            surface.Size(c.width, c.height);
            EXPECT_EQ(surface.Width(), c.wantWidth) << c.width << "x" << c.height;
            EXPECT_EQ(surface.Height(), c.wantHeight) << c.width << "x" << c.height;
            EXPECT_EQ(surface.Stride(), c.wantStride) << c.width << "x" << c.height;
        }
    }
}

TEST(SwrdSurface, ClearGivesTheGreyRampAndZeroPixels) {
    ZrSwrdSurface surface(true);
    surface.Size(5, 3);
    Paint(surface, 9);
    surface.Clear();
    EXPECT_EQ(Count(surface, 0), 15);
    for (int i : {0, 17, 255}) {
        EXPECT_EQ(surface.Colors()[i].rgbRed, i);
        EXPECT_EQ(surface.Colors()[i].rgbBlue, i);
    }
}

// A line on a plane of width 321 (rows of 324 bytes) reaches the screen
// straight: the copy follows each surface's own stride.
TEST(SwrdDraw, OddWidthPlaneCopiesUnskewed) {
    ZrSwrdSurface plane, screen(true);
    plane.Size(321, 4);
    screen.Size(640, 480);
    ZrSwrdVerticalLine(plane, 320, 0, 3, 7, 255);
    ZrSwrdCopyArgs args;
    args.x2 = 320;
    args.y2 = 3;
    ZrSwrdCopy(screen, plane, args, 0, false);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(screen.Pixel(320, y), 7) << y;
        EXPECT_EQ(screen.Pixel(319, y), 0) << y;
    }
}

// Old pixel 0b1010'1010, colour 0b0101'0101.
TEST(SwrdDraw, MaskRulesOfFillsAndLines) {
    enum Kind {
        Fill,
        Horizontal,
        Vertical,
        Diagonal
    };
    struct Case {
        Kind kind;
        uint8_t mask;
        uint8_t want;
    } cases[] = {
        {Fill, 0, 0x55},        {Fill, 255, 0x55},       {Fill, 0x0F, 0xA5},
        {Horizontal, 0, 0xAA},  {Horizontal, 255, 0x55}, {Horizontal, 0xF0, 0x5A},
        {Vertical, 0, 0xAA},    {Vertical, 0x0F, 0xA5},  {Diagonal, 0, 0xAA},
        {Diagonal, 0xF0, 0x5A},
    };
    for (const Case& c : cases) {
        ZrSwrdSurface surface;
        surface.Size(8, 8);
        Paint(surface, 0xAA);
        if (c.kind == Fill)
            ZrSwrdFill(surface, 2, 2, 2, 2, 0x55, c.mask);
        else if (c.kind == Horizontal)
            ZrSwrdHorizontalLine(surface, 2, 2, 2, 0x55, c.mask);
        else if (c.kind == Vertical)
            ZrSwrdVerticalLine(surface, 2, 2, 2, 0x55, c.mask);
        else
            ZrSwrdLine(surface, 1, 1, 2, 2, 0x55, c.mask);
        EXPECT_EQ(surface.Pixel(2, 2), c.want) << int(c.kind) << " mask " << int(c.mask);
        EXPECT_EQ(surface.Pixel(3, 2), 0xAA) << int(c.kind);
    }
}

TEST(SwrdDraw, ShapesClipToTheSurface) {
    struct Case {
        const char* name;
        void (*draw)(ZrSwrdSurface&);
        int want;  // pixels of colour 1
    } cases[] = {
        {"fill past every edge", [](ZrSwrdSurface& s) { ZrSwrdFill(s, -5, -5, 100, 100, 1, 0); },
         80},
        {"fill upside down", [](ZrSwrdSurface& s) { ZrSwrdFill(s, 5, 5, 2, 2, 1, 0); }, 0},
        {"row outside", [](ZrSwrdSurface& s) { ZrSwrdHorizontalLine(s, 0, 9, 8, 1, 255); }, 0},
        {"row reversed and cut",
         [](ZrSwrdSurface& s) { ZrSwrdHorizontalLine(s, 50, 3, 0, 1, 255); }, 7},
        {"column cut", [](ZrSwrdSurface& s) { ZrSwrdVerticalLine(s, 9, 6, 900, 1, 255); }, 2},
        {"line with a negative end", [](ZrSwrdSurface& s) { ZrSwrdLine(s, -1, 0, 5, 5, 1, 255); },
         0},
        {"diagonal leaving the surface",
         [](ZrSwrdSurface& s) { ZrSwrdLine(s, 0, 0, 20, 20, 1, 255); }, 8},
        {"steep line, both ends", [](ZrSwrdSurface& s) { ZrSwrdLine(s, 1, 0, 3, 7, 1, 255); }, 8},
    };
    for (const Case& c : cases) {
        ZrSwrdSurface surface;
        surface.Size(10, 8);
        c.draw(surface);
        EXPECT_EQ(Count(surface, 1), c.want) << c.name;
    }
}

TEST(SwrdDraw, LineCoversBothEnds) {
    ZrSwrdSurface surface;
    surface.Size(20, 20);
    ZrSwrdLine(surface, 15, 2, 3, 9, 4, 255);
    EXPECT_EQ(surface.Pixel(15, 2), 4);
    EXPECT_EQ(surface.Pixel(3, 9), 4);
    EXPECT_EQ(Count(surface, 4), 13);  // one pixel per column
}

TEST(SwrdDraw, CopiesClipAndHonourTransparencyAndMask) {
    ZrSwrdSurface source, destination;
    source.Size(4, 3);
    destination.Size(6, 5);
    Paint(source, 3);
    source.Row(0)[0] = 9;  // the transparent colour
    struct Case {
        const char* name;
        ZrSwrdCopyArgs args;
        bool transparent;
        int wantThree, wantNine;
    } cases[] = {
        {"whole", {0, 0, 0, 0, 3, 2, 0}, false, 11, 1},
        {"transparent skipped", {0, 0, 0, 0, 3, 2, 0}, true, 11, 0},
        {"rectangle past the source", {0, 0, 2, 1, 99, 99, 0}, false, 4, 0},
        {"destination edge", {4, 3, 0, 0, 3, 2, 255}, false, 3, 1},
        {"inverted rectangle", {0, 0, 3, 2, 1, 1, 0}, false, 0, 0},
        {"negative destination", {-1, 0, 0, 0, 3, 2, 0}, false, 0, 0},
        {"source start outside", {0, 0, 4, 0, 9, 2, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        Paint(destination, 0);
        ZrSwrdCopy(destination, source, c.args, 9, c.transparent);
        EXPECT_EQ(Count(destination, 3), c.wantThree) << c.name;
        EXPECT_EQ(Count(destination, 9), c.wantNine) << c.name;
    }
    // A mask keeps the destination's other bits.
    Paint(destination, 0xF0);
    ZrSwrdCopyArgs masked = {0, 0, 1, 1, 1, 1, 0x0F};
    ZrSwrdCopy(destination, source, masked, 0, false);
    EXPECT_EQ(destination.Pixel(0, 0), 0xF3);
}

// A copy onto its own surface reads the surface as it was before the copy.
TEST(SwrdDraw, OverlappingCopyOntoItselfMovesTheOldPixels) {
    ZrSwrdSurface surface;
    surface.Size(10, 1);
    for (int x = 0; x < 10; ++x)
        surface.Row(0)[x] = uint8_t(x);
    ZrSwrdCopyArgs args = {2, 0, 0, 0, 7, 0, 0};
    ZrSwrdCopy(surface, surface, args, 0, false);
    const uint8_t want[10] = {0, 1, 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(memcmp(surface.Row(0), want, 10), 0);
}

TEST(SwrdDraw, PatternedCopyFollowsTheSourcePlace) {
    ZrSwrdSurface source, destination;
    source.Size(8, 4);
    destination.Size(8, 4);
    Paint(source, 1);
    ZrSwrdPattern pattern;
    pattern.width = 3;
    pattern.height = 2;
    pattern.rowBytes = 1;
    pattern.rows = {0xA0, 0x40};                  // rows "1 0 1" and "0 1 0"
    ZrSwrdCopyArgs args = {0, 0, 1, 0, 7, 3, 0};  // the source from column 1
    ZrSwrdPatternCopy(destination, source, args, 0, false, pattern);
    // Destination column x shows source column x + 1; the pattern is laid
    // over the source.
    const char* want[] = {"0110110", "1001001"};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(destination.Pixel(x, y), want[y][x] - '0') << x << "," << y;
    Paint(destination, 0);
    pattern.width = 0;
    ZrSwrdPatternCopy(destination, source, args, 0, false, pattern);
    EXPECT_EQ(Count(destination, 1), 0);
}

// The field is shifted by its width ("f shl w"), not moved to the
// destination's place.
TEST(SwrdDraw, BitFieldTransferKeepsTheWrittenRule) {
    struct Case {
        uint8_t source, old;
        int sourceShift, destinationShift, width;
        bool skipZero;
        uint8_t mask, want;
    } cases[] = {
        {0x09, 0x04, 0, 0, 4, false, 0, 0x90},
        {0x09, 0x04, 1, 0, 2, true, 0, 0x04},   // f = 0 skipped
        {0x09, 0x04, 1, 0, 2, false, 0, 0x04},  // f = 0 written: old and not F
        {0x0C, 0xFF, 2, 6, 2, false, 0, 0x3F},  // bits 6-7 cleared, f lands on bits 4-5
        {0xAB, 0x12, 0, 0, 8, false, 0, 0x00},  // a field of 8 shifts out
        {0xAB, 0x12, 0, 0, 200, false, 0, 0x00},
        {0xFF, 0x12, 9, 0, 3, true, 0, 0x12},  // shifts past 8 bits leave nothing
        {0x01, 0xF0, 0, 0, 1, false, 0x0F, 0xF2},
    };
    for (const Case& c : cases) {
        ZrSwrdSurface source, destination;
        source.Size(1, 1);
        destination.Size(1, 1);
        source.Row(0)[0] = c.source;
        destination.Row(0)[0] = c.old;
        ZrSwrdCopyArgs args;
        args.mask = c.mask;
        ZrSwrdBitFieldTransfer(destination, source, args, c.skipZero, c.sourceShift,
                               c.destinationShift, c.width);
        EXPECT_EQ(destination.Pixel(0, 0), c.want) << int(c.source) << " s" << c.sourceShift << " d"
                                                   << c.destinationShift << " w" << c.width;
    }
}

TEST(SwrdDraw, TextIsCutAtThePlaneEdges) {
    ZrSwrdTextRenderer renderer;
    ZrSwrdSurface plane;
    plane.Size(12, 10);
    Paint(plane, 5);
    const char text[] = "WWWW";
    renderer.Draw(plane, 6, 4, text, 4, 1, 2, 3, 0);
    int changed = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const uint8_t p = plane.Pixel(x, y);
            if (x < 6 || y < 4)
                EXPECT_EQ(p, 5) << x << "," << y;
            else
                changed += p == 1 || p == 2;
        }
    EXPECT_EQ(changed, 6 * 6);
    // Modes other than 1 to 3 and empty texts draw nothing.
    Paint(plane, 5);
    renderer.Draw(plane, 0, 0, text, 4, 1, 2, 4, 0);
    renderer.Draw(plane, 0, 0, text, 0, 1, 2, 3, 0);
    EXPECT_EQ(Count(plane, 5), 120);
}

// The window update of a changed area: 1:1 at the native size, else the
// scaled area widened by a pixel where there is room.
TEST(SwrdPresent, AreasScaleToTheClientRectangle) {
    struct Case {
        RECT client;
        RECT area;
        RECT want;
    } cases[] = {
        {{0, 0, 640, 480}, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {{0, 0, 320, 240}, {0, 0, 640, 480}, {0, 0, 320, 240}},
        {{0, 0, 320, 240}, {10, 20, 30, 40}, {4, 9, 16, 21}},
        {{0, 0, 1280, 960}, {1, 1, 2, 2}, {1, 1, 5, 5}},
        {{0, 0, 320, 240}, {600, 0, 640, 10}, {299, 0, 320, 6}},
    };
    ZrSwrdSurface screen(true), work(true);
    screen.Size(640, 480);
    for (const Case& c : cases) {
        RecordingTarget target;
        ZrSwrdShowScreen(screen, work, &target, c.client, &c.area);
        auto shown = target.Take();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(EqualRect(&shown[0].rect, &c.want))
            << shown[0].rect.left << "," << shown[0].rect.top << "," << shown[0].rect.right << ","
            << shown[0].rect.bottom;
    }
    // The scaled picture holds the screen's colours.
    RecordingTarget target;
    screen.Clear();
    ZrSwrdFill(screen, 0, 0, 639, 479, 200, 0);
    ZrSwrdShowScreen(screen, work, &target, RECT{0, 0, 320, 240}, nullptr);
    EXPECT_EQ(work.Pixel(100, 100), 200);
    EXPECT_EQ(work.Colors()[200].rgbGreen, 200);
}

}  // namespace
