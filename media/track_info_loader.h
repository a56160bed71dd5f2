// The songs of one multi-song file, for the play list and the media explorer:
// the file is opened once through the plug-in that plays it, then each song's
// tags come from the plug-in (the song selected anew), the built-in reader of
// the extension, and the song's entry of the sub-song table beside the file,
// whose values win. One object per file listed, on the caller's thread.
#pragma once

#include <cstdint>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "media/builtin_tag_readers.h"
#include "media/media_info.h"
#include "media/tag_flags.h"

class IGixDecoderWrapper;
class IGixPlayerWrapper;
class ZrArcNode;
class ZrTagReader;

class ZrTrackInfoLoader {
public:
    ZrTrackInfoLoader() = default;
    ~ZrTrackInfoLoader();
    ZrTrackInfoLoader(const ZrTrackInfoLoader&) = delete;
    ZrTrackInfoLoader& operator=(const ZrTrackInfoLoader&) = delete;

    // Opens the selected member of node; the song count. 1 when no plug-in
    // plays the extension (nothing opened), 0 when the member or the plug-in
    // cannot open it. Call once.
    int Open(ZrArcNode* node);
    // The same for a file already opened (references of its own are kept).
    int OpenFile(IGixFile* file, IGixFolder* folder);
    // The tags of song (from 1) into info, which the caller clears first. 0
    // when the plug-in refuses the song, the side file does not list it, or
    // nothing was opened; else 1, or the built-in reader's result.
    int GetSongTags(int song, ZrMediaInfo* info, ZrTagFlags flags);

    int GetSongCount() const { return songCount; }

private:
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    IGixDecoderWrapper* decoderWrapper = nullptr;
    IGixPlayerWrapper* playerWrapper = nullptr;
    int32_t songCount = 1;
    const ZrBuiltinTagReader* builtinRow = nullptr;
    ZrTagReader* table = nullptr;
};
