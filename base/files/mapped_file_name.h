// The real path of a file or loaded library as the system sees it (through
// symbolic links, junctions and substituted drives), found by mapping it and
// turning the mapped file's device path back into a drive path. Loads and
// frees psapi.dll on every call: meant for rare use.
#pragma once

#include <windows.h>

// The real path of the file mapped at address in this process; false when
// none was found. bytes is the buffer size; nothing is copied into 3 bytes or less.
bool ZrGetMappedFileName(const void* address, wchar_t* buffer, int bytes);
// The real path of the file at path, or path itself (also for an empty file).
void ZrGetRealFileName(wchar_t* buffer, const wchar_t* path, int bytes);
// The real path of a loaded library, or its path as the loader reports it.
void ZrGetModulePath(HMODULE module, wchar_t* buffer, int bytes);

// The drive path of a device path: the first drive of driveStrings (as
// GetLogicalDriveStringsW lists them) whose device name, as queryDosDevice
// reports it, begins the device path ignoring case. realPath holds 260 units.
typedef DWORD(WINAPI* ZrQueryDosDeviceProc)(LPCWSTR deviceName, LPWSTR targetPath, DWORD units);
bool ZrDevicePathToDrivePath(const wchar_t* devicePath, const wchar_t* driveStrings,
                             ZrQueryDosDeviceProc queryDosDevice, wchar_t* realPath);
