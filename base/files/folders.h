#pragma once
#include <windows.h>

// Removes a folder. Recursive: the path is canonicalised and its contents are
// deleted first (ZrRemoveTreeAt); a drive root is refused. False for an empty
// path.
bool ZrDeleteFolderTree(const wchar_t* path, bool recursive);
// The program's one removal walk: deletes the folder with its files and
// subfolders. An entry is removed only when the file system resolves it to
// the path the walk expects; a link (a junction or a symbolic link, also one
// the file system does not mark) is removed as a link where that is possible
// and never entered, so nothing outside the folder is ever deleted. The
// folder itself is checked against its parent the same way. True when the
// folder is gone afterwards.
bool ZrRemoveTreeAt(const wchar_t* folder);
// The path the file system resolves path to (the entry itself, a link not
// followed), without the "\\?\" prefix; false when it cannot be had or does
// not fit count units.
bool ZrResolvePath(const wchar_t* path, wchar_t* resolved, DWORD count);
// True when the path exists. With parents, every missing level is created
// from the top; false at the first level that cannot be created.
bool ZrCreateFolders(const wchar_t* path, bool withParents);
// Deletes the settings folder tree, then the maker's folder when it is empty.
// Used when the user resets all settings.
bool ZrDeleteSettingsFolder();
