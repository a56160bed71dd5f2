// Heap blocks that the program's windows hand each other with a message (a
// folder path with 0x8069, a column block with 0x806C, a folder dropped from
// a tree with "ZrFolderItemDrop"). Any process may post or send those message
// numbers to the window, so the receiver takes a pointer only when it was
// handed out here and not yet taken: a pointer from elsewhere is never read
// or freed. Any thread may call these.
#pragma once

#include <cstddef>

// A zero-filled block of bytes, recorded as posted; null when out of memory.
void* ZrNewPostedBlock(size_t bytes);
// True when block was made by ZrNewPostedBlock and not taken yet; it then
// belongs to the caller, who frees it with ZrFreePostedBlock.
bool ZrTakePostedBlock(const void* block);
void ZrFreePostedBlock(void* block);
// Frees a block that was made but could not be posted.
void ZrDropPostedBlock(void* block);
