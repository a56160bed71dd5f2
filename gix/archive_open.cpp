/*
 * Answers every request for an archive's index with null, whatever the arguments.
 */
#include "gix/archive_open.h"

#include "gix/arc_index.h"

ZrArcIndex* ZrOpenArchiveIndex(IGixFile*, IGixFolder*) {
    return nullptr;
}
