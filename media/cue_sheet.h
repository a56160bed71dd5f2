// A CUE sheet: the sheet's own tags and its audio tracks, each with the file it
// plays, its range in that file and its tags.
#pragma once

#include <cstdint>

#include "base/containers/zr_array.h"
#include "gix/abi/gix_file.h"
#include "media/media_info.h"

// The tracks one sheet keeps at most (a disc holds 99); later TRACK lines are
// ignored.
constexpr int ZrMaxCueTracks = 999;

class ZrCueTrack {
public:
    // The track's tags live in its own pool; end ms -1 = to the end of the file.
    ZrCueTrack();
    ~ZrCueTrack();
    ZrCueTrack(const ZrCueTrack&) = delete;
    ZrCueTrack& operator=(const ZrCueTrack&) = delete;

    // The start in 100-ns units: whole seconds of start ms plus start frames / 75.
    int64_t GetStartTime() const;
    // The same from the end fields; -1 when the track runs to the end of its file.
    int64_t GetEndTime() const;

    wchar_t filePath[260] = {};  // as written in the sheet
    ZrMediaInfo* info;           // owned (one reference)
    int32_t trackNumber = 0;
    int32_t startFrames = 0;  // 0..74, of INDEX 01
    uint32_t startMs = 0;
    int32_t endFrames = 0;
    uint32_t endMs = 0xFFFFFFFF;
    int32_t audio = 0;  // an AUDIO track whose number came first

private:
    unsigned char pool[512];
};

class ZrCueSheet {
public:
    ZrCueSheet();
    ~ZrCueSheet();
    ZrCueSheet(const ZrCueSheet&) = delete;
    ZrCueSheet& operator=(const ZrCueSheet&) = delete;

    // Reads the sheet from the file's whole content (its buffer); true when at
    // least one audio track was read. Clears first.
    bool Open(IGixFile* file);
    // The track with that number, or null.
    ZrCueTrack* FindTrack(int number) const;
    void Clear();

    int GetTrackCount() const { return tracks.count; }
    ZrCueTrack* GetTrack(int index) const { return static_cast<ZrCueTrack*>(tracks.Get(index)); }

    ZrMediaInfo* info;  // the sheet's own tags, owned (one reference)
    ZrArray tracks;     // of ZrCueTrack*, owned, by track number

private:
    unsigned char pool[512];
};
