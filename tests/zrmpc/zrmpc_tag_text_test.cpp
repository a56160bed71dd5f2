// The texts of the extra tags, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plugins/zrmpc/mpc_tag_text.h"

namespace {

std::string Narrow(const wchar_t* text) {
    std::wstring wide(text);
    return std::string(wide.begin(), wide.end());
}

// Rates below 10 * 1024 = 10240 are shown in bps, from there on in units of 1024. Fractions are
// cut, not rounded. Infinity gives the text of the largest signed 32-bit number, 2147483647 / 1024
// = 2097151.99.
TEST(ZrmpcTagText, Bitrate) {
    const struct {
        double averageBitrate;
        const char* text;
    } cases[] = {
        {0.0, "0bps(VBR)"},
        {9999.99, "9999bps(VBR)"},
        {10239.9, "10239bps(VBR)"},
        {10240.0, "10kbps(VBR)"},
        {100025.35, "97kbps(VBR)"},  // 100025 / 1024 = 97.68, cut to 97
        {246014.1, "240kbps(VBR)"},
        // Headers that give no usable rate.
        {std::numeric_limits<double>::infinity(), "2097151kbps(VBR)"},
        {std::nan(""), "0bps(VBR)"},
        {-5.0, "0bps(VBR)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.averageBitrate);
        wchar_t text[kMpcTagTextChars];
        MpcBitrateText(c.averageBitrate, text);
        EXPECT_EQ(Narrow(text), c.text);
    }
}

// The gain is 64.82 - stored / 256, with two decimals and always a sign. 16593 gives 64.82 -
// 64.8164 = 0.0036, shown as +0.00; 65535 counts as unsigned and gives -191.18.
TEST(ZrmpcTagText, ReplayGain) {
    const struct {
        uint16_t stored;
        const char* text;
    } cases[] = {
        {256, "+63.82 dB"},  {1, "+64.82 dB"},      {19568, "-11.62 dB"},  // 64.82 - 76.4375
        {16593, "+0.00 dB"}, {65535, "-191.18 dB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        wchar_t text[kMpcTagTextChars];
        MpcGainText(c.stored, text);
        EXPECT_EQ(Narrow(text), c.text);
    }
}

// The peak is 10^(stored / 256 / 20) / 32768: 5120 / 256 = 20 dB is a factor of 10. The largest
// stored value needs 16 characters, so kMpcTagTextChars must leave room for them and the
// terminator.
TEST(ZrmpcTagText, Peak) {
    const struct {
        uint16_t stored;
        const char* text;
    } cases[] = {
        {1, "0.000031"},
        {5120, "0.000305"},  // 10 / 32768
        {22327, "0.700313"},
        {65535, "192466324.412857"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        wchar_t text[kMpcTagTextChars];
        MpcPeakText(c.stored, text);
        EXPECT_EQ(Narrow(text), c.text);
    }
}

}  // namespace
