// Filling a song's media information from every source the program has, in
// this order: the plug-in that plays the file (when it reads tags), the
// built-in reader of the extension (unless the plug-in said it is not
// needed), then song 1 of the sub-song table beside the file (tag file or
// song list), whose values win. Runs on the caller's thread.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "media/builtin_tag_readers.h"
#include "media/media_info.h"
#include "media/tag_flags.h"

class ZrGix;
class ZrTagReader;

// The built-in reader row for the extension as the plug-in managers link it,
// and in *plugin (when given) the plug-in that reads the tags of such files:
// a decoder's first, then a player's, then a converter's. ".mid" never gets a
// plug-in. Both are null when no manager knows the extension.
const ZrBuiltinTagReader* ZrFindBuiltinTagReader(const wchar_t* extension, ZrGix** plugin);

// Reads the tags of an opened file (and the folder that holds it, which may be
// null) into info. table: the sub-song table to open for the file, or null
// for one made for the call. Without usePlugins only the built-in reader runs,
// on a clone of the file, and no side file is read. Returns the result of the
// last source that ran (1 done, 0 the plug-in failed or the data was too
// short), 0 without reading when the file's name does not fit 259 characters,
// and 1 with info untouched for an extension nothing in the program plays or
// reads. Empty titles become "[name]".
int ZrGetMediaInfo(IGixFile* file, IGixFolder* folder, ZrMediaInfo* info, ZrTagReader* table,
                   bool usePlugins, ZrTagFlags flags);
