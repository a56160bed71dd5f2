// The texts of the main window's info rows and the heights its display area
// snaps to, apart from the window so that they are computed without one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZrMediaInfo;

// The album line: the album text, then (when the lowest byte of showTrackNo
// is set) "Disc n/m" in place of a "disc n" the text holds or appended, and
// "Track n/m"; the second byte of showTrackNo leaves out a disc total below 2.
std::wstring ZrFormatAlbumLine(const std::wstring& album, const std::wstring& trackNumber,
                               const std::wstring& trackTotal, const std::wstring& discNumber,
                               const std::wstring& discTotal, int32_t showTrackNo);

// The tags of the info rows after the title: the first five of the table that
// have a value ("Artist" also for an album or original artist).
std::vector<std::wstring> ZrChooseInfoTags(ZrMediaInfo* info);

// A song's length as minutes, seconds and milliseconds ("62:03.500"), or
// "??:??" when it is not known (0 or less).
std::wstring ZrSongLengthText(int64_t ms);
// ", 44100Hz, 16bit, stereo": the rate, the sample depth (negative codes are
// floating point) and the channels, each with its unknown form for 0.
std::wstring ZrSoundFormatText(uint32_t rate, int32_t sampleFormat, uint32_t channels);

// The ten heights of the display area: [0] none, [k] shows the info rows 0
// to k (1..7), [8] all nine rows, [9] the small LCD in the tool bar.
struct ZrDisplayHeights {
    int32_t h[10] = {};

    // The top of row k for rows of rowHeight pixels.
    static int RowTop(int rowHeight, int k) { return 1 + k * (rowHeight + 1); }
    void Compute(int rowHeight, int toolBarHeight);
    // A height as applied: below [1] none, above [8] [8]; *index the largest
    // k (1..8) whose height it reaches (0 for none).
    int Clamp(int height, int* index) const;
    // A dragged height snapped to the nearest of [1]..[8].
    int Snap(int height) const;
};
