// The host's readers of the tag formats that plug-ins may ask for by type
// (ReadStandardTag): each reads one format from an IGixFile into a tag store
// and returns 0 when the file holds the tag, 1 when it does not.
#pragma once

#include <cstdint>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

using ZrStandardTagReader = int (*)(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);

// The reader of a ReadStandardTag type, or null for an unknown type (and 0).
ZrStandardTagReader ZrFindStandardTagReader(uint32_t type);
