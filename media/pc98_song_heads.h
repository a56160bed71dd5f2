// Titles of PC-98 music-driver songs from the file's head: FMP songs (.opi
// .ovi .ozi) and PMD songs (.m .m2 .mz .mp .ms). Their texts are Shift-JIS
// with PC-98 characters and screen escape sequences, set as ANSI text.
#pragma once

#include <cstdint>
#include <string>

#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

// The comment's first three lines become Title, Artist and Arranger. 1.
int ZrReadFmpHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
// Title, Artist, Arranger, Memo1, Memo2 and Memo3 from the memo table; each
// empty when the file does not hold it. 1.
int ZrReadPmdHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);

// The PC-98 characters (lead byte 0x85) made Shift-JIS or ASCII, then the
// escape sequences removed.
std::string ZrConvertPc98Text(const char* text, size_t length);
