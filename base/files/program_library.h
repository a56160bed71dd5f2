#pragma once

#include <windows.h>

// Loads a library that ships beside the program: the file name is looked up in
// the folder of the running executable only, never through the search path, so
// a copy planted in the current folder or on PATH is not picked up. Libraries
// that the loaded one imports are resolved from that folder first as well.
// Returns null when the file is missing or cannot be loaded.
HMODULE ZrLoadProgramLibrary(const wchar_t* fileName);

// Loads a library of Windows from the system folder by its full path, never
// through the search path. Returns null when it is missing or cannot be loaded.
HMODULE ZrLoadSystemLibrary(const wchar_t* fileName);

// Loads fileName from folder (a full path, with or without its final '\') by
// its full path, never through the search path; libraries it imports are
// resolved from that folder first. Null for an empty or relative folder, or
// when the file is missing or cannot be loaded.
HMODULE ZrLoadFolderLibrary(const wchar_t* folder, const wchar_t* fileName);
