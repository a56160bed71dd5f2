// ASF (WMA, WMV) header tags: content description, extended content
// description, codec list and pictures: 1 when the file does not begin with
// an ASF header object, else 0.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

int ZrReadAsf(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
