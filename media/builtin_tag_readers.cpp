/*
 * Picks a tag reader by file extension and runs it on an open file. ZrFindBuiltinTagRow finds the
 * row in kRows, and ZrRunBuiltinTagReader passes the file itself to a file reader or the file's
 * buffer to a head reader. The file readers defined here wrap the format parsers: some try several
 * parsers in turn, others call one, and they return 1 whatever was found. Some of them rely on the
 * runner to rewind the file first.
 */
#include <initializer_list>

#include "media/builtin_tag_readers.h"

#include "base/text/zr_string.h"
#include "media/ape_tag.h"
#include "media/asf_tags.h"
#include "media/cue_sheet.h"
#include "media/id3_tags.h"
#include "media/lyrics3_tag.h"
#include "media/pc98_song_heads.h"
#include "media/psf_tags.h"
#include "media/quicktime_tags.h"
#include "media/riff_info.h"
#include "media/song_title_readers.h"
#include "media/sub_song_table.h"
#include "midi/midi_file_tags.h"
#include "playback/cd_toc_cache.h"
#include "playback/cd_track_number.h"

// A parser that returns 0 ends the chain, so the list order is the priority: when the ID3v2 reader
// returns 0, an ID3v1 tag in the same file is not read. The store is not cleared between tries.
int ZrReadMpegFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    for (ZrStandardTagReader reader :
         {ZrReadId3v2, ZrReadApeTag, ZrReadRiffInfo, ZrReadLyrics3, ZrReadId3v1}) {
        // Every try starts at offset 0, because the parser before it may have left the position
        // anywhere.
        file->Seek(0, 0);
        if (reader(file, store, flags) == 0)
            break;
    }
    // Reached both after a hit and after five misses, so the result does not tell a caller whether
    // a tag was found.
    return 1;
}

// Works like ZrReadMpegFileTags but puts the APE tag before ID3v2, so the APE tag wins where both
// are present. RIFF INFO and Lyrics3 are not tried.
int ZrReadApeFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    for (ZrStandardTagReader reader : {ZrReadApeTag, ZrReadId3v2, ZrReadId3v1}) {
        file->Seek(0, 0);
        if (reader(file, store, flags) == 0)
            break;
    }
    return 1;
}

// Does not rewind by itself; ZrRunBuiltinTagReader has put the file at offset 0 before the call.
// The parser's own result is dropped.
int ZrReadRiffFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    ZrReadRiffInfo(file, store, flags);
    return 1;
}

// ZrReadAsf's 0 or 1 is dropped, so a file without an ASF header object gives the same result as
// one with it.
int ZrReadAsfFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    ZrReadAsf(file, store, flags);
    return 1;
}

// The PSF parser takes no flags; the unnamed parameter keeps the signature that a file reader row
// needs.
int ZrReadPsfFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags) {
    ZrReadPsfTags(file, store);
    return 1;
}

// Parses the whole sheet but copies only the tags of the sheet itself. The tracks are freed with
// the local sheet on return.
int ZrReadCueFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags) {
    file->Seek(0, 0);
    ZrCueSheet sheet;
    // Open also fails when no audio track is left, so a sheet with a title but no usable TRACK
    // line adds nothing to the store.
    if (sheet.Open(file))
        sheet.info->CopyTo(store);
    return 1;
}

// Goes from the real path to the disc's table of contents, from there to the disc id, and with the
// id to the entry of the track. A failure at any step returns 1 with the store untouched.
int ZrReadCdaFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags) {
    const wchar_t* path = nullptr;
    if (!file->GetRealFileW(&path) || !path || !path[0])
        return 1;
    int32_t trackCount = 0;
    uint32_t discId = 0;
    // A CD has at most 99 tracks, so 100 entries are enough. The size must agree with the count
    // passed below. Of the three outputs only discId is used afterwards.
    uint32_t lengths[100];
    if (!ZrCDGetToc(path, &trackCount, &discId, lengths, 100))
        return 1;
    const int track = ZrCDTrackNumber(path);
    ZrTagReader table;
    if (!table.OpenCdPlayerIni(discId))
        return 1;
    if (ZrSongInfo* entry = table.GetSongInfo(track))
        entry->info->CopyTo(store);
    return 1;
}

