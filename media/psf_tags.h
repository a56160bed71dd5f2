// The "[TAG]" area of PSF-family rips (psf, minipsf, gsf, ...): every name=value
// pair as it stands. 1 when the file has no tag area, else 0.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"

int ZrReadPsfTags(IGixFile* file, IGixTagInfo* store);
