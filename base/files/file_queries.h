#pragma once
#include <windows.h>
#include <shellapi.h>

// True when something that is not a folder exists at the path; the text from
// "::" on (a sub-song of a multi-song file) is ignored. No system error boxes.
bool ZrFileExists(const wchar_t* path);
// True when a folder exists at the path. No system error boxes.
bool ZrFolderExists(const wchar_t* path);
// GetLongPathNameW into bytes/2 units, always terminated.
wchar_t* ZrGetLongPathName(wchar_t* buffer, const wchar_t* path, int bytes);
// The last-write time; false and a zero time when the file cannot be opened.
bool ZrGetFileTime(const wchar_t* path, FILETIME* time);
// The number of files of a drop, and one of their names (empty outside 0..count-1).
int ZrDragQueryCount(HDROP drop);
wchar_t* ZrDragQueryFile(HDROP drop, int index, wchar_t* buffer, int bytes);
