// The host's own tag readers chosen by extension, and the file readers that
// chain the tag formats of MPEG audio and the APE family.
#pragma once

#include <cstdint>

#include "gix/abi/gix_file.h"
#include "media/head_readers.h"
#include "media/media_info.h"
#include "media/standard_tags.h"

struct ZrBuiltinTagReader {
    const wchar_t* extension;  // with its leading '.'
    ZrHeadReader headReader;   // over bytes in memory; null with a file reader
    ZrStandardTagReader fileReader;
    int32_t headSize;  // leading bytes the reader needs, -1 the whole file
};

// The row of an extension (A-Z folded), or null.
const ZrBuiltinTagReader* ZrFindBuiltinTagRow(const wchar_t* extension);

// Runs a row's reader on file: a file reader from the file's start, a head
// reader over the whole file (GetBuffer; nothing when the file has none).
// The reader's result, or unchanged (the caller's result so far) when it did
// not run.
int ZrRunBuiltinTagReader(const ZrBuiltinTagReader& row, IGixFile* file, IGixTagInfo* store,
                          ZrTagFlags flags, int unchanged = 1);

// The first of ID3v2, APE, RIFF INFO, Lyrics3, ID3v1 that the file holds.
int ZrReadMpegFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
// The first of APE, ID3v2, ID3v1.
int ZrReadApeFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadRiffFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadAsfFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadPsfFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
// The sheet's own tags of a CUE sheet.
int ZrReadCueFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
// The cdplayer.ini entry of the CD track the file stands for (its real path
// names the track); nothing for a drive without a readable disc.
int ZrReadCdaFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
