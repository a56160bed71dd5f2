// Names of files that a WRD file (or the engine reading it) asks for: they
// are opened in the song's folder only. An absolute path, a drive, a share,
// a ".." part or a device name would reach files outside that folder.
#pragma once

#include <string>

// True when name is a relative path whose every part (split at '\' and '/')
// is a plain name; *folderPath gets it with '\' separators.
bool ZrWrdNameInsideFolder(const wchar_t* name, std::wstring* folderPath);
