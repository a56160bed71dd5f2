#pragma once
#include <windows.h>

// Removes a folder. Recursive: the path is canonicalised and its contents are
// deleted first; a drive root is refused. False for an empty path.
bool ZrDeleteFolderTree(const wchar_t* path, bool recursive);
// True when the path exists. With parents, every missing level is created
// from the top; false at the first level that cannot be created.
bool ZrCreateFolders(const wchar_t* path, bool withParents);
// Deletes the settings folder tree, then the maker's folder when it is empty.
// Used when the user resets all settings.
bool ZrDeleteSettingsFolder();
