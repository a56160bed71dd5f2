#pragma once
// Test-only access to the shell calls of the main window's commands.

#include <windows.h>

#include <shellapi.h>

extern HINSTANCE (*zrShellExecute)(HWND owner, const wchar_t* verb, const wchar_t* file,
                                   const wchar_t* parameters, const wchar_t* folder, int show);
extern BOOL (*zrShellExecuteEx)(SHELLEXECUTEINFOW* info);
