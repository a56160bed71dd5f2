// One entry of a play list as the lists store it: where the song is, its
// title and artist, its length, the MIDI module it was made for, which
// companion files lie beside it and whether it was played.
#pragma once

#include <cstdint>

#include "base/files/zr_file_name.h"

// Files beside a song with its name and another extension.
enum ZrCompanionFlags : uint32_t {
    ZrCompanionMimpiWrd = 0x1,   // .wrd, .dv or .dvs
    ZrCompanionSherryWrd = 0x2,  // .sry
    ZrCompanionNeoWrd = 0x4,     // .nbf
    ZrCompanionKra = 0x8,
    ZrCompanionLrc = 0x10,
    ZrCompanionTxt = 0x20,
    ZrCompanionLyrics = ZrCompanionKra | ZrCompanionLrc | ZrCompanionTxt,
};

// The display index of the first of Neo WRD (5), Sherry WRD (4), MIMPI WRD
// (3), .kra (2), .lrc (1), .txt (0) that is set; -1 for none.
int ZrCompanionFlagsToIndex(uint32_t flags);

// The short name lists store for a MIDI module code ("GS", "88Pro", "MU2000"
// ...); empty for 255 and unknown codes.
const wchar_t* ZrMidiModuleShortName(int32_t code);
// The code of an exact short name (case counts); 255 for null, empty or unknown.
int32_t ZrMidiModuleFromShortName(const wchar_t* name);

class ZrPlayListEntry {
public:
    ZrPlayListEntry();
    ~ZrPlayListEntry();
    ZrPlayListEntry(const ZrPlayListEntry&) = delete;
    ZrPlayListEntry& operator=(const ZrPlayListEntry&) = delete;

    // Stores both texts in one block, TAB, CR and LF turned into blanks; null
    // counts as empty, and both empty leave no block.
    void SetText(const wchar_t* newTitle, const wchar_t* newArtist);
    // Everything but the path back to its default.
    void Reset();

    const wchar_t* title;   // the shared empty text, or the block
    const wchar_t* artist;  // the shared empty text, or inside the block
    ZrFileName path;
    int32_t module = 255;
    int32_t length = -1;  // ms
    uint32_t companions = 0;
    bool played = false;

private:
    void FreeText();
};
