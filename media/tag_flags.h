// The mask of tags a caller asks a tag reader or a plug-in for.
#pragma once

#include <cstdint>

using ZrTagFlags = uint32_t;

enum : ZrTagFlags {
    ZrTagTitle = 0x1,
    ZrTagArtist = 0x2,
    ZrTagAlbum = 0x4,
    ZrTagGenre = 0x8,
    ZrTagDate = 0x10,
    ZrTagComment = 0x20,
    ZrTagNumbers = 0x40,  // track and disc numbers and totals
    ZrTagAlbumArtist = 0x80,
    ZrTagCopyright = 0x100,
    ZrTagReplayGain = 0x200,
    ZrTagPictures = 0x400,  // ASF and APE pictures
    // Every other tag; a plug-in also reads it as the request to write tags at all.
    ZrTagOthers = 0x80000000u,
    ZrTagAll = 0xFFFFFFFFu,
};
