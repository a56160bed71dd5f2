// Removal of the folders that plug-ins fill inside the program's temporary
// work folder (an archive's extraction folder, a converter's output folder).
#pragma once

#include <windows.h>

// Deletes the folder path (ending with '\') with its files and subfolders,
// but only when it lies inside the temporary work folder, through the
// program's one removal walk (ZrRemoveTreeAt): a link inside it is removed
// as a link where that is possible and never entered, so nothing outside the
// folder is ever deleted. Failures of single deletions are ignored; the
// folder then stays until the program ends.
void ZrRemoveFolderRecursive(const wchar_t* path);
