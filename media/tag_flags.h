// The mask of tags a caller asks a tag reader or a plug-in for; the bits are
// the plug-in interface's own.
#pragma once

#include <cstdint>

#include "gix/abi/gix_tag_info.h"

using ZrTagFlags = uint32_t;

enum : ZrTagFlags {
    ZrTagTitle = GixTagTitle,
    ZrTagArtist = GixTagArtist,
    ZrTagAlbum = GixTagAlbum,
    ZrTagGenre = GixTagGenre,
    ZrTagDate = GixTagDate,
    ZrTagComment = GixTagComment,
    ZrTagNumbers = GixTagTrackNumbers,
    ZrTagAlbumArtist = GixTagAlbumArtist,
    ZrTagCopyright = GixTagCopyright,
    ZrTagReplayGain = GixTagReplayGain,
    ZrTagPictures = GixTagPictures,
    ZrTagOthers = GixTagOthers,
    ZrTagAll = 0xFFFFFFFFu,
};
