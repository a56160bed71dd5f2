// ID3v2 (2.2 to 2.4) and ID3v1 / ID3v1.1 tag readers: 0 when the file holds
// the tag, 1 when it does not.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

int ZrReadId3v2(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadId3v1(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
