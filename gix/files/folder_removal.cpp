#include "gix/files/folder_removal.h"

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/text/zr_string.h"

void ZrRemoveFolderRecursive(const wchar_t* path) {
    if (!path || !path[0])
        return;
    const int length = ZrStrLen(path);
    if (length >= MAX_PATH || path[length - 1] != L'\\')
        return;
    // Canonical, so "..\" cannot lead out of the temporary work folder.
    if (!ZrIsInsideTempFolder(path))
        return;
    ZrRemoveTreeAt(path);
}
