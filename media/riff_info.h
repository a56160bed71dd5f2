// RIFF INFO / UNFO lists, DISP text and bitmap chunks and embedded ID3v2
// chunks of any RIFF file: 1 when the file is not a RIFF file, else 0.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

int ZrReadRiffInfo(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
