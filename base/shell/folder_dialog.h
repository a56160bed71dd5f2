#pragma once

#include <windows.h>

// Lets the user choose a folder, starting in start (null or empty: the
// dialog's own choice); buffer (bytes in size) receives its file-system path,
// empty when none. True when the user confirmed (with the older dialog also
// for a choice without a file-system path). COM must be initialised.
bool ZrBrowseForFolder(HWND owner, wchar_t* buffer, int bytes, const wchar_t* start);
