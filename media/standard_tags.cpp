/*
 * Picks a tag reader by type and returns it as a function pointer, so the caller does the reading
 * and must check for null first. ReadPsf drops the flags, which ZrReadPsfTags does not take, to
 * fit the common signature.
 */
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
    case GixStandardTagId3v2: return ZrReadId3v2;
    case GixStandardTagApe: return ZrReadApeTag;
    case GixStandardTagPsf: return ReadPsf;
    case GixStandardTagAsf: return ZrReadAsf;
    case GixStandardTagRiffInfo: return ZrReadRiffInfo;
    case GixStandardTagLyrics3: return ZrReadLyrics3;
    case GixStandardTagId3v1: return ZrReadId3v1;
    default: return nullptr;
    }
}