namespace {

// Each row sets one reader and leaves the other null. ZrRunBuiltinTagReader tests only fileReader
// and calls headReader otherwise, so a row with neither would call a null pointer.
#define FILE_ROW(ext, reader, size)                                                                \
    { ext, nullptr, reader, size }
#define HEAD_ROW(ext, reader, size)                                                                \
    { ext, reader, nullptr, size }

// Searched from the top, so the first row wins if an extension is entered twice. The runner does
// not look at the size: a head reader listed with 224 is still given the whole buffer.
const ZrBuiltinTagReader kRows[] = {
    FILE_ROW(L".mid", ZrReadMidiFileTags, -1),  // the MIDI part's own reader
    FILE_ROW(L".rmi", ZrReadRiffFileTags, -1),
    FILE_ROW(L".mus", ZrReadMusTitle, -1),
    FILE_ROW(L".mds", ZrReadRiffFileTags, -1),
    FILE_ROW(L".pmd", ZrReadPmdTags, 4096),
    FILE_ROW(L".zms", ZrReadZmusicTitle, -1),
    FILE_ROW(L".zmd", ZrReadZmusicTitle, -1),
    FILE_ROW(L".rmp", ZrReadMpegFileTags, -1),
    FILE_ROW(L".mp3", ZrReadMpegFileTags, -1),
    FILE_ROW(L".mp2", ZrReadMpegFileTags, -1),
    FILE_ROW(L".mp1", ZrReadMpegFileTags, -1),
    FILE_ROW(L".sgt", ZrReadRiffFileTags, -1),
    FILE_ROW(L".sgp", ZrReadRiffFileTags, -1),
    FILE_ROW(L".avi", ZrReadRiffFileTags, -1),
    FILE_ROW(L".wav", ZrReadRiffFileTags, -1),
    FILE_ROW(L".mpc", ZrReadApeFileTags, -1),
    FILE_ROW(L".mp+", ZrReadApeFileTags, -1),
    FILE_ROW(L".ape", ZrReadApeFileTags, -1),
    FILE_ROW(L".apl", ZrReadApeFileTags, -1),
    FILE_ROW(L".wv", ZrReadApeFileTags, -1),
    FILE_ROW(L".tta", ZrReadApeFileTags, -1),
    FILE_ROW(L".ofr", ZrReadApeFileTags, -1),
    FILE_ROW(L".ofs", ZrReadApeFileTags, -1),
    FILE_ROW(L".aac", ZrReadApeFileTags, -1),
    FILE_ROW(L".wma", ZrReadAsfFileTags, 16384),
    FILE_ROW(L".asf", ZrReadAsfFileTags, 16384),
    FILE_ROW(L".wmv", ZrReadAsfFileTags, 16384),
    HEAD_ROW(L".mod", ZrReadModuleHead, 512),
    HEAD_ROW(L".s3m", ZrReadModuleHead, 512),
    HEAD_ROW(L".xm", ZrReadModuleHead, 512),
    HEAD_ROW(L".it", ZrReadModuleHead, 512),
    HEAD_ROW(L".mdl", ZrReadModuleHead, 512),
    HEAD_ROW(L".spc", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp1", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp2", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp3", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp4", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp5", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp6", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp7", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp8", ZrReadSpcHead, 224),
    HEAD_ROW(L".sp9", ZrReadSpcHead, 224),
    HEAD_ROW(L".ra", ZrReadRealMediaHead, 8192),
    HEAD_ROW(L".rm", ZrReadRealMediaHead, 8192),
    HEAD_ROW(L".rmj", ZrReadRealMediaHead, 8192),
    HEAD_ROW(L".rmx", ZrReadRealMediaHead, 8192),
    HEAD_ROW(L".um", ZrReadUmHead, 2048),
    HEAD_ROW(L".eup", ZrReadEupHead, 2048),
    HEAD_ROW(L".sid", ZrReadSidHead, 4096),
    HEAD_ROW(L".nsf", ZrReadSidHead, 4096),
    HEAD_ROW(L".gbs", ZrReadSidHead, 4096),
    HEAD_ROW(L".sgc", ZrReadSidHead, 4096),
    HEAD_ROW(L".opi", ZrReadFmpHead, -1),
    HEAD_ROW(L".ovi", ZrReadFmpHead, -1),
    HEAD_ROW(L".ozi", ZrReadFmpHead, -1),
    HEAD_ROW(L".m", ZrReadPmdHead, -1),
    HEAD_ROW(L".m2", ZrReadPmdHead, -1),
    HEAD_ROW(L".mz", ZrReadPmdHead, -1),
    HEAD_ROW(L".mp", ZrReadPmdHead, -1),
    HEAD_ROW(L".ms", ZrReadPmdHead, -1),
    HEAD_ROW(L".s98", ZrReadS98Head, -1),
    HEAD_ROW(L".gym", ZrReadGymHead, 8192),
    HEAD_ROW(L".spu", ZrReadSpuHead, -1),
    HEAD_ROW(L".sap", ZrReadSapHead, 8192),
    HEAD_ROW(L".mdx", ZrReadMdxHead, 8192),
    HEAD_ROW(L".mdc", ZrReadMdcHead, 8192),
    FILE_ROW(L".psf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".psf2", ZrReadPsfFileTags, -1),
    FILE_ROW(L".minipsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".minipsf2", ZrReadPsfFileTags, -1),
    FILE_ROW(L".qsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".miniqsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".usf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".miniusf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".dsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".minidsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".dcsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".minidcsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".ssf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".minissf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".gsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".minigsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".2sf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".mini2sf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".snsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".minisnsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".ncsf", ZrReadPsfFileTags, -1),
    FILE_ROW(L".minincsf", ZrReadPsfFileTags, -1),
    HEAD_ROW(L".vgm", ZrReadVgmHead, -1),
    HEAD_ROW(L".vgz", ZrReadVgmHead, -1),
    HEAD_ROW(L".sc68", ZrReadSc68Head, -1),
    HEAD_ROW(L".vtx", ZrReadVtxHead, 8192),
    HEAD_ROW(L".vqf", ZrReadVqfHead, 16384),
    FILE_ROW(L".mov", ZrReadQuickTimeTags, -1),
    FILE_ROW(L".qt", ZrReadQuickTimeTags, -1),
    HEAD_ROW(L".viv", ZrReadVivHead, 8192),
    HEAD_ROW(L".mgs", ZrReadMgsHead, 1024),
    HEAD_ROW(L".mpk", ZrReadMgsHead, 1024),
    HEAD_ROW(L".bms", ZrReadBmsHead, 4096),
    HEAD_ROW(L".bme", ZrReadBmsHead, 4096),
    HEAD_ROW(L".bml", ZrReadBmsHead, 4096),
    HEAD_ROW(L".ems", ZrReadBmsHead, 4096),
    HEAD_ROW(L".pms", ZrReadBmsHead, 4096),
    HEAD_ROW(L".tss", ZrReadTssHead, 4096),
    HEAD_ROW(L".tsd", ZrReadTsdHead, 4096),
    HEAD_ROW(L".mio", ZrReadMioHead, 16384),
    FILE_ROW(L".cue", ZrReadCueFileTags, -1),
    FILE_ROW(L".cda", ZrReadCdaFileTags, -1),
};

#undef FILE_ROW
#undef HEAD_ROW

}  // namespace

// The result points into the static table, so it stays valid and must not be freed. L".MP3" finds
// the L".mp3" row, while L"mp3" without the dot finds none.
const ZrBuiltinTagReader* ZrFindBuiltinTagRow(const wchar_t* extension) {
    if (!extension || !extension[0])
        return nullptr;
    for (const ZrBuiltinTagReader& row : kRows) {
        // Compares whole strings, so L".m" does not match L".mp3" or L".mdx" and short extensions
        // need no special order.
        if (ZrStrCmpI(extension, row.extension) == 0)
            return &row;
    }
    return nullptr;
}

// unchanged lets a caller that has already tried other readers keep its result when this one
// cannot run.
int ZrRunBuiltinTagReader(const ZrBuiltinTagReader& row, IGixFile* file, IGixTagInfo* store,
                          ZrTagFlags flags, int unchanged) {
    if (row.fileReader) {
        file->Seek(0, 0);
        return row.fileReader(file, store, flags);
    }
    const void* data = nullptr;
    uint64_t size = 0;
    // Without a buffer the head reader is not called and the store stays as it was.
    if (!file->GetBuffer(&data, &size) || !data)
        return unchanged;
    return row.headReader(data, uint32_t(size), store, flags);
}
