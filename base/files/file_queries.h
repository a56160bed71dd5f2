#pragma once
#include <windows.h>
#include <shellapi.h>

// The system's attribute query behind ZrFileExists and ZrFolderExists; tests
// replace it to see what is asked of the disk.
struct ZrFileQueryApi {
    DWORD(WINAPI* getAttributes)(LPCWSTR path);
};
extern ZrFileQueryApi ZrFileQueries;

// True when something that is not a folder exists at the path; the text from
// "::" on (a sub-song of a multi-song file) is ignored. No system error boxes.
bool ZrFileExists(const wchar_t* path);
// True when a folder exists at the path. No system error boxes.
bool ZrFolderExists(const wchar_t* path);
// GetLongPathNameW into bytes/2 units, always terminated.
wchar_t* ZrGetLongPathName(wchar_t* buffer, const wchar_t* path, int bytes);
// The last-write time; false and a zero time when the file cannot be opened.
bool ZrGetFileTime(const wchar_t* path, FILETIME* time);
// True when drop is a drop as the system hands one over: a global memory
// block of this process holding a DROPFILES whose list of names (wide or
// ANSI) lies inside the block, holds at least one name, each absolute, and
// ends with an empty name. WM_DROPFILES can be posted by any program with any
// number, which the system's reading (and freeing) of a drop would take as a
// pointer; only a drop that passes this is read and freed.
bool ZrIsDropHandle(HDROP drop);
// The number of files of a drop, and one of their names (empty outside 0..count-1).
int ZrDragQueryCount(HDROP drop);
wchar_t* ZrDragQueryFile(HDROP drop, int index, wchar_t* buffer, int bytes);
