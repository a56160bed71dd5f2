#include "media/standard_tags.h"

#include "media/ape_tag.h"
#include "media/asf_tags.h"
#include "media/id3_tags.h"
#include "media/lyrics3_tag.h"
#include "media/media_info.h"
#include "media/psf_tags.h"
#include "media/riff_info.h"

namespace {

int ReadPsf(IGixFile* file, IGixTagInfo* store, ZrTagFlags) {
    return ZrReadPsfTags(file, store);
}

}  // namespace

ZrStandardTagReader ZrFindStandardTagReader(uint32_t type) {
    switch (type) {
    case ZrStandardTagId3v2: return ZrReadId3v2;
    case ZrStandardTagApe: return ZrReadApeTag;
    case ZrStandardTagPsf: return ReadPsf;
    case ZrStandardTagAsf: return ZrReadAsf;
    case ZrStandardTagRiffInfo: return ZrReadRiffInfo;
    case ZrStandardTagLyrics3: return ZrReadLyrics3;
    case ZrStandardTagId3v1: return ZrReadId3v1;
    default: return nullptr;
    }
}
