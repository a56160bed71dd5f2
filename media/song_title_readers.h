// Title readers of song source and compiled song files that read from the
// file themselves: MUS song sources, Z-MUSIC songs and PMD songs.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

// .mus: the quoted text after "*HEAD"; flags bit 0 only. Always 1.
int ZrReadMusTitle(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
// .zms .zmd: the title of compiled (version 2 and 3) or source songs; flags
// bit 0 only. 0 when fewer than 10 bytes can be read, else 1.
int ZrReadZmusicTitle(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
// .pmd: title and artist by the offsets in the head. Always 1.
int ZrReadPmdTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
