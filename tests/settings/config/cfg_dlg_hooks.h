#pragma once
// Test-only access to the settings dialog's file and folder pickers (by
// default the system's dialogs) and to what its download label opens.

#include <windows.h>

#include <string>

extern bool (*zrCfgPickFile)(HWND owner, const wchar_t* filter, const wchar_t* title,
                             const wchar_t* defaultExt, const std::wstring& start,
                             std::wstring* chosen);
extern bool (*zrCfgPickFolder)(HWND owner, const std::wstring& start, std::wstring* chosen);
extern void (*zrUrlMemoOpen)(const std::wstring& target);
