// QuickTime user-data text atoms (©nam, ©ART-style atoms of moov/udta).
// Reads every tag whatever the flags; always 1.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

int ZrReadQuickTimeTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
