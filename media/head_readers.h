// Readers of the fixed headers and short text blocks of tracker modules,
// chip-tune and game-music rips and a few rarer formats. Each gets the file's
// bytes (data, count), a tag store and the request flags, and returns 0 when
// the data is shorter than its format's minimum, 1 otherwise (also when the
// data is of another kind). Texts are ANSI unless a reader says otherwise.
#pragma once

#include <cstdint>

#include "gix/abi/gix_tag_info.h"
#include "media/tag_flags.h"

using ZrHeadReader = int (*)(const void* data, uint32_t count, IGixTagInfo* store,
                             ZrTagFlags flags);

int ZrReadModuleHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadSpcHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadRealMediaHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadUmHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadEupHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadSidHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadS98Head(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadGymHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadSpuHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadSapHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadMdxHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadMdcHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadVgmHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadSc68Head(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadVtxHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadVqfHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadVivHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadMgsHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadBmsHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadTssHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadTsdHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
int ZrReadMioHead(const void* data, uint32_t count, IGixTagInfo* store, ZrTagFlags flags);
