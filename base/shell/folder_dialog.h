#pragma once

#include <windows.h>

// Lets the user choose a folder, starting in start (null or empty: the
// dialog's own choice); buffer (bytes in size) receives its file-system path,
// empty when none. True when the user confirmed (with the older dialog also
// for a choice without a file-system path). The dialog runs on a thread of
// its own (base/shell/picker_thread.h): any thread may call this, also one
// in the multi-threaded apartment.
bool ZrBrowseForFolder(HWND owner, wchar_t* buffer, int bytes, const wchar_t* start);
