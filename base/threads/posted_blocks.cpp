/*
 * Records the address of each block handed out until it is taken; taking erases it under the lock,
 * so when two callers try one pointer only one wins.
 */
#include "base/threads/posted_blocks.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>
#include <set>

namespace {

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

std::set<const void*>& Posted() {
    static std::set<const void*> blocks;
    return blocks;
}

}  // namespace

void* ZrNewPostedBlock(size_t bytes) {
    // calloc may return null for zero bytes, which would read as out of memory.
    void* block = calloc(1, bytes ? bytes : 1);
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> guard(Lock());
    Posted().insert(block);
    return block;
}

bool ZrTakePostedBlock(const void* block) {
    if (!block)
        return false;
    std::lock_guard<std::mutex> guard(Lock());
    return Posted().erase(block) == 1;
}

void ZrFreePostedBlock(void* block) {
    free(block);
}

void ZrDropPostedBlock(void* block) {
    if (ZrTakePostedBlock(block))
        free(block);
}
