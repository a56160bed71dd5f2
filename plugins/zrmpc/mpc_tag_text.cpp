#include "plugins/zrmpc/mpc_tag_text.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace {

// A broken header can give an average bit rate that is not finite (no samples)
// or out of int range; the conversion to int must not be undefined.
int TruncateToInt(double value) {
    if (!(value > 0))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace

void MpcBitrateText(double averageBitrate, wchar_t (&text)[kMpcTagTextChars]) {
    int bitrate = TruncateToInt(averageBitrate);
    if (bitrate < 10240) {
        _snwprintf(text, kMpcTagTextChars, L"%dbps(VBR)", bitrate);
    } else {
        _snwprintf(text, kMpcTagTextChars, L"%dkbps(VBR)", bitrate / 1024);
    }
    text[kMpcTagTextChars - 1] = L'\0';
}

void MpcGainText(uint16_t stored, wchar_t (&text)[kMpcTagTextChars]) {
    _snwprintf(text, kMpcTagTextChars, L"%+2.2f dB", 64.82 - stored / 256.0);
    text[kMpcTagTextChars - 1] = L'\0';
}

void MpcPeakText(uint16_t stored, wchar_t (&text)[kMpcTagTextChars]) {
    _snwprintf(text, kMpcTagTextChars, L"%2.6f", std::pow(10.0, stored / 5120.0) / 32768.0);
    text[kMpcTagTextChars - 1] = L'\0';
}
