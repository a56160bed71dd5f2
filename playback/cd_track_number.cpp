#include "playback/cd_track_number.h"

#include <windows.h>

#include <climits>

#include "base/text/zr_string.h"

namespace {

const wchar_t AudioCdMarker[] = L"::AudioCD::";
constexpr int AudioCdMarkerLength = 11;

// A decimal track number; -1 for malformed text and for numbers outside
// 0..INT_MAX, which name no track (rather than wrapping onto a small one).
int ParseTrack(const wchar_t* text) {
    const long long number = ZrStrToInt64(text, -1);
    return number < 0 || number > INT_MAX ? -1 : static_cast<int>(number);
}

}  // namespace

int ZrCDTrackNumber(const wchar_t* path) {
    if (!path)
        return -1;
    wchar_t copy[MAX_PATH];
    ZrStrCpy(copy, path, sizeof(copy));
    const wchar_t* marker = ZrStrStrI(copy, AudioCdMarker);
    if (marker) {
        // Only behind a drive such as "E:\".
        if (marker - copy != 3)
            return -1;
        const wchar_t* number = marker + AudioCdMarkerLength;
        if (!ZrStrNCmp(number, L"####", 4))
            return 0;
        return ParseTrack(number);
    }
    wchar_t* track = ZrStrStrI(copy, L"Track");
    if (!track)
        return -1;
    track += 5;
    wchar_t* dot = ZrStrChr(track, L'.');
    if (!dot || ZrStrCmpI(dot, L".cda"))
        return -1;
    *dot = 0;
    return ParseTrack(track);
}
