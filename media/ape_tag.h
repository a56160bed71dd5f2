// APEv1 and APEv2 tag reader (the tag must end the file): 0 when the file
// holds the tag, 1 when it does not.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

int ZrReadApeTag(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
