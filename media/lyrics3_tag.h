// Lyrics3 v2.00 tag reader (at the end of the file, before an ID3v1 tag when
// there is one): 0 when the file holds the tag, 1 when it does not.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

int ZrReadLyrics3(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
// The fields of a Lyrics3 v2.00 tag (the bytes after "LYRICSBEGIN").
void ZrParseLyrics3Fields(const char* bytes, int count, IGixTagInfo* store, ZrTagFlags flags);
