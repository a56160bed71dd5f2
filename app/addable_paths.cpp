/*
 * Decides whether a chosen path may be added, asking the file system first and the shell last, and
 * shows the error box itself when it refuses.
 */
#include "app/addable_paths.h"

#include <windows.h>

#include <shlobj.h>

#include <cwchar>

#include "base/files/file_queries.h"
#include "base/files/zr_file_name.h"
#include "settings/explorer/file_view.h"
#include "ui/error_boxes.h"

bool ZrCheckAddablePaths(ZrFileNameList& paths) {
    if (paths.items.count != 1)
        return paths.items.count > 0;
    const ZrFileName* path = paths.Get(0);
    const wchar_t* full = path->full ? path->full : L"";
    if (ZrFileExists(path->container) || ZrFolderExists(full) || wcsstr(full, ZrAudioCdName))
        return true;
    if (path->member && path->member[0] && ZrFileExists(path->container))
        return true;
    // Getting an id list is proof enough that the shell knows the path, so it is freed unused.
    PIDLIST_ABSOLUTE ids = ILCreateFromPathW(full);
    if (ids) {
        ILFree(ids);
        return true;
    }
    ZrFileNotFoundBox(full);
    return false;
}
