// Sample-format conversion: scaling, clipping, rounding and unknown codes.
#include "base/audio/pcm_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// One double converted to an integer format, read back as a signed value.
int32_t FromDouble(double x, int code) {
    // Eight bytes hold one sample of the widest format, a double.
    unsigned char bytes[8] = {};
    ZrPcmFromDouble(bytes, &x, 1, code, 1);
    switch (code) {
    // 8-bit samples are unsigned with silence at 128, so the byte is returned without a sign.
    case 8: return bytes[0];
    case 16: return int16_t(bytes[0] | bytes[1] << 8);
    case 24:
        // The three bytes go into the upper 24 bits and are shifted back down, which copies the
        // sign bit: 00 00 80 becomes 0x80000000 and then -8388608.
        return int32_t(uint32_t(bytes[0]) << 8 | uint32_t(bytes[1]) << 16 |
                       uint32_t(bytes[2]) << 24) >>
               8;
    default:
        return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                       uint32_t(bytes[3]) << 24);
    }
}

TEST(ZrPcmFromDouble, ClipsTruncatesAndRounds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        int code;
        int32_t expected;
    };
    // Full scale is 2^(bits-1), so 1.0 at 16 bits would be 32768 and is clipped to 32767. There
    // -0.99999 gives -32767.67, cut towards zero to -32767. At 8 bits the value is rounded
    // instead: 1/256 gives 128.5 and becomes 128, 3/256 gives 129.5 and becomes 130. NaN turns
    // into silence.
    const Case cases[] = {
        {1.0, 16, 32767},
        {-1.0, 16, -32768},
        {1.5, 16, 32767},
        {-0.99999, 16, -32767},
        {0.0, 16, 0},
        {nan, 16, 0},
        {inf, 16, 32767},
        {-inf, 16, -32768},
        {1.0, 8, 255},
        {-1.0, 8, 0},
        {0.0, 8, 128},
        {-2.0, 8, 0},
        {nan, 8, 128},
        {1.0 / 256, 8, 128},
        {3.0 / 256, 8, 130},  // ties to even
        {0.5, 24, 0x400000},
        {1.0, 24, 8388607},
        {-1.0, 24, -8388608},
        {nan, 24, 0},
        {1.0, 32, 2147483647},
        {-1.0, 32, int32_t(0x80000000u)},
        {-0.5, 32, -1073741824},
        {1e300, 32, 2147483647},
        {nan, 32, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromDouble(c.x, c.code), c.expected) << c.x << " to " << c.code;
    }
    // Looks at the raw bytes, so the low-byte-first order is checked without relying on how
    // FromDouble puts them together: 0x400000 is stored as 00 00 40.
    unsigned char bytes[3];
    double half = 0.5;
    ZrPcmFromDouble(bytes, &half, 1, 24, 1);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 0x40);
}

TEST(ZrPcmToDouble, ScalesEachFormat) {
    struct Case {
        std::vector<unsigned char> bytes;
        int code;
        double expected;
    };
    // The divisor is a power of two, so the results are exact and can be compared for equality.
    // The lowest code gives exactly -1.0, the highest stays one step below 1.0.
    const Case cases[] = {
        {{0xFF, 0xFF, 0x7F}, 24, 8388607.0 / 8388608.0},
        {{0x00, 0x00, 0x80}, 24, -1.0},
        {{0x00, 0x80}, 16, -1.0},
        {{0xFF, 0x7F}, 16, 32767.0 / 32768.0},
        {{0x00}, 8, -1.0},
        {{0x80}, 8, 0.0},
        {{0x00, 0x00, 0x00, 0x80}, 32, -1.0},
        {{0x00, 0x00, 0x80, 0x3F}, -32, 1.0},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a conversion that writes nothing is noticed.
        double value = 99;
        ZrPcmToDouble(&value, c.bytes.data(), 1, c.code, 1);
        EXPECT_EQ(value, c.expected) << "code " << c.code;
    }
}

TEST(ZrPcmConvert, RoundTripsInterleavedFramesAndHandlesOddCases) {
    const double frames[6] = {0.25, -0.5, 0.125, 1.0, -1.0, 0.0};
    for (int code : {-64, -32, 16, 24, 32}) {
        std::vector<unsigned char> bytes(6 * 8);
        double back[6];
        ZrPcmFromDouble(bytes.data(), frames, 3, code, 2);
        ZrPcmToDouble(back, bytes.data(), 3, code, 2);
        for (int i = 0; i < 6; ++i) {
            // The tolerance is one 16-bit step, which 1.0 needs in full: it is clipped to 32767
            // and comes back as 32767/32768.
            EXPECT_NEAR(back[i], frames[i], 1.0 / 32768) << "code " << code << " sample " << i;
        }
    }
    // An unknown code writes zeros: 12 / 8 = 1 byte per sample, 0.0 per double.
    unsigned char bytes[8];
    std::memset(bytes, 0xEE, sizeof(bytes));
    ZrPcmFromDouble(bytes, frames, 3, 12, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // Three frames of two channels take six bytes here, so the seventh must keep its filler.
    EXPECT_EQ(bytes[6], 0xEE);
    double doubles[4] = {9, 9, 9, 9};
    ZrPcmToDouble(doubles, bytes, 3, 12, 1);
    EXPECT_EQ(doubles[2], 0.0);
    EXPECT_EQ(doubles[3], 9.0);
    // No frames or no channels: nothing written.
    ZrPcmToDouble(doubles, bytes, 0, 16, 2);
    ZrPcmToDouble(doubles, bytes, 2, 16, 0);
    EXPECT_EQ(doubles[3], 9.0);
    // The first bytes are zero from the call above, so the filler is renewed to make a stray write
    // visible.
    std::memset(bytes, 0xEE, sizeof(bytes));
    ZrPcmFromDouble(bytes, frames, 0, 12, 2);
    ZrPcmFromDouble(bytes, frames, 2, 16, 0);
    EXPECT_EQ(bytes[0], 0xEE);
}

}  // namespace
