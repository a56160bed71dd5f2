// The host's own tag reader for Standard MIDI Files: title and copyright
// from the first track's opening meta events, without parsing the song.
#pragma once

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

// Reads at most the first 4096 bytes of file from its current position.
// 1 when they hold a valid Standard MIDI File header (plain, RMID or
// MacBinary-wrapped), else 0. Title (flags bit 0: the sequence name, else
// the first text) and Copyright (flags bit 8) go to store.
int ZrReadMidiFileTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags);
